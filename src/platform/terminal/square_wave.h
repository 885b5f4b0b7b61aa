// The samples of a tone: a square wave whose edges fall on the nearest sample, so that over any
// stretch the wave keeps its exact frequency (a half period rounded to whole samples would not).
#pragma once
#include <cstdint>

namespace platform::terminal {

struct SquareWave {
    unsigned rate = 48000;  // samples a second
    unsigned hertz = 0;
    unsigned long phase = 0;  // in 1 / rate of a period, 0 <= phase < rate
};

// Writes the next n samples of the wave at +-amplitude; silence when hertz is 0.
void FillSquareWave(SquareWave& wave, int16_t* out, long n, int16_t amplitude);

}  // namespace platform::terminal
