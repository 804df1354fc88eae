#pragma once
// Writing text into a row of the frame.

#include <cstddef>
#include <cstring>

#include "state.h"

namespace marshdash {

// Length of a text kept in a fixed buffer: the whole buffer when it holds no zero byte.
inline size_t boundedLength(const char* text, size_t size) {
    const void* end = std::memchr(text, 0, size);
    return end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - text) : size;
}

// Copies the text's characters into `row` from column `col` on, without its
// zero byte; characters past the row's 70 bytes are dropped.
void putText(GameState&, int row, int col, const char* text);

// As putText, followed by the text's zero byte.
void putTextWithZero(GameState&, int row, int col, const char* text);

// As putText, into a frame of one's own.
void putText(DisplayFrame&, int row, int col, const char* text);

}   // namespace marshdash
