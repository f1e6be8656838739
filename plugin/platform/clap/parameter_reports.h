#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace velkora::clap_wrapper
{
// A change the processor made to one of its own parameters, on its way to the host.
struct ParameterReport
{
    enum class Kind : std::uint8_t
    {
        value,
        gesture_begin,
        gesture_end,
    };

    Kind kind = Kind::value;
    std::uint32_t index = 0;
    float value = 0.0f;
};

// Bounded lock-free queue with any number of producers and consumers (sequence
// numbered cells): the processor reports from the audio thread, the message
// thread and the host's main thread alike, and none of them may block.
class ParameterReportQueue
{
public:
    static constexpr std::size_t CAPACITY = 4096;

    ParameterReportQueue()
    {
        for (std::size_t position = 0; position < CAPACITY; ++position)
            cells[position].sequence.store(position, std::memory_order_relaxed);
    }

    // False when full.
    bool push(const ParameterReport& report)
    {
        std::size_t position = write_position.load(std::memory_order_relaxed);
        for (;;)
        {
            Cell& cell = cells[position & INDEX_MASK];
            const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
            const auto lag = static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position);
            if (lag == 0)
            {
                if (write_position.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                {
                    cell.report = report;
                    cell.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (lag < 0)
                return false;
            else
                position = write_position.load(std::memory_order_relaxed);
        }
    }

    // False when empty.
    bool pop(ParameterReport& report)
    {
        std::size_t position = read_position.load(std::memory_order_relaxed);
        for (;;)
        {
            Cell& cell = cells[position & INDEX_MASK];
            const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
            const auto lag = static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position + 1);
            if (lag == 0)
            {
                if (read_position.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                {
                    report = cell.report;
                    cell.sequence.store(position + CAPACITY, std::memory_order_release);
                    return true;
                }
            }
            else if (lag < 0)
                return false;
            else
                position = read_position.load(std::memory_order_relaxed);
        }
    }

private:
    static_assert((CAPACITY & (CAPACITY - 1)) == 0, "capacity must be a power of two");
    static constexpr std::size_t INDEX_MASK = CAPACITY - 1;

    struct Cell
    {
        std::atomic<std::size_t> sequence{0};
        ParameterReport report;
    };

    std::array<Cell, CAPACITY> cells;
    alignas(64) std::atomic<std::size_t> write_position{0};
    alignas(64) std::atomic<std::size_t> read_position{0};
};
}  // namespace velkora::clap_wrapper
