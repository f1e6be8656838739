// The reverb's impulse response carries its comb and all-pass tunings,
// scaled from 44.1 kHz to the rate, the right channel 23 samples longer.

#include "effects/qf_Reverb.h"

#include "parameters/RuntimeNotifyer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace velkora::test
{
TEST(Reverb, ImpulseResponseArrivesAtTheScaledTunings)
{
    for (double rate : {44100.0, 48000.0, 96000.0})
    {
        for (int side : {0, 1})
        {
            RuntimeNotifyer notifyer;
            notifyer.set_sample_rate(rate);
            qf_Reverb reverb(&notifyer, side);
            reverb.update(0.5f, 0.0f, 1.0f);
            const auto scaled = [&](int tuning)
            { return static_cast<std::size_t>((tuning + side * qf_Reverb::STEREO_SPREAD) * rate / 44100.0); };

            std::vector<float> response(static_cast<std::size_t>(rate * 0.1));
            for (std::size_t i = 0; i < response.size(); ++i)
                response[i] = reverb.tick(i == 0 ? 1.0f : 0.0f);

            // Nothing before the shortest comb; from there, only the combs until
            // the shortest all-pass adds its first delayed copy.
            const std::size_t first_comb = scaled(qf_Reverb::COMB_TUNINGS[0]);
            const std::size_t first_all_pass = first_comb + scaled(qf_Reverb::ALL_PASS_TUNINGS[3]);
            for (std::size_t i = 0; i < first_all_pass; ++i)
            {
                bool at_comb = false;
                for (int tuning : qf_Reverb::COMB_TUNINGS)
                    at_comb = at_comb || scaled(tuning) == i;
                ASSERT_EQ(response[i] != 0.0f, at_comb) << rate << " side " << side << " sample " << i;
            }
            // Each all-pass delays the first comb's arrival by its own tuning
            // (unless that lands on a later comb, where the two cancel: 1116 + 441 = 1557).
            for (int tuning : qf_Reverb::ALL_PASS_TUNINGS)
            {
                const std::size_t at = first_comb + scaled(tuning);
                bool on_comb = false;
                for (int comb : qf_Reverb::COMB_TUNINGS)
                    on_comb = on_comb || scaled(comb) == at;
                if (!on_comb)
                {
                    EXPECT_NE(response[at], 0.0f) << rate << " all-pass " << tuning;
                }
            }
        }
    }
}

// A long tail at full room decays instead of building up, and never leaves
// denormals. The rounding that keeps them out leaves a limit cycle far below
// what the output stage counts as sound.
TEST(Reverb, TailDecaysWithoutDenormals)
{
    RuntimeNotifyer notifyer;
    notifyer.set_sample_rate(48000.0);
    qf_Reverb reverb(&notifyer, 0);
    reverb.update(1.0f, 0.0f, 0.0f);
    for (int i = 0; i < 48000; ++i)
        reverb.tick(std::sin(static_cast<float>(i) * 0.05f));
    float loudest_late = 0.0f;
    for (int i = 0; i < 48000 * 60; ++i)
    {
        const float out = reverb.tick(0.0f);
        ASSERT_TRUE(std::isfinite(out));
        ASSERT_NE(std::fpclassify(out), FP_SUBNORMAL);
        if (i > 48000 * 59)
            loudest_late = std::max(loudest_late, std::abs(out));
    }
    EXPECT_LT(loudest_late, 1e-4f);
}
}  // namespace velkora::test
