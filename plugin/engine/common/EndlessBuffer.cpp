/*
 * Keeps a track's recent samples in a ring whose used length follows the sample rate and block
 * size. Writes store the values, then move the write position and fill count, from which
 * is_written() tells which ring slots hold history. The switch buffer's marks share those
 * counters. Until the first reset() the length is 0 and writes do nothing.
 */
#include "common/EndlessBuffer.h"

#include <algorithm>
#include <cmath>

namespace velkora
{
EndlessBuffer::EndlessBuffer()
    : samples(std::make_unique<RelaxedAtomic<float>[]>(CAPACITY))
{
}

int EndlessBuffer::length_for(double sample_rate, int block_size)
{
    // A rate of 48000 and a block of 512 give 96512; the lower bound of 1 keeps the modulo in
    // advance() from dividing by zero.
    const double wanted = HISTORY_SECONDS * std::max(sample_rate, 0.0) + std::max(block_size, 0);
    return static_cast<int>(std::clamp(std::ceil(wanted), 1.0, static_cast<double>(CAPACITY)));
}

void EndlessBuffer::reset(double sample_rate, int block_size)
{
    // Emptied before the length changes, so a reader never takes stale samples
    // for the new history.
    filled = 0;
    write_position = 0;
    length = length_for(sample_rate, block_size);
}

bool EndlessBuffer::is_written(int index) const
{
    const int used = length;
    if (index < 0 || index >= used)
        return false;
    // Age 0 is the newest sample.
    int age = write_position - 1 - index;
    // With length 10 and write position 3, index 2 has age 0, while index 3 gives -1 and wraps to
    // 9, the oldest.
    if (age < 0)
        age += used;
    return age >= 0 && age < filled;
}

void EndlessBuffer::store(RelaxedAtomic<float>* track, int position, const float* values, int count) const
{
    const int used = length;
    position = std::clamp(position, 0, used - 1);
    for (int i = 0; i < count; ++i)
    {
        track[position].store(values != nullptr ? values[i] : 0.0f);
        if (++position == used)
            position = 0;
    }
}

void EndlessBuffer::advance(int position, int count)
{
    const int used = length;
    // Reducing count first keeps the sum below twice the length: length 10, position 8 and count
    // 25 give 3.
    write_position = (std::clamp(position, 0, used - 1) + count % used) % used;
    filled = std::min(used, filled + count);
}

void EndlessBuffer::write(int position, const float* values, int count)
{
    if (count <= 0 || length <= 0)
        return;
    store(samples.get(), position, values, count);
    advance(position, count);
}

void EndlessBuffer::write_silence(int position, int count)
{
    if (count <= 0 || length <= 0)
        return;
    store(samples.get(), position, nullptr, count);
    advance(position, count);
}

EndlessSwitchBuffer::EndlessSwitchBuffer()
    : marks(std::make_unique<RelaxedAtomic<float>[]>(CAPACITY))
{
}

void EndlessSwitchBuffer::write(int position, const float* values, const float* cycle_marks, int count)
{
    if (count <= 0 || get_length() <= 0)
        return;
    store(marks.get(), position, cycle_marks, count);
    EndlessBuffer::write(position, values, count);
}

void EndlessSwitchBuffer::write_silence(int position, int count)
{
    if (count <= 0 || get_length() <= 0)
        return;
    store(marks.get(), position, nullptr, count);
    // Qualified so that it doesn't recurse into this override; it moves the position both arrays
    // share.
    EndlessBuffer::write_silence(position, count);
}
}  // namespace velkora
