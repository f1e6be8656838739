#include "TuningClient.h"

namespace velkora
{
namespace
{
constexpr int midi_note_count = 128;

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
    const TuningMaster* master = connected_master.load();
    if (!registered || master == nullptr)
        return 0.0;
    const int wrapped = ((note % midi_note_count) + midi_note_count) % midi_note_count;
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
    if (poll_counter < 0 || poll_counter >= blocks_between_polls)
    {
        poll_counter = 0;
        if (client.has_master())
            mode.store(from_master);
        else if (mode.load() == from_master)
            mode.store(equal_temperament);
    }
    ++poll_counter;
}
}  // namespace velkora
