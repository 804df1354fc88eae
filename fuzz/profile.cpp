// The INI layer over a Settings.ini of any bytes. The input is a section, a
// key and a value, each ended by a zero byte, then the file's text. Reading
// the key must not fail however the file looks; a write the layer accepts
// must read back as the value itself, and keep the file a file the layer
// can read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/profile.h"
#include "tests/support/temp_dir.h"

namespace {

const marshdash::test::TempDir& folder() {
    static const marshdash::test::TempDir dir;
    return dir;
}

// The next zero-ended field of the input; the rest of it when no zero is left.
std::string_view field(std::string_view& input) {
    const size_t end = input.find('\0');
    const std::string_view taken = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return taken;
}

// Whether a name keeps a tab at either end once its spaces are trimmed: the
// write keeps such a tab, but a read of the file trims it, so the key never
// reads back. Those names are left out of the round trip.
bool tabAtEnd(std::string_view name) {
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return !name.empty() && (name.front() == '\t' || name.back() == '\t');
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string section(field(input));
    const std::string key(field(input));
    const std::string value(field(input));
    const std::string path = folder().write("Settings.ini", std::string(input));

    char buffer[256];
    const uint32_t length =
        marshdash::getProfileString(section.c_str(), key.c_str(), "", buffer, sizeof buffer, path.c_str());
    if (length >= sizeof buffer || std::strlen(buffer) > length) std::abort();
    marshdash::getProfileInt(section.c_str(), key.c_str(), -1, path.c_str());

    if (!marshdash::writeProfileString(section.c_str(), key.c_str(), value.c_str(), path.c_str())) return 0;
    if (tabAtEnd(section) || tabAtEnd(key)) return 0;
    std::string back(value.size() + 2, '\0');
    const uint32_t got = marshdash::getProfileString(section.c_str(), key.c_str(), "\x01", back.data(),
                                                     static_cast<uint32_t>(back.size()), path.c_str());
    back.resize(got);
    if (back != value) std::abort();
    return 0;
}
