// A whole file read into memory at once, for the texts import and reorder --file take and the one
// layout file export is given.
#pragma once
#include <cstddef>
#include <string>

namespace batch {

// The largest text import and reorder --file take: the text of two layout files of the largest size
// a change accepts, every row raw, is under 5 MiB.
constexpr std::size_t MostTextBytes = 8u << 20;

// Reads a whole file by its path, or standard input for "-", up to `most` bytes; 0 or the system's
// error number (EFBIG for a longer one).
int ReadWholeFile(const std::string& path, std::string& bytes, std::size_t most);
// The name such a text goes by in its messages: "(standard input)" for "-".
std::string TextName(const std::string& path);

// What a text that could not be read is told as: the system's words, or its size past MostTextBytes.
std::string ReadError(int error);
// The same for a layout file, which kbm reads whole up to levels::MostLayoutBytes.
std::string LayoutReadError(int error);

}  // namespace batch
