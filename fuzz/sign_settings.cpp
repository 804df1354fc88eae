// The [SignN] sections and [Settings] Signs over a Settings.ini of any bytes:
// what is read, written back with the first sign and the Signs key changed
// and changed back, reads again as it was each time, and the file stays one
// the layer reads.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/settings.h"
#include "app/sign_settings.h"
#include "tests/support/temp_dir.h"

namespace {

const marshdash::test::TempDir& folder() {
    static const marshdash::test::TempDir dir;
    return dir;
}

marshdash::SignSettings read(const std::string& path) {
    marshdash::GameState game{};
    marshdash::FileLocations files;
    files.settingsPath = path;
    return marshdash::loadSignSettings(marshdash::loadSettings(game, files), path, nullptr);
}

bool same(const marshdash::SignSettings& a, const marshdash::SignSettings& b) {
    if (a.use != b.use || signSectionKeys(a.first) != signSectionKeys(b.first) || a.more.size() != b.more.size())
        return false;
    for (size_t i = 0; i < a.more.size(); ++i)
        if (signSectionKeys(a.more[i]) != signSectionKeys(b.more[i])) return false;
    return true;
}

// Saved from `before` to `now`, the file must read as `now`.
void roundTrip(const std::string& path, const marshdash::SignSettings& before, const marshdash::SignSettings& now) {
    if (!marshdash::saveSignSettings(path, before, now)) return;   // a file the layer will not write
    if (!same(read(path), now)) std::abort();
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = folder().write("Settings.ini", std::string(reinterpret_cast<const char*>(data), size));
    const marshdash::SignSettings first = read(path);
    marshdash::SignSettings changed = first;
    changed.use = static_cast<marshdash::SignUse>((static_cast<int>(first.use) + 1 + size % 2) % 3);
    changed.first.host = first.first.host == "'sign'" ? "10.0.0.1" : "'sign'";
    changed.first.port = first.first.port % 65535 + 1;
    if (!changed.more.empty()) changed.more.pop_back();
    roundTrip(path, first, changed);
    roundTrip(path, read(path), first);
    return 0;
}
