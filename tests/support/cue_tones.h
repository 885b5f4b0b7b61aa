// The two sound cues as the tests expect to hear them, and how often a cue sounds in what was heard.
#pragma once
#include <algorithm>
#include <vector>

#include "platform/fake/fake_platform.h"

namespace support {

inline const std::vector<fake::Tone> ErrorCueTones = {{400, 100}, {750, 50}, {500, 150}};
inline const std::vector<fake::Tone> SuccessCueTones = {{1400, 20}, {1750, 50}, {2200, 20}};

inline int CueCount(const std::vector<fake::Tone>& cue) {
    int count = 0;
    const auto& t = fake::Tones;
    for (std::size_t i = 0; i + cue.size() <= t.size(); ++i)
        if (std::equal(cue.begin(), cue.end(), t.begin() + static_cast<long>(i))) ++count;
    return count;
}

}  // namespace support
