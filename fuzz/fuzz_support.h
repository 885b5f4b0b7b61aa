// Shared by the fuzz targets: reading parameters off the fuzzer's bytes, and a failed check that
// stops the run with a message libFuzzer keeps next to the crashing input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// The input as a stream of parameters; past its end every read gives 0.
struct Bytes {
    const uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool Empty() const { return at >= size; }
    std::size_t Left() const { return at < size ? size - at : 0; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
    // A number from 0 to n - 1.
    int Below(int n) { return n <= 1 ? 0 : (n <= 256 ? Byte() % n : Word() % n); }
    std::string Take(std::size_t n) {
        std::string s;
        while (n-- > 0 && !Empty()) s += static_cast<char>(Byte());
        return s;
    }
};

// A journal's header made for `body`: the magic, the version, the body's length and checksum, the
// standing byte; so that the body's own checks are reached.
inline std::string SealedJournal(const std::string& body, uint32_t version, bool standing, uint64_t checksum) {
    std::string out = "KBMJOURN";
    auto put = [&out](uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(version, 4);
    put(body.size(), 4);
    put(checksum, 8);
    put(standing ? 1 : 0, 4);
    return out + body;
}

// A small deterministic generator for bulk contents (file bytes) from a seed the input gives.
struct Mix {
    uint64_t state;
    uint8_t Next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint8_t>(state >> 56);
    }
};

[[noreturn]] inline void Fail(const char* file, int line, const char* what, const std::string& detail) {
    std::fprintf(stderr, "\n%s:%d: check failed: %s\n%s\n", file, line, what, detail.c_str());
    std::abort();
}

}  // namespace fuzz

#define FUZZ_CHECK(cond, detail) \
    do {                                                                       \
        if (!(cond)) ::fuzz::Fail(__FILE__, __LINE__, #cond, (detail));        \
    } while (0)
