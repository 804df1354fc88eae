// The [Keys] section over a Settings.ini of any bytes: the keys read, written
// back and read again are the same keys. The input's first byte picks a key
// to bind to Down beside the Comma key, as the Keys dialog could, and that
// too must read back as written.

#include <QKeySequence>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/key_map.h"
#include "tests/support/temp_dir.h"

namespace {

const marshdash::test::TempDir& folder() {
    static const marshdash::test::TempDir dir;
    return dir;
}

void roundTrip(const std::string& path, const marshdash::KeyMap& map) {
    if (!marshdash::saveKeyMap(path, map)) return;   // a file the layer will not write
    if (!(marshdash::loadKeyMap(path) == map)) std::abort();
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = folder().write("Settings.ini", std::string(reinterpret_cast<const char*>(data), size));
    const marshdash::KeyMap read = marshdash::loadKeyMap(path);
    roundTrip(path, read);

    if (size == 0) return 0;
    const int key = 0x20 + data[0] % 0x5F;   // a printable key, space to tilde
    marshdash::KeyMap map = read;
    const bool free = marshdash::refusalFor(key, {}, {}).isEmpty() && map.actionOf(key) < 0 &&
                      map.actionOf(Qt::Key_Comma) < 0 && key != Qt::Key_Comma &&
                      marshdash::keyNamed(marshdash::keyName(key)) == key;
    if (!free) return 0;
    map.of(marshdash::Action::DOWN) =
        data[0] & 0x80 ? std::array<int, 2>{key, Qt::Key_Comma} : std::array<int, 2>{Qt::Key_Comma, key};
    roundTrip(path, map);
    return 0;
}
