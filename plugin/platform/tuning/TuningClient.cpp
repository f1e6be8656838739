/*
 * Links processors to one process-wide tuning master through an atomic pointer, next to an atomic
 * count of registered clients. TuningState::poll() registers its client and turns the master's
 * presence into a mode; retunings are then asked of the master directly.
 */
#include "TuningClient.h"

namespace velkora
{
namespace
{
constexpr int MIDI_NOTE_COUNT = 128;

std::atomic<const TuningMaster*> connected_master{nullptr};
std::atomic<int> client_count{0};
}  // namespace

TuningClient::~TuningClient()
{
    deregister_client();
}

void TuningClient::register_client()
{
    if (registered)
        return;
    registered = true;
    client_count.fetch_add(1);
}

void TuningClient::deregister_client()
{
    if (!registered)
        return;
    registered = false;
    client_count.fetch_sub(1);
}

bool TuningClient::has_master() const
{
    return registered && connected_master.load() != nullptr;
}

double TuningClient::retuning_in_semitones(int note, int channel) const
{
    // Loaded once, so that the null check and the call below use the same pointer even if
    // connect_master() runs in between.
    const TuningMaster* master = connected_master.load();
    if (!registered || master == nullptr)
        return 0.0;
    // The second modulo handles negative notes: -1 gives 127, and 130 gives 2.
    const int wrapped = ((note % MIDI_NOTE_COUNT) + MIDI_NOTE_COUNT) % MIDI_NOTE_COUNT;
    return master->retuning_in_semitones(wrapped, channel);
}

void TuningClient::connect_master(const TuningMaster* master)
{
    connected_master.store(master);
}

int TuningClient::registered_client_count()
{
    return client_count.load();
}

void TuningState::poll()
{
    if (!client.is_registered())
    {
        client.register_client();
        poll_counter = -1;
    }
    // A poll leaves the counter at 1, so the next one comes 100 calls later.
    if (poll_counter < 0 || poll_counter >= BLOCKS_BETWEEN_POLLS)
    {
        poll_counter = 0;
        if (client.has_master())
            mode.store(FROM_MASTER);
        else if (mode.load() == FROM_MASTER)
            mode.store(EQUAL_TEMPERAMENT);
    }
    ++poll_counter;
}
}  // namespace velkora
