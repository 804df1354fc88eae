#pragma once
// Integer helpers that never overflow: scene files may hold any number.

#include <cstdint>
#include <limits>

namespace marshdash {

inline int32_t clampToInt32(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// a + b, held at the int32 limits.
inline int32_t saturatingAdd(int32_t a, int64_t b) { return clampToInt32(static_cast<int64_t>(a) + b); }

// a - b in 32-bit two's complement, as positions on a wrapping scale.
inline int32_t wrappingSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}   // namespace marshdash
