#include "tools/scene/check.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "game/cell_role.h"
#include "game/engine.h"
#include "cp437/cp437.h"
#include "tools/scene/prove.h"

namespace marshdash::scenetool {
namespace {

constexpr uint32_t LONGEST_COUNT_UP_MS = 60'000;   // beyond this the well-done screen is a wait, not a reward
constexpr size_t MAX_CELLS_LISTED = 4;

std::string shown(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '\n') break;
        if (c < 0x20 || c >= 0x7F) {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string hexByte(uint8_t b) {
    static const char hex[] = "0123456789ABCDEF";
    return std::string("0x") + hex[b >> 4] + hex[b & 15];
}

// The home cell's glyph, as a scene file writes it.
std::string homeText() { return std::string(1, static_cast<char>(cell::HOME)); }

std::string trimmed(std::string s) {
    while (!s.empty() && isValueBlank(s.back())) s.pop_back();
    size_t first = 0;
    while (first < s.size() && isValueBlank(s[first])) ++first;
    return s.substr(first);
}

std::string laneName(int lane) {
    return "lane " + std::to_string(lane + 1) + " (row " + std::to_string(lane + 1) + ")";
}

// "1 minute 20 seconds", "99 days 10 hours": the two largest units.
std::string duration(uint64_t ms) {
    const uint64_t s = ms / 1000;
    struct Unit {
        uint64_t seconds;
        const char* name;
    };
    static const Unit units[] = {{86400, "day"}, {3600, "hour"}, {60, "minute"}, {1, "second"}};
    std::string out;
    uint64_t rest = s;
    int shownUnits = 0;
    for (const Unit& u : units) {
        const uint64_t n = rest / u.seconds;
        rest %= u.seconds;
        if (shownUnits == 0 && n == 0) continue;
        if (n > 0) {
            if (!out.empty()) out += " ";
            out += std::to_string(n) + " " + u.name + (n == 1 ? "" : "s");
        }
        if (++shownUnits == 2) break;
    }
    return out.empty() ? "0 seconds" : out;
}

// Length of a valid UTF-8 sequence of two or more bytes at `i`, else 0.
size_t utf8Sequence(const std::string& bytes, size_t i, char32_t& codePoint) {
    const auto b = [&](size_t k) { return static_cast<uint8_t>(bytes[k]); };
    const uint8_t lead = b(i);
    size_t length;
    char32_t cp;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, cp = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, cp = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, cp = lead & 0x07;
    else
        return 0;
    if (i + length > bytes.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    codePoint = cp;
    return length;
}

// The code page 437 byte whose glyph is `cp`, or -1.
int cp437ByteOf(char32_t cp) {
    for (int b = 0x80; b <= 0xFF; ++b)
        if (cp437ToUnicode(static_cast<uint8_t>(b)) == cp) return b;
    return -1;
}

class Checker : public SceneObserver {
public:
    explicit Checker(const std::string& bytes) : bytes_(bytes), g_(std::make_unique<GameState>()) {}

    std::vector<Problem> run() {
        clearSceneForLoad(*g_);
        MemorySource source(bytes_);
        SceneReader reader(source);
        readScene(reader, *g_, this);
        endMark_ = reader.endMarkOffset();

        if (reads_[0].length == 0) {
            report(0, bytes_.empty() ? "the file is empty: it needs a title, a home row and four lane lines"
                                     : "the game reads nothing of the file: it starts with a " +
                                           hexByte(static_cast<uint8_t>(END_OF_FILE_BYTE)) + " byte, which ends it");
            return sorted();
        }
        checkEndMark();
        checkEncoding();
        checkHomeRow();
        for (int lane = 0; lane < LANE_COUNT; ++lane) checkLane(lane);
        checkLaneEffects();
        checkHomes();
        checkTime();
        checkStart();
        return sorted();
    }

    void positional(int index, const LineRead& read, const char* stored) override {
        reads_[index] = read;
        if (read.length == 0) return;
        if (std::strlen(stored) < static_cast<size_t>(read.length))
            report(read.line, "a zero byte ends this line early: the game ignores the rest of it");
        if (read.cut) {
            static const char* const what[] = {"title", "home row", "lane line"};
            static const int limits[] = {TITLE_LIMIT, HOME_ROW_LIMIT, LANE_LIMIT};
            reportCut(read, what[index < 2 ? index : 2], limits[index < 2 ? index : 2]);
        }
    }

    void setting(const LineRead& read, const char* line, const Setting& s, const GameState& g,
                 int laneBefore) override {
        if (read.length == 0) return;
        const int n = read.line;
        const std::string text(line);
        if (text.size() < static_cast<size_t>(read.length))
            report(n, "a zero byte ends this line early: the game ignores the rest of it");
        if (read.cut) reportCut(read, "setting line", SETTING_LIMIT);
        if (!s.hasColon) {
            const std::string rest = trimmed(text);
            if (!rest.empty()) report(n, "setting line without a colon is ignored: \"" + shown(rest) + "\"");
            return;
        }
        const std::string key = text.substr(0, s.keyLength);
        if (s.key == SettingKey::NONE) {
            const std::string bare = trimmed(key);
            if (bare != key && settingKeyOf(bare.data(), bare.size()) != SettingKey::NONE)
                report(n, "blank around the key \"" + shown(key) +
                              "\" before its colon: the line matches no key and is ignored");
            else
                report(n, "unknown key \"" + shown(key) + "\" is ignored");
            return;
        }
        const std::string name = settingKeyName(s.key);
        const SettingValue& v = s.value;
        const std::string written = v.hasDigits ? text.substr(v.begin, v.end - v.begin) : "0";
        if (!v.hasDigits) report(n, name + " has no number: it reads as 0");

        if (s.key == SettingKey::LINE) {
            if (v.outOfRange || v.number < 1 || v.number > LANE_COUNT)
                report(n, "LINE " + written + " is outside 1..4: the game ignores it and lane " +
                              std::to_string(laneBefore + 1) + " stays current");
            return;
        }
        const int lane = isLaneKey(s.key) ? laneBefore : 0;
        if (isLaneKey(s.key)) laneKeyLines_[lane][static_cast<int>(s.key)] = n;
        const int32_t stored = *settingField(g, lane, s.key);
        const bool held = v.outOfRange || stored != v.number;
        std::string said = name + " " + written;
        if (held) said += " is held at " + std::to_string(stored);

        switch (s.key) {
        case SettingKey::TIME:
            // Judged once the whole file is read, as HOMES is.
            timeLine_ = n;
            timeSaid_ = said;
            timeHeld_ = held;
            return;
        case SettingKey::HOMES:
            homesLine_ = n;
            homesSaid_ = said;
            homesHeld_ = held;
            return;
        case SettingKey::FROG_X:
            frogXLine_ = n;
            if (stored < 0 || stored > LAST_COLUMN)
                report(n, said + (held ? ", outside" : " is outside") + " 0.." + std::to_string(LAST_COLUMN) +
                              ": the frog is squashed at column " + std::to_string(stored < 0 ? 0 : LAST_COLUMN) +
                              " on the tick that loads the scene");
            return;
        case SettingKey::FROG_Y:
            frogYLine_ = n;
            if (held) report(n, said + ": the frog starts in one of the rows 0.." + std::to_string(START_ROW));
            return;
        case SettingKey::FLY_BONUS:
            if (held) report(n, said + (v.number < 0 ? ": a negative bonus counts as 0" : ", the 32-bit limit"));
            return;
        default:
            if (held) report(n, said + ", the 32-bit limit");
            return;
        }
    }

private:
    void report(int line, std::string message) { problems_.push_back({line, std::move(message)}); }

    std::vector<Problem> sorted() {
        std::stable_sort(problems_.begin(), problems_.end(),
                         [](const Problem& a, const Problem& b) { return a.line < b.line; });
        return problems_;
    }

    void reportCut(const LineRead& read, const char* what, int limit) {
        report(read.line, std::string(what) + " longer than " + std::to_string(limit - 2) +
                              " characters: the game cuts it there and reads the rest as the next line, so every "
                              "following line moves down by one");
    }

    int lineOfOffset(size_t offset) const {
        return 1 + static_cast<int>(std::count(bytes_.begin(), bytes_.begin() + static_cast<long>(offset), '\n'));
    }

    bool cutShort() const { return endMark_ >= 0 && static_cast<size_t>(endMark_) + 1 < bytes_.size(); }

    void checkEndMark() {
        if (!cutShort()) return;
        const size_t after = bytes_.size() - static_cast<size_t>(endMark_) - 1;
        std::string message = "a " + hexByte(static_cast<uint8_t>(END_OF_FILE_BYTE)) +
                              " byte ends the file here: the game reads none of the " + std::to_string(after) +
                              " bytes after it";
        if (timeLine_ == 0) message += ", so the scene it reads has no TIME setting";
        report(lineOfOffset(static_cast<size_t>(endMark_)), message);
    }

    // Multi-byte UTF-8 where code page 437 glyphs were meant: every high byte
    // of the file forms a sequence, and one in the home row or a lane is a
    // glyph the game has. Only the bytes before a 0x1A count: the game reads none after it.
    void checkEncoding() {
        const std::string read = bytes_.substr(0, endMark_ >= 0 ? static_cast<size_t>(endMark_) : bytes_.size());
        size_t first = std::string::npos, firstLength = 0;
        char32_t firstGlyph = 0;
        int line = 1;
        for (size_t i = 0; i < read.size();) {
            if (static_cast<uint8_t>(read[i]) < 0x80) {
                line += read[i] == '\n';
                ++i;
                continue;
            }
            char32_t cp = 0;
            const size_t length = utf8Sequence(read, i, cp);
            if (length == 0) return;
            const bool shownLine = line >= 2 && line <= POSITIONAL_LINES;
            if (first == std::string::npos && shownLine && cp437ByteOf(cp) >= 0) {
                first = i;
                firstLength = length;
                firstGlyph = cp;
            }
            i += length;
        }
        if (first == std::string::npos) return;
        std::string hexes;
        for (size_t k = 0; k < firstLength; ++k) {
            if (k > 0) hexes += ' ';
            hexes += hexByte(static_cast<uint8_t>(bytes_[first + k])).substr(2);
        }
        const int meant = cp437ByteOf(firstGlyph);
        report(lineOfOffset(first), "the file looks like UTF-8: \"" + bytes_.substr(first, firstLength) +
                                        "\" is stored as the " + std::to_string(firstLength) + " bytes " + hexes +
                                        ", which the game shows as " + std::to_string(firstLength) +
                                        " cells; save the file in code page 437, one byte a cell (\"" +
                                        bytes_.substr(first, firstLength) + "\" is " + hexByte(uint8_t(meant)) + ")");
    }

    // The frame as the tick that loads the scene draws it, before any lane effect.
    void drawLoadingFrame() { drawTerrain(*g_, g_->sceneStartTick); }

    void checkHomeRow() {
        const LineRead& read = reads_[1];
        if (read.length == 0) {
            report(read.line, "the home row (line 2) is missing");
            return;
        }
        std::string text = g_->homeRowText;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        if (static_cast<int>(text.size()) < VISIBLE_COLUMNS)
            report(read.line, "home row has " + std::to_string(text.size()) + " cells; it needs " +
                                  std::to_string(VISIBLE_COLUMNS) + ": the game fills the rest of the top row with " +
                                  (read.hasLineEnd ? "its line end and zero bytes" : "zero bytes") +
                                  ", which kill the frog");
        drawLoadingFrame();
        freeHomes_ = 0;
        for (int c = 0; c < VISIBLE_COLUMNS; ++c)
            if (cellRole(g_->displayFrame.cells[0][c]) == CellRole::HOME) ++freeHomes_;
        if (freeHomes_ == 0)
            report(read.line, "home row has no free home (" + homeText() + ") in its first " +
                                  std::to_string(VISIBLE_COLUMNS) + " cells");
    }

    void checkLane(int lane) {
        const LineRead& read = reads_[2 + lane];
        const std::string name = laneName(lane);
        if (read.length == 0) {
            report(read.line, name + " is missing: the file ends before line " + std::to_string(3 + lane));
            return;
        }
        const char* text = g_->laneText[lane];
        if (!read.hasLineEnd && !read.cut && std::strlen(text) == static_cast<size_t>(read.length))
            report(read.line, name + " has no line end: the game drops its last cell");
        const Setting looks = parseSetting(text);
        if (!settingRead_ && looks.hasColon && looks.key != SettingKey::NONE) {
            // Reported once: the lines after it are settings too.
            settingRead_ = true;
            report(read.line, name + " is the line \"" + shown(text) + "\", a " + settingKeyName(looks.key) +
                                  " setting read as a lane: the file has only " + std::to_string(lane) + " lane line" +
                                  (lane == 1 ? "" : "s") + ", and the game ignores this setting");
        }
        const int32_t length = laneLength(*g_, lane);
        if (length <= 0) {
            report(read.line, name + " has no cell");
            return;
        }
        std::vector<int> homes, flies;
        for (int32_t c = 0; c < length; ++c) {
            const CellRole role = cellRole(static_cast<uint8_t>(text[c]));
            if (role == CellRole::HOME) homes.push_back(c);
            if (role == CellRole::FLY) flies.push_back(c);
        }
        if (!homes.empty())
            report(read.line, name + " has a " + homeText() + " at " + characters(homes) +
                                  ": the game takes a frog that lands on it as reaching a home");
        if (!flies.empty())
            report(read.line, name + " has a fly byte (" + hexByte(static_cast<uint8_t>(text[flies[0]])) + ") at " +
                                  characters(flies) +
                                  ": it never moves and the frog eats it for FLY-BONUS points each time; the game "
                                  "draws flies itself, over " +
                                  cp437ToUtf8(cell::SHADE_DARK) + " cells");
    }

    // "character 5", "characters 1, 4 and 9": 1-based, as editors count.
    static std::string characters(const std::vector<int>& cells) {
        std::string out = cells.size() == 1 ? "character " : "characters ";
        const size_t listed = std::min(cells.size(), MAX_CELLS_LISTED);
        for (size_t i = 0; i < listed; ++i) {
            if (i > 0) out += i + 1 == listed && listed == cells.size() ? " and " : ", ";
            out += std::to_string(cells[i] + 1);
        }
        if (listed < cells.size()) out += " and " + std::to_string(cells.size() - listed) + " more";
        return out;
    }

    int laneKeyLine(int lane, SettingKey key) const { return laneKeyLines_[lane][static_cast<int>(key)]; }

    void checkLaneEffects() {
        for (int i = 0; i < LANE_COUNT; ++i) {
            const Lane& lane = g_->lanes[i];
            Lane moving = lane;
            moving.speed = 1;
            const std::string still = " on " + laneName(i) + ", whose SPEED is 0: ";
            if (!jawsRun(lane) && jawsRun(moving))
                report(laneKeyLine(i, SettingKey::CROC_EAT),
                       "CROC-EAT" + still + "jaws snap only in moving lanes, so these never do");
            if (!divesRun(lane) && divesRun(moving))
                report(laneKeyLine(i, SettingKey::CROC_ABOVE),
                       "CROC-ABOVE" + still + "only moving lanes dive, so this one never does");
            struct Cycle {
                SettingKey key;
                int32_t value;
                const char* effect;
            };
            const Cycle cycles[] = {{SettingKey::CROC_ABOVE, lane.divePeriod, "the lane never dives"},
                                    {SettingKey::CROC_DIVE, lane.diveLength, "its divers never go under"},
                                    {SettingKey::CROC_EAT, lane.crocEatPeriod, "its jaws never snap"},
                                    {SettingKey::FLY_APPEAR, lane.flyPeriod, "no fly ever appears on it"}};
            for (const Cycle& c : cycles)
                if (c.value < 0)
                    report(laneKeyLine(i, c.key), std::string(settingKeyName(c.key)) + " " + std::to_string(c.value) +
                                                      " on " + laneName(i) + " is negative: " + c.effect);
            // The dive window is the first CROC-DIVE ms of every cycle.
            if (divesRun(lane) && lane.diveLength >= lane.divePeriod)
                report(laneKeyLine(i, SettingKey::CROC_DIVE),
                       "CROC-DIVE " + std::to_string(lane.diveLength) + " is not shorter than CROC-ABOVE " +
                           std::to_string(lane.divePeriod) + " on " + laneName(i) +
                           ": its divers are under for the whole cycle and never surface");
        }
    }

    // Judged on the last HOMES line: only its value counts.
    void checkHomes() {
        if (homesLine_ == 0) return;
        const int32_t homes = g_->homesNeeded;
        const std::string free = std::to_string(freeHomes_) + " free homes of the home row";
        if (homes > freeHomes_ && reads_[1].length > 0)
            report(homesLine_, homesSaid_ + (homesHeld_ ? ", above the " : " is above the ") + free +
                                   ": the stage can never be finished");
        else if (homesHeld_)
            report(homesLine_, homesSaid_ + ": the game counts at most " + std::to_string(MAX_HOMES) + " homes");
        else if (homes < 0)
            report(homesLine_, homesSaid_ + " is negative: the first home finishes the stage, and no home earns the " +
                                   std::to_string(LAST_HOME_POINTS) + " extra points of the last one");
    }

    bool startsHidden() const { return hidesTime(g_->frogX, g_->frogY); }

    void checkTime() {
        const int32_t time = g_->timeLimit;
        const std::string when =
            startsHidden() ? "on the tick after it leaves the bottom-right corner" : "on the tick that loads the scene";
        if (timeLine_ == 0) {
            if (!cutShort()) report(0, "no TIME setting: with a time limit of 0 the frog is squashed " + when);
            return;
        }
        if (time <= 0) {
            report(timeLine_,
                   timeSaid_ + (timeHeld_ ? " and" : "") + " leaves no time to play: the frog is squashed " + when);
            return;
        }
        // A home reached at once earns the whole time plus its points; the
        // well-done screen counts them into the score a step a tick.
        const int64_t points = std::min<int64_t>(INT32_MAX, int64_t{time} + HOME_POINTS);
        const uint64_t ticks = static_cast<uint64_t>((points + COUNT_UP_STEP - 1) / COUNT_UP_STEP);
        const uint64_t ms = ticks * DEFAULT_TICK_PERIOD;
        if (ms > LONGEST_COUNT_UP_MS)
            report(timeLine_, timeSaid_ + ": a home reached at once earns " + std::to_string(points) +
                                  " points, which the well-done screen counts into the score at " +
                                  std::to_string(COUNT_UP_STEP) + " a tick, for " + duration(ms) + " at " +
                                  std::to_string(DEFAULT_TICK_PERIOD) + " ms a tick");
        else if (timeHeld_)
            report(timeLine_, timeSaid_ + ", the 32-bit limit");
    }

    // The byte the frog starts on, as the loading tick draws it.
    void checkStart() {
        const GameState& g = *g_;
        if (g.frogX < 0 || g.frogX > LAST_COLUMN) return;   // reported with FROG-X
        const LineRead& row = reads_[1 + g.frogY];
        if (row.length == 0 || (g.frogY > 0 && laneLength(g, g.frogY - 1) <= 0)) return;
        drawLoadingFrame();
        const int n = frogYLine_ ? frogYLine_ : frogXLine_ ? frogXLine_ : row.line;
        const std::string where = "column " + std::to_string(g.frogX) + " of row " + std::to_string(g.frogY);
        switch (cellRole(g_->displayFrame.cells[g.frogY][g.frogX])) {
        case CellRole::WATER: report(n, "the frog starts on water at " + where); break;
        case CellRole::JAWS:
        case CellRole::DEADLY: report(n, "the frog starts on a deadly cell at " + where); break;
        case CellRole::HOME: report(n, "the frog starts inside a home at " + where); break;
        default: break;
        }
    }

    const std::string& bytes_;
    std::unique_ptr<GameState> g_;
    std::vector<Problem> problems_;
    LineRead reads_[POSITIONAL_LINES];
    long endMark_ = -1;
    int freeHomes_ = 0;
    int laneKeyLines_[LANE_COUNT][static_cast<int>(SettingKey::NONE)] = {};
    int homesLine_ = 0, timeLine_ = 0, frogXLine_ = 0, frogYLine_ = 0;
    std::string timeSaid_, homesSaid_;
    bool timeHeld_ = false, homesHeld_ = false;
    bool settingRead_ = false;   // a lane line that is a setting was reported
};

}   // namespace

std::vector<Problem> checkScene(const std::string& bytes) { return Checker(bytes).run(); }

}   // namespace marshdash::scenetool
