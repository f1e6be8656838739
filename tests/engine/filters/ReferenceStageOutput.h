#pragma once

// The stage output and the filter mix as FilterProcessor wrote them sample by
// sample before they ran across lanes: the bit-exact reference for StageOutputLanes.

namespace velkora::test
{
class ReferenceStageOutput
{
public:
    // lane1 and lane2 are read only where single is false.
    static void write_stage_output(bool single, const float* lane0, const float* lane1, const float* lane2,
                                   const float* output, const float* distortion, const float* pan, float* left,
                                   float* right, int count);
    static void write_filter_mix(const float* o0, const float* o1, const float* o2, const float* bypass,
                                 const float* distortion, float* mix, int count);
};
}  // namespace velkora::test
