#pragma once
// Which signs the game drives, as Settings.ini holds them: the [Settings]
// IPAddress / IPPort sign first, then the sections [Sign2] .. [Sign8], and
// [Settings] Signs to leave some or all of them out. Also the text forms of a
// sign's values, for the file, the command line and the Signs dialog.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/settings.h"
#include "terminal/serial_line.h"
#include "terminal/sign_config.h"

namespace marshdash {

// [Settings] Signs: which signs are driven.
enum class SignUse : uint8_t {
    ALL,   // missing or "all": the [Settings] sign and every [SignN] section
    SECTIONS,   // "sections": the [SignN] sections only
    NONE,   // "none": no sign, the window only
};

struct SignSettings {
    SignUse use = SignUse::ALL;
    SignConfig first;   // TCP: [Settings] IPAddress and IPPort as read
    std::vector<SignConfig> more;   // the good [SignN] sections in number order, at most MAX_SIGNS - 1

    // The signs the game drives, in order.
    std::vector<SignConfig> active() const;
};

// The signs in the settings file at `path`; `settings` holds what [Settings]
// says. A [SignN] section with a missing or bad key is left out with one line
// on `err` naming the section and the key.
SignSettings loadSignSettings(const AppSettings& settings, const std::string& path, std::FILE* err);

// Writes what differs from `before` into the file at `path` in one safe
// replace: the [Settings] keys only when they changed, [Sign2] onwards
// numbered in order, a section that already says the same left as it is, and
// the sections past the last sign removed. False when it could not be written.
bool saveSignSettings(const std::string& path, const SignSettings& before, const SignSettings& now);

// A sign of that kind with every default.
SignConfig defaultSign(SignKind kind);

// The keys a sign of this kind has, with the file's texts of its values.
std::vector<std::pair<std::string, std::string>> signSectionKeys(const SignConfig& sign);

// Sets `key` (a [SignN] key other than Kind) from its text; false, the sign
// unchanged, when the text is not a good value for it.
bool setSignValue(SignConfig& sign, std::string_view key, std::string_view text);
// What a good value of `key` is, for messages: "a number from 1 to 65535".
std::string signValueHint(std::string_view key);

// The text forms of the values, as the file has them (the serial line's
// Format and Flow texts are terminal/serial_line.h's).
const char* kindText(SignKind kind);   // "tcp", "serial", "matrix"
std::optional<SignKind> parseKind(std::string_view text);
std::string colourText(uint32_t colour);   // "FFA000"
std::string glyphText(int32_t height);   // "8x16"

// One line for a person: "tcp 10.0.0.7:2001", "serial /dev/ttyUSB0 9600 8N1
// none", "matrix 10.0.0.9:1337".
std::string describeSign(const SignConfig& sign);

}   // namespace marshdash
