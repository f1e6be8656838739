// Scriptable CLAP plug-in for the harness tests: it logs every call it
// receives and can be told, through the environment, to misbehave.

#include "entry.h"
#include "events.h"
#include "ext/audio-ports.h"
#include "ext/note-ports.h"
#include "ext/params.h"
#include "ext/state.h"
#include "host.h"
#include "plugin-factory.h"
#include "plugin.h"
#include "process.h"
#include "stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Reported by both the descriptor and the exported entry.
constexpr clap_version_t kClapVersion = {1, 2, 0};

// ---------------------------------------------------------------- log

std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Formats in two passes: the first only measures, the second writes. For "%u" with 42 the length
// is 2, the buffer gets 3 characters to fit the terminator, and the string is cut back to 2. An
// error or an empty result gives an empty string.
std::string format(const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    // vsnprintf uses up the list it is given, so the measuring pass needs its own copy.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(&text[0], text.size(), fmt, args);
        text.resize(static_cast<size_t>(length));
    }
    va_end(args);
    return text;
}

// Opened per line and written with one unbuffered write so nothing is lost
// when the host ends with _Exit.
void logLine(const std::string &line) {
    // The variable is read again for each line. If it is unset or empty, logging is off and the
    // plug-in otherwise behaves the same.
    const char *path = std::getenv("HARNESS_TEST_PLUGIN_LOG");
    if (!path || !*path)
        return;
    // O_APPEND puts each line behind the earlier ones although the file is reopened every time.
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    size_t done = 0;
    // write may take only part of the text or be interrupted by a signal, so the loop goes on from
    // the first unwritten byte. Any other failure drops the rest of the line without disturbing
    // the host.
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
}

// Passing a null pointer to %s is undefined, so host strings go through here before they are
// formatted.
const char *orNull(const char *text) { return text ? text : "null"; }

// ---------------------------------------------------------------- config

enum class Dialects { Both, Midi, Clap, None };

// The defaults describe a plug-in that behaves well: one stereo output, one note port with both
// dialects, and no failures. Each token read by readConfig changes one trait, so a test names only
// what it wants to differ.
struct Config {
    bool entryInitFail = false;
    bool factoryNull = false;
    uint32_t pluginCount = 1;
    bool createNull = false;
    bool pluginInitFail = false;
    bool noParams = false;
    bool noAudioPorts = false;
    bool noNotePorts = false;
    bool noState = false;
    uint32_t audioPortCount = 1;
    bool audioPortGetFail = false;
    uint32_t channels = 2;
    bool notePortGetFail = false;
    Dialects dialects = Dialects::Both;
    // 1-based call numbers; 0 leaves the behaviour off.
    uint64_t activateFailFrom = 0;
    // Fields ending in From act on that call and every later one, while those ending in At act on
    // that single call.
    uint64_t startFailFrom = 0;
    uint64_t processErrorAt = 0;
    uint64_t requestRestartAt = 0;
    uint64_t requestCallbackAt = 0;
    bool stateLoadFail = false;
    // Gives the value but returns false, unlike getValueNone, which leaves the caller's variable
    // untouched.
    bool getValueWriteFalse = false;
    bool getValueNone = false;
    bool chatty = false;
};

// Filled by entryInit and only read afterwards. The callbacks all consult it, so the settings
// apply to the whole library and not to one plug-in instance.
Config g_config;

// Text that does not start with a number gives 0. For call numbers that means off, but for counts
// such as channels it really means none.
uint64_t toNumber(const std::string &text) {
    return std::strtoull(text.c_str(), nullptr, 10);
}

// Splits the variable at whitespace into key=value tokens. Tokens without an equals sign and
// unknown keys are passed over in silence, so a misspelt key leaves the default in place. If a key
// is repeated, the later token normally wins.
Config readConfig() {
    Config config;
    const char *env = std::getenv("HARNESS_TEST_PLUGIN_CONFIG");
    if (!env)
        return config;
    const std::string all(env);
    size_t pos = 0;
    while (pos < all.size()) {
        const size_t start = all.find_first_not_of(" \t\r\n\f\v", pos);
        if (start == std::string::npos)
            break;
        size_t end = all.find_first_of(" \t\r\n\f\v", start);
        if (end == std::string::npos)
            end = all.size();
        // Moves on before the token is examined, so that each continue below still makes progress.
        pos = end;
        const std::string token = all.substr(start, end - start);
        const size_t eq = token.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = token.substr(0, eq);
        const std::string value = token.substr(eq + 1);

        // The flag is assigned the result of the comparison, so any value other than the expected
        // word switches it off again.
        if (key == "entry_init") config.entryInitFail = value == "fail";
        else if (key == "factory") config.factoryNull = value == "null";
        else if (key == "plugin_count") config.pluginCount = static_cast<uint32_t>(toNumber(value));
        else if (key == "create") config.createNull = value == "null";
        else if (key == "plugin_init") config.pluginInitFail = value == "fail";
        else if (key == "params") config.noParams = value == "none";
        else if (key == "audio_ports") config.noAudioPorts = value == "none";
        else if (key == "note_ports") config.noNotePorts = value == "none";
        else if (key == "state") config.noState = value == "none";
        else if (key == "audio_port_count") config.audioPortCount = static_cast<uint32_t>(toNumber(value));
        else if (key == "audio_port_get") config.audioPortGetFail = value == "fail";
        else if (key == "channels") config.channels = static_cast<uint32_t>(toNumber(value));
        else if (key == "note_port_get") config.notePortGetFail = value == "fail";
        else if (key == "dialects") {
            // An unknown word keeps the dialects chosen so far.
            if (value == "both") config.dialects = Dialects::Both;
            else if (value == "midi") config.dialects = Dialects::Midi;
            else if (value == "clap") config.dialects = Dialects::Clap;
            else if (value == "none") config.dialects = Dialects::None;
        }
        else if (key == "activate_fail_from") config.activateFailFrom = toNumber(value);
        else if (key == "start_fail_from") config.startFailFrom = toNumber(value);
        else if (key == "process_error_at") config.processErrorAt = toNumber(value);
        else if (key == "request_restart_at") config.requestRestartAt = toNumber(value);
        else if (key == "request_callback_at") config.requestCallbackAt = toNumber(value);
        else if (key == "state_load") config.stateLoadFail = value == "fail";
        else if (key == "get_value") {
            // Both flags are set from the one value, which keeps them from being on together.
            config.getValueWriteFalse = value == "write_false";
            config.getValueNone = value == "none";
        }
        else if (key == "chatty") config.chatty = value == "1";
    }
    return config;
}

// Junk on fd 1 through both stdio and the raw descriptor, so the host must
// keep the plug-in's stdout away from its own output.
void beChatty() {
    if (!g_config.chatty)
        return;
    std::printf("CHATTY\n");
    // Without the flush the text could sit in the stdio buffer until exit and miss the moment
    // under test.
    std::fflush(stdout);
    if (write(1, "CHATTY\n", 7) < 0) {
        // Nothing useful to do; the host may have closed fd 1.
    }
}

// ---------------------------------------------------------------- parameters

struct ParamRecord {
    // False makes paramsGetInfo fail for this index, although paramsCount still counts it.
    bool hasInfo;
    clap_id id;
    const char *name;
    double min;
    double max;
    double defaultValue;
    uint32_t flags;
};

constexpr uint32_t kAuto = CLAP_PARAM_IS_AUTOMATABLE;

// Duplicate id 7, an empty range, a gap in the ids and an index whose
// get_info fails are there on purpose: the host must cope with each.
const ParamRecord kParams[] = {
    {true, 0, "Gain", 0, 10, 5, kAuto},
    {true, 1, "Steps", 0, 3, 1, CLAP_PARAM_IS_STEPPED | kAuto},
    {true, 2, "Hidden", 0, 1, 0, CLAP_PARAM_IS_HIDDEN},
    {true, 3, "ReadOnly", 0, 1, 0, CLAP_PARAM_IS_READONLY},
    {true, 4, "Empty", 1, 1, 1, kAuto},
    {true, 7, "DupFirst", -1, 1, 0, kAuto},
    {true, 7, "DupSecond", 0, 100, 50, kAuto},
    {false, CLAP_INVALID_ID, nullptr, 0, 0, 0, 0},
    {true, 9, "Negative", -5, 5, 0, CLAP_PARAM_IS_STEPPED},
};
// Derived from the table, so a new record also enlarges the values array and every loop over the
// parameters.
constexpr uint32_t kParamCount = sizeof(kParams) / sizeof(kParams[0]);
// An index into the table, not an id: it has to change if the Gain record moves.
constexpr uint32_t kGainIndex = 0;

// The record itself serves as the cookie, so a cookie names its record.
void *cookieOf(uint32_t index) { return const_cast<ParamRecord *>(&kParams[index]); }

// Compares addresses and never follows the pointer, so a cookie that is not from the table yields
// "unknown" instead of a crash.
const char *cookieName(const void *cookie) {
    if (!cookie)
        return "null";
    for (uint32_t i = 0; i < kParamCount; ++i)
        if (kParams[i].hasInfo && cookie == &kParams[i])
            return kParams[i].name;
    return "unknown";
}

// The first match wins: id 7 gives index 5, so index 6 is never found by id. An id that is not in
// the table, such as 5, gives -1.
int findParam(clap_id id) {
    for (uint32_t i = 0; i < kParamCount; ++i)
        if (kParams[i].hasInfo && kParams[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------- plug-in

const char *kFeatures[] = {"instrument", nullptr};

// The fields are set by position and must stay in the order of the CLAP struct.
// factoryCreatePlugin accepts only the id given here.
const clap_plugin_descriptor_t kDescriptor = {
    kClapVersion,
    "org.velkora.test.harness",
    "Harness Test Plugin",
    "Velkora tests",
    nullptr,
    nullptr,
    nullptr,
    "1.0",
    nullptr,
    kFeatures,
};

// Holds the CLAP struct handed to the host together with the instance's own data. The host sees
// only clap, and self finds the way back through plugin_data. The counters start at 0 and are
// raised on entry to a call, which makes the configured call numbers 1-based.
struct Plugin {
    clap_plugin_t clap;
    const clap_host_t *host = nullptr;
    // Indexed by table position, not by id. The slot of DupSecond therefore keeps its default 50,
    // as lookups by id 7 end at DupFirst.
    double values[kParamCount];
    uint64_t activateCalls = 0;
    uint64_t startCalls = 0;
    uint64_t processCalls = 0;
};

Plugin *self(const clap_plugin_t *plugin) {
    return static_cast<Plugin *>(plugin->plugin_data);
}

// With from = 2, call 1 gives false and calls 2, 3 and onwards give true. A from of 0 never
// triggers.
bool reached(uint64_t calls, uint64_t from) { return from != 0 && calls >= from; }

// Stores the value as it comes, without clamping or rounding, so a mapping error in the host stays
// visible. Unknown ids are ignored.
void setParam(Plugin *p, clap_id id, double value) {
    const int index = findParam(id);
    if (index >= 0)
        p->values[index] = value;
}

std::string describeEvent(const clap_event_header_t *header) {
    std::string line = format("event size=%u time=%u space=%u flags=%u", header->size, header->time,
                              static_cast<unsigned>(header->space_id), header->flags);
    // Event types have a meaning only within their space, so the same number from another space
    // must not be read as a core event.
    const bool core = header->space_id == CLAP_CORE_EVENT_SPACE_ID;
    // The size is checked before the cast, as the header alone does not prove that the larger
    // struct is there. An event that is too short ends up in the last branch, where only its type
    // is logged.
    if (core && header->type == CLAP_EVENT_PARAM_VALUE &&
        header->size >= sizeof(clap_event_param_value_t)) {
        const auto *ev = reinterpret_cast<const clap_event_param_value_t *>(header);
        // %.17g writes enough digits to recover the exact double, so tests can compare the log as
        // text.
        line += format(" param id=%u value=%.17g cookie=%s note_id=%d port=%d channel=%d key=%d",
                       ev->param_id, ev->value, cookieName(ev->cookie), ev->note_id,
                       ev->port_index, ev->channel, ev->key);
    } else if (core && header->type == CLAP_EVENT_MIDI &&
               header->size >= sizeof(clap_event_midi_t)) {
        const auto *ev = reinterpret_cast<const clap_event_midi_t *>(header);
        line += format(" midi port=%u data=%02x %02x %02x", static_cast<unsigned>(ev->port_index),
                       ev->data[0], ev->data[1], ev->data[2]);
    } else if (core &&
               (header->type == CLAP_EVENT_NOTE_ON || header->type == CLAP_EVENT_NOTE_OFF) &&
               header->size >= sizeof(clap_event_note_t)) {
        const auto *ev = reinterpret_cast<const clap_event_note_t *>(header);
        line += format(" %s note_id=%d port=%d channel=%d key=%d velocity=%.17g",
                       header->type == CLAP_EVENT_NOTE_ON ? "note_on" : "note_off", ev->note_id,
                       ev->port_index, ev->channel, ev->key, ev->velocity);
    } else {
        line += format(" type=%u", static_cast<unsigned>(header->type));
    }
    return line;
}

// Shared by process and params flush: log every input event and apply
// parameter changes.
void consumeEvents(Plugin *p, const clap_input_events_t *in) {
    // Also tests the function pointers, so a host with an incomplete list shows up in the log and
    // not as a crash.
    if (!in || !in->size || !in->get) {
        logLine("events missing");
        return;
    }
    const uint32_t size = in->size(in);
    for (uint32_t i = 0; i < size; ++i) {
        const clap_event_header_t *header = in->get(in, i);
        // A null below the announced size is recorded with its index, and the remaining events are
        // still read.
        if (!header) {
            logLine(format("event null index=%u", i));
            continue;
        }
        logLine(describeEvent(header));
        // The same conditions as in describeEvent, so a value is applied just when it was logged
        // as a parameter event. Events apply in list order, and the last one for an id stays.
        if (header->space_id == CLAP_CORE_EVENT_SPACE_ID &&
            header->type == CLAP_EVENT_PARAM_VALUE &&
            header->size >= sizeof(clap_event_param_value_t)) {
            const auto *ev = reinterpret_cast<const clap_event_param_value_t *>(header);
            setParam(p, ev->param_id, ev->value);
        }
    }
    // Asks for the index right after the last event, which the host has to answer with null.
    logLine(format("get_in_event_beyond=%s", in->get(in, size) ? "set" : "null"));
}

void logTransport(const clap_event_transport_t *t) {
    if (!t) {
        logLine("transport null");
        return;
    }
    // The beat and second fields are fixed-point 64-bit integers and are logged raw. The casts to
    // long long match %lld whatever type int64_t is on the platform.
    logLine(format("transport flags=%u beats=%lld seconds=%lld tempo=%.17g tempo_inc=%.17g "
                   "loop_start_beats=%lld loop_end_beats=%lld loop_start_seconds=%lld "
                   "loop_end_seconds=%lld bar_start=%lld bar_number=%d tsig=%u/%u "
                   "header_size=%u header_type=%u time=%u",
                   t->flags, static_cast<long long>(t->song_pos_beats),
                   static_cast<long long>(t->song_pos_seconds), t->tempo, t->tempo_inc,
                   static_cast<long long>(t->loop_start_beats),
                   static_cast<long long>(t->loop_end_beats),
                   static_cast<long long>(t->loop_start_seconds),
                   static_cast<long long>(t->loop_end_seconds),
                   static_cast<long long>(t->bar_start), t->bar_number,
                   static_cast<unsigned>(t->tsig_num), static_cast<unsigned>(t->tsig_denom),
                   t->header.size, static_cast<unsigned>(t->header.type), t->header.time));
}

// Channel 0 counts steady time so block boundaries are visible; channel 1
// carries Gain so parameter changes are visible; further channels hold -index.
template <typename Sample>
void writeSignal(Sample **data, uint32_t channels, uint32_t frames, int64_t steady, double gain) {
    // A missing buffer or channel is skipped rather than written to.
    if (!data)
        return;
    for (uint32_t c = 0; c < channels; ++c) {
        Sample *out = data[c];
        if (!out)
            continue;
        for (uint32_t i = 0; i < frames; ++i) {
            // Goes through float even for a double buffer, so both formats carry the same numbers.
            // With steady = 101, frame 0 holds 101 and frame 1 holds 102. Above 2^24 float can no
            // longer tell neighbouring frames apart.
            if (c == 0)
                out[i] = static_cast<Sample>(static_cast<float>(steady + static_cast<int64_t>(i)));
            else if (c == 1)
                out[i] = static_cast<Sample>(static_cast<float>(gain));
            else
                out[i] = static_cast<Sample>(-static_cast<float>(c));
        }
    }
}

bool pluginInit(const clap_plugin_t *) {
    logLine("plugin_init");
    beChatty();
    // The log line comes first, so a refused init is still recorded.
    return !g_config.pluginInitFail;
}

// Frees the whole instance, including the clap struct the host's pointer leads to, so no other
// call may follow.
void pluginDestroy(const clap_plugin_t *plugin) {
    logLine("destroy");
    delete self(plugin);
}

bool pluginActivate(const clap_plugin_t *plugin, double rate, uint32_t minFrames,
                    uint32_t maxFrames) {
    Plugin *p = self(plugin);
    // Counted before the comparison: with activate_fail_from=2 the first activation succeeds and
    // the one after a restart fails.
    ++p->activateCalls;
    logLine(format("activate rate=%.17g min=%u max=%u", rate, minFrames, maxFrames));
    beChatty();
    return !reached(p->activateCalls, g_config.activateFailFrom);
}

void pluginDeactivate(const clap_plugin_t *) { logLine("deactivate"); }

bool pluginStartProcessing(const clap_plugin_t *plugin) {
    Plugin *p = self(plugin);
    ++p->startCalls;
    logLine("start_processing");
    // Counts separately from activate, so a restart can get through activation and then fail to
    // start.
    return !reached(p->startCalls, g_config.startFailFrom);
}

void pluginStopProcessing(const clap_plugin_t *) { logLine("stop_processing"); }

void pluginReset(const clap_plugin_t *) { logLine("reset"); }

// Logs the block, takes in its events, writes the signal, and only then sends host requests and
// returns a status. Each request or error is tied to one call number, which starts at 1, so a
// setting of 0 matches nothing.
clap_process_status pluginProcess(const clap_plugin_t *plugin, const clap_process_t *process) {
    Plugin *p = self(plugin);
    const uint64_t call = ++p->processCalls;
    beChatty();

    // Only the first output port is logged and filled. Further ports are left as the host passed
    // them.
    const clap_audio_buffer_t *out0 =
        process->audio_outputs_count > 0 ? process->audio_outputs : nullptr;
    const clap_input_events_t *in = process->in_events;
    const std::string eventCount =
        in && in->size ? format("%u", in->size(in)) : std::string("missing");
    logLine(format("process steady=%lld frames=%u audio_in=%u audio_out=%u channels=%u "
                   "data64=%s latency=%u constant_mask=%llu events=%s",
                   static_cast<long long>(process->steady_time), process->frames_count,
                   process->audio_inputs_count, process->audio_outputs_count,
                   out0 ? out0->channel_count : 0u, out0 && out0->data64 ? "set" : "null",
                   out0 ? out0->latency : 0u,
                   static_cast<unsigned long long>(out0 ? out0->constant_mask : 0u),
                   eventCount.c_str()));
    logTransport(process->transport);
    // Has to come before the signal is written, because Gain is read once for the whole block. An
    // event at any time in the block thus changes all its frames, and the last Gain event decides.
    consumeEvents(p, in);

    if (out0) {
        const double gain = p->values[kGainIndex];
        // 32-bit buffers are preferred. The 64-bit branch may receive a null pointer, which
        // writeSignal returns from.
        if (out0->data32)
            writeSignal(out0->data32, out0->channel_count, process->frames_count,
                        process->steady_time, gain);
        else
            writeSignal(out0->data64, out0->channel_count, process->frames_count,
                        process->steady_time, gain);
    }

    const clap_host_t *host = p->host;
    if (call == g_config.requestRestartAt && host && host->request_restart)
        host->request_restart(host);
    if (call == g_config.requestCallbackAt && host && host->request_callback) {
        // CLAP allows request_callback from any thread, so the host is called from a foreign one.
        // Joining at once ensures that the request has arrived before process returns.
        std::thread other([host] { host->request_callback(host); });
        other.join();
    }
    // An error is returned only after the output has been written and the requests sent, so a
    // failing block still leaves a full log.
    return call == g_config.processErrorAt ? CLAP_PROCESS_ERROR : CLAP_PROCESS_CONTINUE;
}

// ---------------------------------------------------------------- params extension

uint32_t paramsCount(const clap_plugin_t *) { return kParamCount; }

bool paramsGetInfo(const clap_plugin_t *, uint32_t index, clap_param_info_t *info) {
    // Index 7 lies below the count but has no info, so the host must carry on after a false and
    // not take it as the end of the list.
    if (index >= kParamCount || !kParams[index].hasInfo)
        return false;
    const ParamRecord &r = kParams[index];
    // Clears padding and unused name bytes along with the fields, so nothing left in the host's
    // buffer can pass for an answer.
    std::memset(info, 0, sizeof(*info));
    info->id = r.id;
    info->flags = r.flags;
    // The host is expected to send this pointer back in parameter events, where cookieName turns
    // it into the record's name.
    info->cookie = cookieOf(index);
    std::snprintf(info->name, sizeof(info->name), "%s", r.name);
    std::snprintf(info->module, sizeof(info->module), "%s", "Main");
    info->min_value = r.min;
    info->max_value = r.max;
    info->default_value = r.defaultValue;
    return true;
}

bool paramsGetValue(const clap_plugin_t *plugin, clap_id id, double *value) {
    const int index = findParam(id);
    // Returns before anything is written, so the host's variable keeps what it held.
    if (index < 0 || g_config.getValueNone)
        return false;
    *value = self(plugin)->values[index];
    // By now the value has been written, so with write_false the host gets a valid number along
    // with a false.
    return !g_config.getValueWriteFalse;
}

bool paramsValueToText(const clap_plugin_t *, clap_id id, double value, char *display,
                       uint32_t size) {
    // A size of zero leaves no room even for the terminator.
    if (findParam(id) < 0 || !display || size == 0)
        return false;
    std::snprintf(display, size, "%g", value);
    return true;
}

bool paramsTextToValue(const clap_plugin_t *, clap_id id, const char *display, double *value) {
    if (findParam(id) < 0 || !display)
        return false;
    char *end = nullptr;
    const double parsed = std::strtod(display, &end);
    // strtod leaves end at the start when it finds no number. Text after a number is accepted, so
    // "2.5 dB" gives 2.5.
    if (end == display)
        return false;
    *value = parsed;
    return true;
}

void paramsFlush(const clap_plugin_t *plugin, const clap_input_events_t *in,
                 const clap_output_events_t *) {
    logLine("flush");
    // Changes sent outside process take the same path, so they are logged and applied in the same
    // way.
    consumeEvents(self(plugin), in);
}

const clap_plugin_params_t kParamsExt = {
    paramsCount, paramsGetInfo, paramsGetValue, paramsValueToText, paramsTextToValue, paramsFlush,
};

// ---------------------------------------------------------------- audio / note ports

uint32_t audioPortsCount(const clap_plugin_t *, bool isInput) {
    // An instrument without audio inputs. The output count may be set to 0 or to several.
    return isInput ? 0 : g_config.audioPortCount;
}

bool audioPortsGet(const clap_plugin_t *, uint32_t index, bool isInput,
                   clap_audio_port_info_t *info) {
    // Applies the same limit as audioPortsCount, so an index that was not announced is refused.
    if (g_config.audioPortGetFail || isInput || index >= g_config.audioPortCount)
        return false;
    std::memset(info, 0, sizeof(*info));
    info->id = index;
    info->in_place_pair = CLAP_INVALID_ID;
    // The first port is the main one and takes the configured channel count. All others are
    // stereo, whatever channels says.
    if (index == 0) {
        std::snprintf(info->name, sizeof(info->name), "%s", "Output");
        info->flags = CLAP_AUDIO_PORT_IS_MAIN;
        info->channel_count = g_config.channels;
    } else {
        std::snprintf(info->name, sizeof(info->name), "Aux %u", index);
        info->flags = 0;
        info->channel_count = 2;
    }
    // CLAP has names for stereo and mono. With any other count, such as 3 or 0, the type is null
    // and the host must rely on channel_count.
    info->port_type = info->channel_count == 2   ? CLAP_PORT_STEREO
                      : info->channel_count == 1 ? CLAP_PORT_MONO
                                                 : nullptr;
    return true;
}

const clap_plugin_audio_ports_t kAudioPortsExt = {audioPortsCount, audioPortsGet};

// One note input and no note output, which agrees with the index and direction check in
// notePortsGet.
uint32_t notePortsCount(const clap_plugin_t *, bool isInput) { return isInput ? 1 : 0; }

bool notePortsGet(const clap_plugin_t *, uint32_t index, bool isInput,
                  clap_note_port_info_t *info) {
    if (g_config.notePortGetFail || !isInput || index != 0)
        return false;
    std::memset(info, 0, sizeof(*info));
    info->id = 0;
    switch (g_config.dialects) {
    case Dialects::Both: info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI; break;
    case Dialects::Midi: info->supported_dialects = CLAP_NOTE_DIALECT_MIDI; break;
    case Dialects::Clap: info->supported_dialects = CLAP_NOTE_DIALECT_CLAP; break;
    case Dialects::None: info->supported_dialects = 0; break;
    }
    // MIDI is preferred whenever it is supported. With no dialects at all the preference still
    // says CLAP, so a host must look at supported_dialects first.
    info->preferred_dialect = (info->supported_dialects & CLAP_NOTE_DIALECT_MIDI)
                                  ? CLAP_NOTE_DIALECT_MIDI
                                  : CLAP_NOTE_DIALECT_CLAP;
    std::snprintf(info->name, sizeof(info->name), "%s", "Notes");
    return true;
}

const clap_plugin_note_ports_t kNotePortsExt = {notePortsCount, notePortsGet};

// ---------------------------------------------------------------- state extension

// One pair per distinct id (the first record holding it), so that a save
// followed by a load gives back the same values.
bool stateSave(const clap_plugin_t *plugin, const clap_ostream_t *stream) {
    logLine("state_save");
    const Plugin *p = self(plugin);
    std::string text;
    for (uint32_t i = 0; i < kParamCount; ++i) {
        // The second test drops index 6, because id 7 resolves to index 5. Writing both would let
        // the later pair overwrite DupFirst on load.
        if (!kParams[i].hasInfo || findParam(kParams[i].id) != static_cast<int>(i))
            continue;
        if (!text.empty())
            text += ' ';
        // Right after creation the text is "0=5 1=1 2=0 3=0 4=1 7=0 9=0".
        text += format("%u=%.17g", kParams[i].id, p->values[i]);
    }
    size_t done = 0;
    while (done < text.size()) {
        // The stream may accept fewer bytes than offered, so writing resumes behind the accepted
        // part. Zero or a negative result makes the save fail.
        const int64_t n = stream->write(stream, text.data() + done, text.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads id=value pairs and skips any token that does not fit, without giving up on the rest. From
// "0=2.5 9=-4" it sets index 0 to 2.5 and index 8 to -4. Parameters that are not named keep their
// values.
void applyStateText(Plugin *p, const std::string &text) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = text.find_first_not_of(" \t\r\n\f\v", pos);
        if (start == std::string::npos)
            break;
        size_t end = text.find_first_of(" \t\r\n\f\v", start);
        if (end == std::string::npos)
            end = text.size();
        pos = end;
        // c_str() stops at embedded NULs, so binary junk cannot be misread.
        const std::string token = text.substr(start, end - start);
        const char *s = token.c_str();
        // strtoul would accept a leading sign and turn "-1" into a huge number, so the first
        // character must be a digit.
        if (*s < '0' || *s > '9')
            continue;
        char *afterId = nullptr;
        const unsigned long id = std::strtoul(s, &afterId, 10);
        // unsigned long can be wider than clap_id. Without the limit, 4294967296 would be cut to 0
        // on such a platform and change Gain.
        if (*afterId != '=' || id > UINT32_MAX)
            continue;
        const char *valueText = afterId + 1;
        char *afterValue = nullptr;
        const double value = std::strtod(valueText, &afterValue);
        // There has to be a number and nothing after it: both "0=" and "0=2.5x" are skipped.
        if (afterValue == valueText || *afterValue != '\0')
            continue;
        setParam(p, static_cast<clap_id>(id), value);
    }
}

// Reads the stream to its end before judging it, so the logged byte count covers the whole state
// even when the load is set to fail. A read error and the end of the stream are treated alike.
bool stateLoad(const clap_plugin_t *plugin, const clap_istream_t *stream) {
    std::string text;
    long long total = 0;
    char buffer[4096];
    for (;;) {
        const int64_t n = stream->read(stream, buffer, sizeof(buffer));
        if (n <= 0)
            break;
        total += n;
        // Appends at most one buffer, so a stream that claims to have read more than it was asked
        // for cannot make this read past the array. The total keeps the claimed number, which the
        // log then shows.
        text.append(buffer, static_cast<size_t>(n) < sizeof(buffer) ? static_cast<size_t>(n)
                                                                     : sizeof(buffer));
    }
    const bool ok = !g_config.stateLoadFail;
    // A load that is set to fail changes no parameter.
    if (ok)
        applyStateText(self(plugin), text);
    logLine(format("state_load bytes=%lld result=%s", total, ok ? "ok" : "fail"));
    return ok;
}

const clap_plugin_state_t kStateExt = {stateSave, stateLoad};

// ---------------------------------------------------------------- plumbing

const void *pluginGetExtension(const clap_plugin_t *, const char *id) {
    // strcmp must not be given a null pointer.
    if (!id)
        return nullptr;
    // An extension that is switched off is answered like an unknown one, with null. The tables are
    // static, so the pointers outlive the plug-in instance.
    if (!g_config.noParams && std::strcmp(id, CLAP_EXT_PARAMS) == 0)
        return &kParamsExt;
    if (!g_config.noAudioPorts && std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0)
        return &kAudioPortsExt;
    if (!g_config.noNotePorts && std::strcmp(id, CLAP_EXT_NOTE_PORTS) == 0)
        return &kNotePortsExt;
    if (!g_config.noState && std::strcmp(id, CLAP_EXT_STATE) == 0)
        return &kStateExt;
    return nullptr;
}

void pluginOnMainThread(const clap_plugin_t *) { logLine("on_main_thread"); }

uint32_t factoryGetPluginCount(const clap_plugin_factory_t *) { return g_config.pluginCount; }

const clap_plugin_descriptor_t *factoryGetDescriptor(const clap_plugin_factory_t *,
                                                     uint32_t index) {
    // With a larger plugin_count every index gives the same descriptor, so the host sees several
    // entries with one id.
    return index < g_config.pluginCount ? &kDescriptor : nullptr;
}

const clap_plugin_t *factoryCreatePlugin(const clap_plugin_factory_t *, const clap_host_t *host,
                                         const char *pluginId) {
    const char *extLog = "null";
    // Asks for the log extension only to record whether the host offers it. The pointer is not
    // kept.
    if (host && host->get_extension && host->get_extension(host, "clap.log"))
        extLog = "set";
    // Logged before any refusal, so a failed creation still shows which id and host details
    // arrived.
    logLine(format("create id=%s host_name=%s host_vendor=%s host_version=%s "
                   "host_clap=%u.%u.%u host_ext_log=%s",
                   orNull(pluginId), host ? orNull(host->name) : "null",
                   host ? orNull(host->vendor) : "null", host ? orNull(host->version) : "null",
                   host ? host->clap_version.major : 0u, host ? host->clap_version.minor : 0u,
                   host ? host->clap_version.revision : 0u, extLog));
    if (g_config.createNull || !pluginId || std::strcmp(pluginId, kDescriptor.id) != 0)
        return nullptr;

    // The parentheses zero the struct first, so a callback not assigned below would be null and
    // not garbage.
    auto *p = new Plugin();
    // Only the pointer is kept, so the host struct has to live as long as the plug-in.
    p->host = host;
    // Every slot gets its own record's default, including index 6, which no lookup by id reaches.
    for (uint32_t i = 0; i < kParamCount; ++i)
        p->values[i] = kParams[i].defaultValue;
    p->clap.desc = &kDescriptor;
    // self depends on this link in every callback that needs the instance.
    p->clap.plugin_data = p;
    p->clap.init = pluginInit;
    p->clap.destroy = pluginDestroy;
    p->clap.activate = pluginActivate;
    p->clap.deactivate = pluginDeactivate;
    p->clap.start_processing = pluginStartProcessing;
    p->clap.stop_processing = pluginStopProcessing;
    p->clap.reset = pluginReset;
    p->clap.process = pluginProcess;
    p->clap.get_extension = pluginGetExtension;
    p->clap.on_main_thread = pluginOnMainThread;
    // The pointer leads into the new instance, which now belongs to the host and is released only
    // through destroy.
    return &p->clap;
}

const clap_plugin_factory_t kFactory = {factoryGetPluginCount, factoryGetDescriptor,
                                        factoryCreatePlugin};

// Must run before the other entry points, as the configuration they consult is loaded here.
// Logging works before that because logLine takes its path from the environment.
bool entryInit(const char *path) {
    logLine(format("entry_init path=%s", orNull(path)));
    g_config = readConfig();
    return !g_config.entryInitFail;
}

void entryDeinit() { logLine("entry_deinit"); }

const void *entryGetFactory(const char *id) {
    // A null factory and an unknown factory id look the same to the host.
    if (g_config.factoryNull || !id || std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) != 0)
        return nullptr;
    return &kFactory;
}

} // namespace

// The one symbol the host looks up by name, so it needs C linkage and an exported, unchanged name.
// The functions follow in the order of the CLAP struct: init, deinit, get_factory.
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {
    kClapVersion,
    entryInit,
    entryDeinit,
    entryGetFactory,
};
