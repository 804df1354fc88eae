#include "game/scene_file.h"

#include <cstring>
#include <iterator>

#include "game/arith.h"

namespace marshdash {
namespace {

constexpr int END = -1;

const char* const KEY_NAMES[] = {"LINE",     "HOMES",     "TIME",       "FROG-X",     "FROG-Y",   "SPEED",
                                 "CROC-EAT", "CROC-DIVE", "CROC-ABOVE", "FLY-APPEAR", "FLY-BONUS"};
static_assert(std::size(KEY_NAMES) == static_cast<size_t>(SettingKey::NONE));

}   // namespace

int SceneReader::rawByte() {
    if (pendingRaw_ != NOTHING) {
        const int c = pendingRaw_;
        pendingRaw_ = NOTHING;
        return c;
    }
    const int c = source_.get();
    if (c != END) ++rawOffset_;
    return c;
}

// The next character after the text-mode translation.
int SceneReader::translated() {
    if (sourceEnded_) return END;
    const int c = rawByte();
    if (c == END || c == END_OF_FILE_BYTE) {
        if (c == END_OF_FILE_BYTE) endMarkOffset_ = rawOffset_ - 1;
        sourceEnded_ = true;
        return END;
    }
    if (c == '\r') {
        const int following = rawByte();
        if (following == '\n') return '\n';
        if (following == END)
            sourceEnded_ = true;
        else
            pendingRaw_ = following;
    }
    return c;
}

int SceneReader::next() {
    if (ended_) return END;
    int c;
    if (pendingChar_ != NOTHING) {
        c = pendingChar_;
        pendingChar_ = NOTHING;
    } else {
        c = translated();
    }
    if (c == END) ended_ = true;
    if (c == '\n') ++line_;
    return c;
}

int SceneReader::peek() {
    if (ended_) return END;
    if (pendingChar_ == NOTHING) pendingChar_ = translated();
    return pendingChar_;
}

LineRead SceneReader::readLine(char* buffer, int limit) {
    LineRead read;
    read.line = line_;
    int count = 0;
    while (count < limit - 1) {
        const int c = next();
        if (c == END) break;
        buffer[count++] = static_cast<char>(c);
        if (c == '\n') {
            read.hasLineEnd = true;
            break;
        }
    }
    if (count > 0) buffer[count] = '\0';
    read.length = count;
    read.cut = !read.hasLineEnd && count == limit - 1 && peek() != END;
    return read;
}

const char* settingKeyName(SettingKey key) { return key == SettingKey::NONE ? "" : KEY_NAMES[static_cast<int>(key)]; }

bool isLaneKey(SettingKey key) {
    return key == SettingKey::SPEED || key == SettingKey::CROC_EAT || key == SettingKey::CROC_DIVE ||
           key == SettingKey::CROC_ABOVE || key == SettingKey::FLY_APPEAR;
}

SettingKey settingKeyOf(const char* text, size_t length) {
    for (size_t k = 0; k < std::size(KEY_NAMES); ++k) {
        const char* name = KEY_NAMES[k];
        if (std::strlen(name) != length) continue;
        size_t i = 0;
        for (; i < length; ++i) {
            char c = text[i];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (c != name[i]) break;
        }
        if (i == length) return static_cast<SettingKey>(k);
    }
    return SettingKey::NONE;
}

bool isValueBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

SettingValue parseSettingValue(const char* text) {
    SettingValue v;
    size_t i = 0;
    while (isValueBlank(text[i])) ++i;
    v.begin = i;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    // Once past 32 bits the magnitude stops growing: it is held anyway.
    int64_t magnitude = 0;
    while (text[i] >= '0' && text[i] <= '9') {
        v.hasDigits = true;
        if (magnitude <= (int64_t{1} << 32)) magnitude = magnitude * 10 + (text[i] - '0');
        ++i;
    }
    v.end = i;
    const int64_t number = negative ? -magnitude : magnitude;
    v.number = clampToInt32(number);
    v.outOfRange = v.number != number;
    return v;
}

Setting parseSetting(const char* line) {
    Setting s;
    const char* colon = std::strchr(line, ':');
    if (colon == nullptr) return s;
    s.hasColon = true;
    s.keyLength = static_cast<size_t>(colon - line);
    s.key = settingKeyOf(line, s.keyLength);
    s.value = parseSettingValue(colon + 1);
    s.value.begin += s.keyLength + 1;
    s.value.end += s.keyLength + 1;
    return s;
}

const int32_t* settingField(const GameState& g, int lane, SettingKey key) {
    if (isLaneKey(key) && (lane < 0 || lane >= LANE_COUNT)) return nullptr;
    switch (key) {
    case SettingKey::HOMES: return &g.homesNeeded;
    case SettingKey::TIME: return &g.timeLimit;
    case SettingKey::FROG_X: return &g.frogX;
    case SettingKey::FROG_Y: return &g.frogY;
    case SettingKey::SPEED: return &g.lanes[lane].speed;
    case SettingKey::CROC_EAT: return &g.lanes[lane].crocEatPeriod;
    case SettingKey::CROC_DIVE: return &g.lanes[lane].diveLength;
    case SettingKey::CROC_ABOVE: return &g.lanes[lane].divePeriod;
    case SettingKey::FLY_APPEAR: return &g.lanes[lane].flyPeriod;
    case SettingKey::FLY_BONUS: return &g.flyBonus;
    case SettingKey::LINE:
    case SettingKey::NONE: break;
    }
    return nullptr;
}

int32_t* settingField(GameState& g, int lane, SettingKey key) {
    return const_cast<int32_t*>(settingField(static_cast<const GameState&>(g), lane, key));
}

void applySetting(GameState& g, int& currentLane, const Setting& s) {
    if (!s.hasColon) return;
    const int32_t value = s.value.number;
    switch (s.key) {
    case SettingKey::NONE: return;
    case SettingKey::LINE:
        if (value >= 1 && value <= LANE_COUNT) currentLane = value - 1;
        return;
    case SettingKey::HOMES: g.homesNeeded = value > MAX_HOMES ? MAX_HOMES : value; return;
    case SettingKey::FROG_Y: g.frogY = value < 0 ? 0 : value > FRAME_ROWS - 1 ? FRAME_ROWS - 1 : value; return;
    case SettingKey::FLY_BONUS: g.flyBonus = value < 0 ? 0 : value; return;
    default: break;
    }
    if (int32_t* field = settingField(g, currentLane, s.key)) *field = value;
}

void clearSceneForLoad(GameState& g) {
    resetScene(g);
    g.frogX = DEFAULT_FROG_X;
    g.frogY = DEFAULT_FROG_Y;
}

void readScene(SceneReader& reader, GameState& g, SceneObserver* observer) {
    LineRead read = reader.readLine(g.sceneTitle, TITLE_LIMIT);
    if (observer != nullptr) observer->positional(0, read, g.sceneTitle);
    read = reader.readLine(g.homeRowText, HOME_ROW_LIMIT);
    if (observer != nullptr) observer->positional(1, read, g.homeRowText);
    for (int i = 0; i < LANE_COUNT; ++i) {
        char* text = g.laneText[i];
        std::memset(text, 0, LANE_TEXT_SIZE);
        read = reader.readLine(text, LANE_LIMIT);
        if (observer != nullptr) observer->positional(2 + i, read, text);
    }

    int currentLane = 0;
    while (!reader.atEnd()) {
        char line[SETTING_LIMIT + 1] = {};
        read = reader.readLine(line, SETTING_LIMIT);
        const Setting setting = parseSetting(line);
        const int laneBefore = currentLane;
        applySetting(g, currentLane, setting);
        if (observer != nullptr) observer->setting(read, line, setting, g, laneBefore);
    }
}

}   // namespace marshdash
