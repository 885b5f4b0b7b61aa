// Length-limited texts and 256-code character sets, the two value types every subsystem passes around.
#pragma once
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace screen {

// A length-prefixed text of at most N characters; storing a longer text keeps its first N.
template <std::size_t N>
struct Text {
    static_assert(N >= 1 && N <= 255, "a text's length fits one byte");
    static constexpr std::size_t Capacity = N;

    uint8_t length = 0;
    char chars[N] = {};

    Text() = default;
    Text(std::string_view s) { Assign(s); }  // NOLINT: texts convert like the strings they hold
    Text& operator=(std::string_view s) {
        Assign(s);
        return *this;
    }

    void Assign(std::string_view s) {
        length = static_cast<uint8_t>(s.size() < N ? s.size() : N);
        for (std::size_t i = 0; i < length; ++i) chars[i] = s[i];
    }
    void Append(char c) {
        if (length < N) chars[length++] = c;
    }
    void Clear() { length = 0; }
    std::size_t Length() const { return length; }
    bool Empty() const { return length == 0; }
    std::string_view View() const { return std::string_view(chars, length); }
    std::string Str() const { return std::string(chars, length); }
    // Positions count from 1, as the program's texts always have.
    char At(std::size_t position) const { return chars[position - 1]; }
    char& At(std::size_t position) { return chars[position - 1]; }

    bool operator==(std::string_view s) const { return View() == s; }
    bool operator!=(std::string_view s) const { return View() != s; }
};

// A set of the 256 character codes: character classes and key classes.
struct CharSet {
    std::bitset<256> bits;

    CharSet() = default;
    CharSet(std::initializer_list<uint8_t> codes) {
        for (uint8_t c : codes) bits.set(c);
    }
    static CharSet Range(uint8_t first, uint8_t last) {
        CharSet s;
        s.AddRange(first, last);
        return s;
    }
    static CharSet Of(std::string_view chars) {
        CharSet s;
        for (char c : chars) s.bits.set(static_cast<uint8_t>(c));
        return s;
    }

    bool Has(uint8_t code) const { return bits.test(code); }
    CharSet& Add(uint8_t code) {
        bits.set(code);
        return *this;
    }
    CharSet& AddRange(uint8_t first, uint8_t last) {
        for (int c = first; c <= last; ++c) bits.set(static_cast<std::size_t>(c));
        return *this;
    }
    bool Empty() const { return bits.none(); }
    CharSet operator|(const CharSet& other) const {
        CharSet s;
        s.bits = bits | other.bits;
        return s;
    }
    bool operator==(const CharSet& other) const { return bits == other.bits; }
};

}  // namespace screen
