#pragma once

#include "parameters/RelaxedAtomic.h"

#include <memory>

namespace velkora
{
// One track of the oscilloscope's history: a ring buffer of fixed capacity
// that the audio thread writes and the editor reads. The storage is made once,
// on the message thread, for the highest rate and the largest block; a new
// rate or block size only changes the length in use, so the audio thread never
// allocates. Every sample is a relaxed atomic: a reader may see a sample from
// the previous lap, which only costs one frame of display.
class EndlessBuffer
{
public:
    static constexpr int HISTORY_SECONDS = 2;
    static constexpr int MAX_SAMPLE_RATE = 192000;
    static constexpr int MAX_BLOCK_SIZE = 8192;
    static constexpr int CAPACITY = HISTORY_SECONDS * MAX_SAMPLE_RATE + MAX_BLOCK_SIZE;

    // Message thread.
    EndlessBuffer();
    virtual ~EndlessBuffer() = default;
    EndlessBuffer(const EndlessBuffer&) = delete;
    EndlessBuffer& operator=(const EndlessBuffer&) = delete;

    // The length in use: two seconds and one block, within the capacity.
    static int length_for(double sample_rate, int block_size);

    // Audio thread, constant time: the new length, the write position back to 0
    // and an empty history.
    void reset(double sample_rate, int block_size);
    // Audio thread, constant time: the history reads as silence from here on.
    void clear() { filled = 0; }

    // Audio thread: count values from position on, wrapping. Every track of a
    // stretch starts at the same position, the reference track's.
    void write(int position, const float* values, int count);
    // Audio thread: count zeros, for a stretch in which the voice rendered nothing.
    virtual void write_silence(int position, int count);

    int get_capacity() const { return CAPACITY; }
    int get_length() const { return length; }
    int get_write_position() const { return write_position; }
    // Samples written since the last reset or clear, at most the length.
    int get_filled() const { return filled; }

    // 0 for an index outside the length or the written history.
    float read(int index) const { return is_written(index) ? samples[index].load() : 0.0f; }

protected:
    bool is_written(int index) const;
    // values null: zeros.
    void store(RelaxedAtomic<float>* track, int position, const float* values, int count) const;
    void advance(int position, int count);

private:
    std::unique_ptr<RelaxedAtomic<float>[]> samples;
    RelaxedAtomic<int> length{0};
    RelaxedAtomic<int> write_position{0};
    RelaxedAtomic<int> filled{0};
};

// Oscillator 1's track with the reference track beside it: 1 where the
// oscillator completes a cycle, else 0. The scope starts its window at such a
// mark, so a periodic signal stands still.
class EndlessSwitchBuffer : public EndlessBuffer
{
public:
    EndlessSwitchBuffer();

    void write(int position, const float* values, const float* marks, int count);
    void write_silence(int position, int count) override;
    float read_mark(int index) const { return is_written(index) ? marks[index].load() : 0.0f; }

private:
    std::unique_ptr<RelaxedAtomic<float>[]> marks;
};
}  // namespace velkora
