#include "app/sign_settings.h"

#include <algorithm>

#include "app/profile.h"
#include "app/settings_keys.h"
#include "cp437/glyphs.h"
#include "terminal/address.h"
#include "terminal/serial_line.h"

namespace marshdash {

namespace {

constexpr const char* USE_TEXTS[] = {"all", "sections", "none"};   // by SignUse
static_assert(std::string_view(USE_TEXTS[static_cast<int>(SignUse::ALL)]) == setting::SIGNS.text);
constexpr const char* KIND_TEXTS[] = {"tcp", "serial", "matrix"};   // by SignKind
constexpr size_t HOST_LIMIT = 98;   // as [Settings] IPAddress
constexpr int32_t LARGEST_OFFSET = 32767;
constexpr int32_t LARGEST_LAYER = 15;

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// The index of `text` among `names`, any case; -1 when not there.
template <size_t N>
int indexOf(const char* const (&names)[N], std::string_view text) {
    for (size_t i = 0; i < N; ++i)
        if (sameText(text, names[i])) return static_cast<int>(i);
    return -1;
}

// A plain decimal number in [low, high].
bool parseNumber(std::string_view text, int32_t low, int32_t high, int32_t& out) {
    if (text.empty() || text.size() > 9) return false;
    int32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return false;
    out = value;
    return true;
}

bool printable(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > ' '; });
}

bool readKind(std::string_view text, SignConfig& sign) {
    const std::optional<SignKind> kind = parseKind(text);
    if (kind) sign.kind = *kind;
    return kind.has_value();
}

bool readHost(std::string_view text, SignConfig& sign) {
    if (text.empty() || text.size() > HOST_LIMIT || !printable(text) || text.find(':') != std::string_view::npos)
        return false;
    sign.host.assign(text);
    return true;
}

bool readPort(std::string_view text, SignConfig& sign) { return parseNumber(text, 1, 65535, sign.port); }

bool readDevice(std::string_view text, SignConfig& sign) {
    if (text.size() < 2 || text.front() != '/' || !printable(text)) return false;
    sign.device.assign(text);
    return true;
}

bool readBaud(std::string_view text, SignConfig& sign) {
    int32_t baud = 0;
    if (!parseNumber(text, 1, BAUD_RATES.back(), baud) || !serialBaudOffered(baud)) return false;
    sign.line.baud = baud;
    return true;
}

bool readFormat(std::string_view text, SignConfig& sign) { return parseLineFormat(std::string(text), sign.line); }

bool readFlow(std::string_view text, SignConfig& sign) { return parseFlowControl(std::string(text), sign.line.flow); }

bool readColour(std::string_view text, SignConfig& sign) {
    if (text.size() != 6) return false;
    uint32_t colour = 0;
    for (const char c : text) {
        const size_t digit = std::string_view("0123456789abcdef").find(lowerAscii(c));
        if (digit == std::string_view::npos) return false;
        colour = colour * 16 + static_cast<uint32_t>(digit);
    }
    sign.matrix.colour = colour;
    return true;
}

bool readGlyph(std::string_view text, SignConfig& sign) {
    int32_t height = 0;
    if (text.size() < 3 || text[0] != '8' || lowerAscii(text[1]) != 'x' ||
        !parseNumber(text.substr(2), 1, MAX_GLYPH_HEIGHT, height))
        return false;
    if (std::find(std::begin(GLYPH_HEIGHTS), std::end(GLYPH_HEIGHTS), height) == std::end(GLYPH_HEIGHTS)) return false;
    sign.matrix.glyphHeight = height;
    return true;
}

bool readX(std::string_view text, SignConfig& sign) { return parseNumber(text, 0, LARGEST_OFFSET, sign.matrix.x); }
bool readY(std::string_view text, SignConfig& sign) { return parseNumber(text, 0, LARGEST_OFFSET, sign.matrix.y); }
bool readLayer(std::string_view text, SignConfig& sign) {
    return parseNumber(text, 0, LARGEST_LAYER, sign.matrix.layer);
}

std::string baudHint() {
    std::string hint = "one of";
    for (const int32_t baud : BAUD_RATES) hint += (baud == BAUD_RATES[0] ? " " : ", ") + std::to_string(baud);
    return hint;
}

std::string glyphHint() {
    std::string hint = "one of";
    for (const int height : GLYPH_HEIGHTS) hint += (height == GLYPH_HEIGHTS[0] ? " " : ", ") + glyphText(height);
    return hint;
}

constexpr uint8_t TCP = 1u << static_cast<int>(SignKind::TCP);
constexpr uint8_t SERIAL = 1u << static_cast<int>(SignKind::SERIAL);
constexpr uint8_t MATRIX = 1u << static_cast<int>(SignKind::MATRIX);

// The keys of a [SignN] section, in the order they are written.
struct SignKey {
    const char* name;
    uint8_t kinds;   // the kinds of sign that have it
    bool required;   // no default: a section without it is left out
    std::string (*hint)();   // what a good value is
    bool (*read)(std::string_view text, SignConfig& sign);
    std::string (*print)(const SignConfig& sign);
};

const SignKey SIGN_KEYS[] = {
    {"Kind", TCP | SERIAL | MATRIX, true, [] { return std::string("tcp, serial or matrix"); }, readKind,
     [](const SignConfig& s) { return std::string(kindText(s.kind)); }},
    {setting::IP_ADDRESS.name, TCP | MATRIX, true, [] { return std::string("a dotted IPv4 address or a host name"); },
     readHost, [](const SignConfig& s) { return s.host; }},
    {setting::IP_PORT.name, TCP | MATRIX, false, [] { return std::string("a number from 1 to 65535"); }, readPort,
     [](const SignConfig& s) { return std::to_string(s.port); }},
    {"Device", SERIAL, true, [] { return std::string("a device path such as /dev/ttyUSB0"); }, readDevice,
     [](const SignConfig& s) { return s.device; }},
    {"Baud", SERIAL, false, baudHint, readBaud, [](const SignConfig& s) { return std::to_string(s.line.baud); }},
    {"Format", SERIAL, false,
     [] { return std::string("data bits 5 to 8, parity N, E or O, stop bits 1 or 2, such as 8N1"); }, readFormat,
     [](const SignConfig& s) { return lineFormatText(s.line); }},
    {"Flow", SERIAL, false, [] { return std::string("none, rtscts or xonxoff"); }, readFlow,
     [](const SignConfig& s) { return std::string(flowControlText(s.line.flow)); }},
    {"Colour", MATRIX, false, [] { return std::string("six hex digits RRGGBB, such as FFA000"); }, readColour,
     [](const SignConfig& s) { return colourText(s.matrix.colour); }},
    {"Glyph", MATRIX, false, glyphHint, readGlyph, [](const SignConfig& s) { return glyphText(s.matrix.glyphHeight); }},
    {"X", MATRIX, false, [] { return "a number from 0 to " + std::to_string(LARGEST_OFFSET); }, readX,
     [](const SignConfig& s) { return std::to_string(s.matrix.x); }},
    {"Y", MATRIX, false, [] { return "a number from 0 to " + std::to_string(LARGEST_OFFSET); }, readY,
     [](const SignConfig& s) { return std::to_string(s.matrix.y); }},
    {"Layer", MATRIX, false, [] { return "a number from 0 to " + std::to_string(LARGEST_LAYER); }, readLayer,
     [](const SignConfig& s) { return std::to_string(s.matrix.layer); }},
};

bool hasKey(const SignKey& key, SignKind kind) { return (key.kinds & (1u << static_cast<int>(kind))) != 0; }

const SignKey* findKey(std::string_view name) {
    for (const SignKey& key : SIGN_KEYS)
        if (sameText(name, key.name)) return &key;
    return nullptr;
}

std::string sectionName(size_t number) { return setting::SIGN_SECTION_STEM + std::to_string(number); }

constexpr size_t FIRST_SECTION = setting::FIRST_SIGN_SECTION;

// The sign a section holds. Without the section: none and no problem; with a
// missing or bad key: none, and `problem` says which.
std::optional<SignConfig> readSection(const ProfileText& file, size_t number, std::string& problem) {
    problem.clear();
    const std::string section = sectionName(number);
    if (!file.hasSection(section)) return std::nullopt;
    SignConfig sign;
    for (const SignKey& key : SIGN_KEYS) {
        if (key.read != readKind && !hasKey(key, sign.kind)) continue;
        std::string text;
        if (!file.find(section, key.name, text)) {
            if (!key.required) continue;
            problem = std::string("missing key ") + key.name;
            return std::nullopt;
        }
        if (!key.read(text, sign)) {
            problem = std::string("bad key ") + key.name + "=" + text + " (" + key.hint() + ")";
            return std::nullopt;
        }
        if (key.read == readKind) sign = defaultSign(sign.kind);
    }
    return sign;
}

// The number of a section named like a sign's ("Sign" and digits), or -1.
long signSectionNumber(std::string_view name) {
    const std::string_view stem = setting::SIGN_SECTION_STEM;
    if (name.size() <= stem.size() || name.size() > stem.size() + 9 || !sameText(name.substr(0, stem.size()), stem))
        return -1;
    long number = 0;
    for (const char c : name.substr(stem.size())) {
        if (c < '0' || c > '9') return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

// One line each: the sections and keys given more than once, of which
// only the first copy is read (and changed by a save), and the sections
// named like a sign's that no sign is read from.
void reportOddSections(const ProfileText& file, const std::string& path, std::FILE* err) {
    std::string twice;
    std::string ignored;
    std::vector<std::string> seen;
    std::vector<std::string> named;
    const auto among = [](const std::vector<std::string>& names, const std::string& name) {
        return std::any_of(names.begin(), names.end(), [&name](const std::string& n) { return sameText(n, name); });
    };
    for (const std::string& name : file.sections()) {
        const long number = signSectionNumber(name);
        if (number < 0) continue;
        const bool read = number >= static_cast<long>(FIRST_SECTION) && number <= static_cast<long>(MAX_SIGNS) &&
                          sameText(name, sectionName(static_cast<size_t>(number)));
        if (!among(seen, name)) {
            seen.push_back(name);
            if (!read) ignored += (ignored.empty() ? "[" : ", [") + name + "]";
        } else if (read && !among(named, name)) {
            named.push_back(name);
            twice += (twice.empty() ? "[" : ", [") + name + "]";
        }
    }
    if (file.copiesOf(setting::SIGNS.section, setting::SIGNS.name) > 1)
        twice +=
            (twice.empty() ? "" : ", ") + std::string(setting::SIGNS.name) + " in [" + setting::SIGNS.section + "]";
    if (!twice.empty())
        std::fprintf(err, "marshdash: %s: %s given more than once; the first is used, and a save changes that one\n",
                     path.c_str(), twice.c_str());
    if (!ignored.empty())
        std::fprintf(err, "marshdash: %s: %s ignored: the signs' sections are [%s] to [%s]\n", path.c_str(),
                     ignored.c_str(), sectionName(FIRST_SECTION).c_str(), sectionName(MAX_SIGNS).c_str());
}

}   // namespace

std::vector<SignConfig> SignSettings::active() const {
    std::vector<SignConfig> signs;
    if (use == SignUse::NONE) return signs;
    if (use == SignUse::ALL) signs.push_back(first);
    for (const SignConfig& sign : more) {
        if (signs.size() >= static_cast<size_t>(MAX_SIGNS)) break;
        signs.push_back(sign);
    }
    return signs;
}

SignConfig defaultSign(SignKind kind) {
    SignConfig sign;
    sign.kind = kind;
    sign.port = kind == SignKind::MATRIX ? DEFAULT_MATRIX_PORT : DEFAULT_TCP_SIGN_PORT;
    sign.matrix.glyphHeight = DEFAULT_GLYPH_HEIGHT;
    return sign;
}

SignSettings loadSignSettings(const AppSettings& settings, const std::string& path, std::FILE* err) {
    SignSettings signs;
    signs.first = defaultSign(SignKind::TCP);
    signs.first.host = settings.ipAddress;
    signs.first.port = settings.ipPort;
    if (path.empty()) return signs;
    const ProfileText file = ProfileText::read(path.c_str());
    std::string use;
    if (file.find(setting::SIGNS.section, setting::SIGNS.name, use)) {
        const int found = indexOf(USE_TEXTS, use);
        if (found >= 0)
            signs.use = static_cast<SignUse>(found);
        else if (err != nullptr)
            std::fprintf(err, "marshdash: %s [%s]: bad key %s=%s (all, sections or none); every sign used\n",
                         path.c_str(), setting::SIGNS.section, setting::SIGNS.name, use.c_str());
    }
    std::string problem;
    for (size_t number = FIRST_SECTION; number <= static_cast<size_t>(MAX_SIGNS); ++number) {
        const std::optional<SignConfig> sign = readSection(file, number, problem);
        if (sign) {
            signs.more.push_back(*sign);
        } else if (!problem.empty() && err != nullptr) {
            std::fprintf(err, "marshdash: %s [%s] skipped: %s\n", path.c_str(), sectionName(number).c_str(),
                         problem.c_str());
        }
    }
    if (err != nullptr) reportOddSections(file, path, err);
    return signs;
}

bool saveSignSettings(const std::string& path, const SignSettings& before, const SignSettings& now) {
    if (path.empty()) return false;
    return updateProfile(path.c_str(), [&](const ProfileText& file, std::vector<ProfileChange>& changes) {
        if (now.use != before.use) {
            if (now.use == SignUse::ALL)
                changes.push_back(ProfileChange::removeKey(setting::SIGNS.section, setting::SIGNS.name));
            else
                changes.push_back(ProfileChange::setKey(setting::SIGNS.section, setting::SIGNS.name,
                                                        USE_TEXTS[static_cast<int>(now.use)]));
        }
        if (now.first.host != before.first.host)
            changes.push_back(
                ProfileChange::setKey(setting::IP_ADDRESS.section, setting::IP_ADDRESS.name, now.first.host));
        if (now.first.port != before.first.port)
            changes.push_back(
                ProfileChange::setKey(setting::IP_PORT.section, setting::IP_PORT.name, std::to_string(now.first.port)));
        std::string problem;
        for (size_t number = FIRST_SECTION; number <= static_cast<size_t>(MAX_SIGNS); ++number) {
            const std::string section = sectionName(number);
            const std::optional<SignConfig> held = readSection(file, number, problem);
            if (number - FIRST_SECTION < now.more.size()) {
                const auto keys = signSectionKeys(now.more[number - FIRST_SECTION]);
                if (!held || signSectionKeys(*held) != keys)
                    changes.push_back(ProfileChange::replaceSection(section, keys));
            } else if (held || !problem.empty()) {
                changes.push_back(ProfileChange::removeSection(section));
            }
        }
        return true;
    });
}

std::vector<std::pair<std::string, std::string>> signSectionKeys(const SignConfig& sign) {
    std::vector<std::pair<std::string, std::string>> keys;
    for (const SignKey& key : SIGN_KEYS)
        if (hasKey(key, sign.kind)) keys.emplace_back(key.name, key.print(sign));
    return keys;
}

bool setSignValue(SignConfig& sign, std::string_view key, std::string_view text) {
    const SignKey* found = findKey(key);
    if (found == nullptr || found->read == readKind) return false;
    SignConfig changed = sign;
    if (!found->read(text, changed)) return false;
    sign = changed;
    return true;
}

std::string signValueHint(std::string_view key) {
    const SignKey* found = findKey(key);
    return found != nullptr ? found->hint() : std::string();
}

const char* kindText(SignKind kind) { return KIND_TEXTS[static_cast<int>(kind)]; }

std::optional<SignKind> parseKind(std::string_view text) {
    const int kind = indexOf(KIND_TEXTS, text);
    if (kind < 0) return std::nullopt;
    return static_cast<SignKind>(kind);
}

std::string colourText(uint32_t colour) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(colour & 0xFFFFFFu));
    return text;
}

std::string glyphText(int32_t height) { return std::to_string(GLYPH_WIDTH) + "x" + std::to_string(height); }

std::string describeSign(const SignConfig& sign) {
    switch (sign.kind) {
    case SignKind::SERIAL:
        return std::string("serial ") + sign.device + " " + std::to_string(sign.line.baud) + " " +
               lineFormatText(sign.line) + " " + flowControlText(sign.line.flow);
    case SignKind::MATRIX: return "matrix " + hostPortText(sign.host.c_str(), portOf(sign.port));
    case SignKind::TCP: break;
    }
    return "tcp " + hostPortText(sign.host.c_str(), portOf(sign.port));
}

}   // namespace marshdash
