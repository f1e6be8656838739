#pragma once

namespace velkora
{
// The envelope side of SmoothedParameter::apply_gain: the engine's envelopes
// implement it, and it lets a settled gain stop running its envelope.
class GainEnvelope
{
public:
    virtual ~GainEnvelope() = default;

    virtual void render_block(float* out, int num_samples) = 0;
    // Sets the envelope's current output and its last seen sustain level.
    virtual void hold_at(float level) = 0;
};
}  // namespace velkora
