#pragma once

#include <cstdint>

namespace velkora
{
// The engine's clock, owned by the processor and written by the voice every
// block: the host position, the clock the arpeggiator and the LFOs count from
// (it keeps running while the host is stopped) and the tempo.
class RuntimeInfo
{
public:
    static constexpr double DEFAULT_BPM = 120.0;

    std::int64_t position = 0;
    std::int64_t arp_clock = 0;
    double bpm = DEFAULT_BPM;
};
}  // namespace velkora
