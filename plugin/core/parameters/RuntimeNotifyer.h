#pragma once

#include <vector>

namespace velkora
{
class RuntimeNotifyer;

// Everything that re-sizes or re-tunes when the sample rate or block size changes.
class RuntimeListener
{
public:
    explicit RuntimeListener(RuntimeNotifyer* notifyer);
    virtual ~RuntimeListener();

    RuntimeListener(const RuntimeListener&) = delete;
    RuntimeListener& operator=(const RuntimeListener&) = delete;

    virtual void set_sample_rate(double rate) { sample_rate = rate; }
    virtual void set_block_size(int size) { block_size = size; }
    virtual void on_runtime_changed() = 0;

    double get_sample_rate() const { return sample_rate; }
    int get_block_size() const { return block_size; }

protected:
    RuntimeNotifyer* notifyer;
    double sample_rate;
    int block_size;
};

// The processor's single holder of sample rate and block size.
class RuntimeNotifyer
{
public:
    static constexpr double INITIAL_SAMPLE_RATE = 22050.0;
    static constexpr int INITIAL_BLOCK_SIZE = 1;

    // Ignored when unchanged; otherwise each listener hears it in registration order.
    void set_sample_rate(double rate);
    void set_block_size(int size);

    double get_sample_rate() const { return sample_rate; }
    int get_block_size() const { return block_size; }

    void add_listener(RuntimeListener* listener);
    void remove_listener(RuntimeListener* listener);
    const std::vector<RuntimeListener*>& get_listeners() const { return listeners; }

private:
    double sample_rate = INITIAL_SAMPLE_RATE;
    int block_size = INITIAL_BLOCK_SIZE;
    std::vector<RuntimeListener*> listeners;
};
}  // namespace velkora
