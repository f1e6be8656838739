/*
 * Ties the clap_plugin struct a host holds to one juce::AudioProcessor. Extension code turns the
 * host's pointer into an instance with of() and asks it for the processor, the editor, parameters
 * or state, while the private methods mirror the calls of the CLAP plug-in itself. As a processor
 * listener the instance also hears changes the processor makes on its own. The atomic members
 * carry state between threads; the block buffers are plain members and rely on activation and
 * processing not overlapping.
 */
#pragma once

#include "event_translation.h"
#include "gui_extension.h"
#include "legacy_parameters.h"
#include "parameter_reports.h"
#include "processor_extensions.h"

#include <ext/params.h>
#include <ext/state.h>
#include <host.h>
#include <plugin.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace velkora::clap_wrapper
{
// One plug-in instance: the clap_plugin the host holds and the processor behind it.
class ClapInstance final : private juce::AudioProcessorListener
{
public:
    ClapInstance(const clap_host_t* host, const clap_plugin_descriptor_t* descriptor);
    ~ClapInstance() override;
    // The host keeps the address of the plugin member, so the object has to stay where it was
    // built. Deleting the copies also suppresses the implicit moves.
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;

    const clap_plugin_t* clap_plugin() const { return &plugin; }
    static ClapInstance& of(const clap_plugin_t* plugin);

    // For extensions (main thread unless the CLAP call says otherwise).
    juce::AudioProcessor* audio_processor() const { return processor.get(); }
    const clap_host_t* clap_host() const { return host; }
    // Null when the processor has no editor.
    ClapGui* editor_gui() const { return gui.get(); }

    // params
    std::uint32_t parameter_count() const;
    bool parameter_info(std::uint32_t index, clap_param_info_t& info) const;
    bool parameter_value(clap_id id, double& value) const;
    bool value_to_text(clap_id id, double value, char* display, std::uint32_t size) const;
    bool text_to_value(clap_id id, const char* display, double& value) const;
    void flush(const clap_input_events_t* in, const clap_output_events_t* out);

    // state
    bool save_state(const clap_ostream_t& stream);
    bool load_state(const clap_istream_t& stream);

private:
    bool init();
    void destroy();
    bool activate(double sample_rate, std::uint32_t max_frames);
    void deactivate();
    clap_process_status process(const clap_process_t& process);
    void on_main_thread();
    const void* extension(const char* id) const;

    // Ids run from 0 without gaps: with 10 parameters, 9 is accepted and 10 is refused. With no
    // parameters each id is refused.
    bool has_parameter(clap_id id) const { return id < parameter_count(); }
    void apply_parameter_events(const clap_input_events_t* in);
    void apply(const clap_event_param_value_t& change);
    void pull_events(const clap_input_events_t* in, std::uint32_t frames);
    void reset();
    void push_reports(const clap_output_events_t* out);
    void report(const ParameterReport& change);

    // JUCE calls these on the thread that made the change, which can be the audio thread, so their
    // work must be fit for it.
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override;
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override;
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override;

    clap_plugin_t plugin{};
    const clap_host_t* host;
    const clap_host_params_t* host_params = nullptr;
    const clap_host_state_t* host_state = nullptr;

    bool message_thread_retained = false;
    // Declared before gui on purpose: members are destroyed in reverse order, and ClapGui keeps a
    // reference to the processor that its editor needs until it is gone.
    std::unique_ptr<juce::AudioProcessor> processor;
    ProcessorExtensions* extensions = nullptr;  // the processor, when it offers them
    std::unique_ptr<LegacyParameters> parameters;
    std::unique_ptr<ClapGui> gui;
    int parameter_total = 0;
    bool produces_midi = false;

    // Audio thread, sized in activate.
    bool active = false;
    double sample_rate = 0.0;
    // CLAP keeps process calls within the frame count given at activation, so the buffers below
    // can be sized once, away from the audio thread.
    std::uint32_t max_frames = 0;
    std::vector<std::vector<float>> scratch_channels;
    std::vector<float*> channel_pointers;
    juce::MidiBuffer midi;
    TransportPlayHead play_head;

    ParameterReportQueue reports;
    std::atomic<bool> reports_lost{false};
    std::atomic<bool> flush_requested{false};
    std::atomic<std::uint32_t> pending_rescan{0};
    std::atomic<bool> pending_dirty{false};
    // The thread inside this instance's process or flush, if any.
    std::atomic<std::thread::id> audio_call_thread{};
};
}  // namespace velkora::clap_wrapper
