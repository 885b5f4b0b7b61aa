#include "platform/terminal/square_wave.h"

namespace platform::terminal {

void FillSquareWave(SquareWave& wave, int16_t* out, long n, int16_t amplitude) {
    if (wave.hertz == 0 || wave.rate == 0) {
        for (long i = 0; i < n; ++i) out[i] = 0;
        return;
    }
    // A phase accumulator: each sample moves the wave by hertz / rate of a period.
    const unsigned long step = wave.hertz % wave.rate;
    for (long i = 0; i < n; ++i) {
        out[i] = wave.phase < wave.rate / 2 ? amplitude : static_cast<int16_t>(-amplitude);
        wave.phase += step;
        if (wave.phase >= wave.rate) wave.phase -= wave.rate;
    }
}

}  // namespace platform::terminal
