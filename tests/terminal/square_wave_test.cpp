#include "platform/terminal/square_wave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using platform::terminal::FillSquareWave;
using platform::terminal::SquareWave;

namespace {

// The samples of one tone, written in the sound device's chunks as the player writes them.
std::vector<int16_t> Tone(unsigned rate, unsigned hertz, int milliseconds) {
    SquareWave wave;
    wave.rate = rate;
    wave.hertz = hertz;
    std::vector<int16_t> samples(static_cast<std::size_t>(rate) * milliseconds / 1000);
    for (std::size_t at = 0; at < samples.size(); at += 960) {
        const std::size_t n = samples.size() - at < 960 ? samples.size() - at : 960;
        FillSquareWave(wave, samples.data() + at, static_cast<long>(n), 6000);
    }
    return samples;
}

// Frequency from the rising edges: whole periods between the first and the last, over their time.
double MeasuredHertz(const std::vector<int16_t>& s, unsigned rate) {
    std::vector<std::size_t> rising;
    for (std::size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] > 0) rising.push_back(i);
    if (rising.size() < 2) return 0;
    return static_cast<double>(rising.size() - 1) * rate / static_cast<double>(rising.back() - rising.front());
}

}  // namespace

TEST(SquareWave, EveryToneOfTheProgramWithinHalfAPercent) {
    struct Case {
        const char* name;
        unsigned hertz;
        int milliseconds;
    };
    const Case Cases[] = {
        {"error cue 1", 400, 100},  {"error cue 2", 750, 50},    {"error cue 3", 500, 150},
        {"success cue 1", 1400, 20}, {"success cue 2", 1750, 50}, {"success cue 3", 2200, 20},
        {"refused key", 800, 50},   {"key click", 2000, 5},
    };
    for (unsigned rate : {48000u, 44100u}) {
        for (const auto& c : Cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(rate));
            const auto samples = Tone(rate, c.hertz, c.milliseconds);
            const double hz = MeasuredHertz(samples, rate);
            EXPECT_NEAR(hz, c.hertz, c.hertz * 0.005) << "measured " << hz << " Hz";
            // a square wave: as long up as down, to a sample per period
            long sum = 0;
            for (int16_t v : samples) sum += v > 0 ? 1 : -1;
            EXPECT_LE(std::labs(sum), static_cast<long>(samples.size() * c.hertz / rate) + 2);
        }
    }
}

TEST(SquareWave, NoToneIsSilence) {
    const auto samples = Tone(48000, 0, 10);
    for (int16_t v : samples) ASSERT_EQ(v, 0);
}
