#pragma once

namespace velkora
{
// Where the output stage sends each block's finished left channel for the
// editor's level meter (audio thread; must not block).
class OutputMeterFeed
{
public:
    virtual ~OutputMeterFeed() = default;

    virtual void feed_output_meter(const float* samples, int count) = 0;
};
}  // namespace velkora
