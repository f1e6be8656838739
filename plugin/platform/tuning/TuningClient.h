#pragma once

#include <atomic>

namespace velkora
{
// Where retunings come from: a microtuning master somewhere in the system.
// Nothing provides one here yet; tests install a double.
class TuningMaster
{
public:
    virtual ~TuningMaster() = default;

    // Offset from twelve-tone equal temperament for a MIDI note, in semitones.
    virtual double retuning_in_semitones(int note, int channel) const = 0;
};

// Our side of the microtuning connection. Registering only counts the client,
// so it is safe to do on the audio thread; every query is lock-free.
class TuningClient
{
public:
    TuningClient() = default;
    ~TuningClient();

    TuningClient(const TuningClient&) = delete;
    TuningClient& operator=(const TuningClient&) = delete;

    void register_client();
    void deregister_client();
    bool is_registered() const { return registered; }

    bool has_master() const;
    // 0 when no master is connected; notes outside 0..127 wrap.
    double retuning_in_semitones(int note, int channel) const;

    // The process-wide master, or null to disconnect. The master must outlive
    // its connection.
    static void connect_master(const TuningMaster* master);
    static int registered_client_count();

private:
    bool registered = false;
};

// The processor's tuning state: its client, the poll counter and the mode the
// oscillators read (0: equal temperament, 2: retuned by the master).
struct TuningState
{
    static constexpr int EQUAL_TEMPERAMENT = 0;
    static constexpr int FROM_MASTER = 2;
    static constexpr int BLOCKS_BETWEEN_POLLS = 100;

    TuningClient client;
    int poll_counter = -1;
    std::atomic<int> mode{EQUAL_TEMPERAMENT};

    // Once per block: registers on first use and asks for a master on the
    // first block and then every hundred.
    void poll();
};
}  // namespace velkora
