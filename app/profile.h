#pragma once
// Reading and writing INI files by the Windows private-profile rules, so a
// Settings.ini edited on either platform reads the same on both.

#include <cstdint>

namespace marshdash {

// Copies the value of `key` in `section` (or the default) into `buffer`:
// at most size - 1 characters and a terminating zero. Returns the count
// copied, zero excluded. Size 0 copies nothing.
uint32_t getProfileString(const char* section, const char* key, const char* defaultValue,
                          char* buffer, uint32_t size, const char* path);

// The value as a decimal number with an optional sign, wrapped to 32 bits.
uint32_t getProfileInt(const char* section, const char* key, int32_t defaultValue, const char* path);

// Sets the key, adding it, its section or the whole file when missing. The
// file is replaced atomically; every other byte of it is kept.
bool writeProfileString(const char* section, const char* key, const char* value, const char* path);

}  // namespace marshdash
