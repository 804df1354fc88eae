#include "tools/scene/check.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "game/state.h"
#include "tools/scene/scene_lines.h"

namespace marshdash::scenetool {
namespace {

constexpr int HOME_ROW_CELLS = VISIBLE_COLUMNS;
constexpr int DEFAULT_FROG_X = 19;
constexpr int DEFAULT_FROG_Y = 4;

const char* const KEYS[] = {"LINE", "HOMES", "TIME", "FROG-X", "FROG-Y", "SPEED",
                            "CROC-EAT", "CROC-DIVE", "CROC-ABOVE", "FLY-APPEAR", "FLY-BONUS"};

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool isValueBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

struct Value {
    int64_t number = 0;
    bool hasDigits = false;
    bool tooLarge = false;
};

// The number after the colon, read the way the game reads it.
Value parseValue(const std::string& text) {
    Value v;
    size_t i = 0;
    while (i < text.size() && isValueBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t magnitude = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        v.hasDigits = true;
        if (magnitude <= (int64_t{1} << 32)) magnitude = magnitude * 10 + (text[i] - '0');
        ++i;
    }
    v.number = negative ? -magnitude : magnitude;
    v.tooLarge = v.number > INT32_MAX || v.number < INT32_MIN;
    return v;
}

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

enum class Role { WATER, SAFE, JAWS, HOME, FLY, DEADLY };

Role roleOf(uint8_t b) {
    if (b == cell::BLANK) return Role::WATER;
    if ((b >= 0x30 && b <= 0x39) || (b >= cell::HEAD_RIGHT && b <= cell::SHADE_DARK)) return Role::SAFE;
    if (b == cell::JAW_OPEN_LEFT || b == cell::JAW_CLOSED || b == cell::JAW_OPEN_RIGHT) return Role::JAWS;
    if (b == cell::HOME) return Role::HOME;
    if (b == cell::FLY_A || b == cell::FLY_B) return Role::FLY;
    return Role::DEADLY;
}

class Checker {
public:
    explicit Checker(const std::string& bytes) : scene_(splitScene(bytes)) {}

    std::vector<Problem> run() {
        if (scene_.lines.empty()) {
            report(0, "the file is empty: it needs a title, a home row and four lane lines");
            return problems_;
        }
        checkCuts();
        checkHomeRow();
        for (int lane = 0; lane < LANE_COUNT; ++lane) checkLane(lane);
        for (size_t i = POSITIONAL_LINES; i < scene_.lines.size(); ++i) checkSetting(scene_.lines[i]);
        checkHomes();
        checkStart();
        std::stable_sort(problems_.begin(), problems_.end(),
                         [](const Problem& a, const Problem& b) { return a.line < b.line; });
        return problems_;
    }

private:
    void report(int line, std::string message) { problems_.push_back({line, std::move(message)}); }

    const SceneLine* positional(int index) const {
        return index < static_cast<int>(scene_.lines.size()) ? &scene_.lines[index] : nullptr;
    }

    // The line of the file right after the last one read.
    int lastLineNumber() const {
        const SceneLine& last = scene_.lines.back();
        return last.hasLineEnd ? last.physicalLine + 1 : last.physicalLine;
    }

    void checkCuts() {
        for (size_t i = 0; i < scene_.lines.size(); ++i) {
            const SceneLine& line = scene_.lines[i];
            if (line.text.find('\0') != std::string::npos)
                report(line.physicalLine, "a zero byte ends this line early: the game ignores the rest of it");
            if (!line.cut) continue;
            const char* what = i == 0 ? "title" : i == 1 ? "home row" : i < POSITIONAL_LINES ? "lane line" : "setting line";
            report(line.physicalLine, std::string(what) + " longer than " + std::to_string(line.limit - 2) +
                                          " characters: the game cuts it there and reads the rest as the next "
                                          "line, so every following line moves down by one");
        }
    }

    void checkHomeRow() {
        const SceneLine* line = positional(1);
        if (line == nullptr) {
            report(lastLineNumber(), "the home row (line 2) is missing");
            return;
        }
        std::string text = storedText(*line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        if (static_cast<int>(text.size()) < HOME_ROW_CELLS)
            report(line->physicalLine, "home row has " + std::to_string(text.size()) + " cells; it needs " +
                                           std::to_string(HOME_ROW_CELLS));
        freeHomes_ = 0;
        for (size_t c = 0; c < text.size() && c < static_cast<size_t>(HOME_ROW_CELLS); ++c)
            if (static_cast<uint8_t>(text[c]) == cell::HOME) ++freeHomes_;
        if (freeHomes_ == 0) report(line->physicalLine, "home row has no free home (^) in its first 20 cells");
    }

    void checkLane(int lane) {
        const SceneLine* line = positional(2 + lane);
        const std::string name = "lane " + std::to_string(lane + 1) + " (row " + std::to_string(lane + 1) + ")";
        if (line == nullptr) {
            report(lastLineNumber(), name + " is missing: the file ends before line " + std::to_string(3 + lane));
            return;
        }
        const std::string text = storedText(*line);
        if (!line->hasLineEnd && !line->cut && text.size() == line->text.size())
            report(line->physicalLine, name + " has no line end: the game drops its last cell");
        if (text.size() <= 1) report(line->physicalLine, name + " has no cell");
    }

    void checkSetting(const SceneLine& line) {
        const std::string text = storedText(line);
        const size_t colon = text.find(':');
        if (colon == std::string::npos) {
            std::string rest = text;
            while (!rest.empty() && isValueBlank(rest.back())) rest.pop_back();
            if (!rest.empty())
                report(line.physicalLine, "setting line without a colon is ignored: \"" + shown(rest) + "\"");
            return;
        }
        const std::string key = text.substr(0, colon);
        const std::string upperKey = upper(key);
        if (!key.empty() && (isValueBlank(key.front()) || isValueBlank(key.back()))) {
            report(line.physicalLine, "blank around the key \"" + shown(key) +
                                          "\" before its colon: the line matches no key and is ignored");
            return;
        }
        if (std::find(std::begin(KEYS), std::end(KEYS), upperKey) == std::end(KEYS)) {
            report(line.physicalLine, "unknown key \"" + shown(key) + "\" is ignored");
            return;
        }
        const Value v = parseValue(text.substr(colon + 1));
        const int n = line.physicalLine;
        if (!v.hasDigits) report(n, upperKey + " has no number: it reads as 0");
        if (v.tooLarge) {
            report(n, upperKey + " is outside the 32-bit range");
            return;
        }
        if (upperKey == "LINE") {
            if (v.number < 1 || v.number > LANE_COUNT) report(n, "LINE " + std::to_string(v.number) + " is outside 1..4");
        } else if (upperKey == "FROG-X") {
            frogX_ = v.number;
            frogXLine_ = n;
            if (v.number < 0 || v.number >= VISIBLE_COLUMNS)
                report(n, "FROG-X " + std::to_string(v.number) + " is outside 0..19");
        } else if (upperKey == "FROG-Y") {
            frogY_ = v.number;
            frogYLine_ = n;
            if (v.number < 0 || v.number >= FRAME_ROWS)
                report(n, "FROG-Y " + std::to_string(v.number) + " is outside 0..4");
        } else if (upperKey == "HOMES") {
            homes_ = v.number;
            homesLine_ = n;
            if (v.number > MAX_HOMES) report(n, "HOMES " + std::to_string(v.number) + " is above 8");
        } else if (upperKey == "FLY-BONUS") {
            if (v.number < 0) report(n, "FLY-BONUS " + std::to_string(v.number) + " is negative");
        } else if (upperKey == "TIME") {
            time_ = v.number;
            timeLine_ = n;
        }
    }

    void checkHomes() {
        if (homes_ && *homes_ <= MAX_HOMES && *homes_ > freeHomes_ && positional(1) != nullptr)
            report(homesLine_, "HOMES " + std::to_string(*homes_) + " is above the " + std::to_string(freeHomes_) +
                                   " free homes of the home row");
        if (!time_)
            report(0, "no TIME setting: a time limit of 0 squashes the frog at once");
        else if (*time_ <= 0)
            report(timeLine_, "TIME of " + std::to_string(*time_) + " leaves no time to play");
    }

    // The byte the frog starts on, as the loading tick draws it.
    void checkStart() {
        if (frogX_ < 0 || frogX_ >= VISIBLE_COLUMNS || frogY_ < 0 || frogY_ >= FRAME_ROWS) return;
        const SceneLine* line = positional(static_cast<int>(frogY_) + 1);
        if (line == nullptr) return;
        std::string text = storedText(*line);
        uint8_t b;
        if (frogY_ == 0) {
            b = frogX_ < static_cast<int64_t>(text.size()) ? static_cast<uint8_t>(text[frogX_]) : 0;
        } else {
            const int64_t length = static_cast<int64_t>(text.size()) - 1;
            if (length <= 0) return;   // reported as a lane without cells
            b = static_cast<uint8_t>(text[frogX_ % length]);
        }
        const int n = frogYLine_ ? frogYLine_ : frogXLine_ ? frogXLine_ : line->physicalLine;
        const std::string where = "column " + std::to_string(frogX_) + " of row " + std::to_string(frogY_);
        switch (roleOf(b)) {
        case Role::WATER: report(n, "the frog starts on water at " + where); break;
        case Role::JAWS:
        case Role::DEADLY: report(n, "the frog starts on a deadly cell at " + where); break;
        case Role::HOME: report(n, "the frog starts inside a home at " + where); break;
        default: break;
        }
    }

    SceneLines scene_;
    std::vector<Problem> problems_;
    int freeHomes_ = 0;
    std::optional<int64_t> homes_;
    std::optional<int64_t> time_;
    int homesLine_ = 0, timeLine_ = 0, frogXLine_ = 0, frogYLine_ = 0;
    int64_t frogX_ = DEFAULT_FROG_X;
    int64_t frogY_ = DEFAULT_FROG_Y;
};

}  // namespace

std::vector<Problem> checkScene(const std::string& bytes) { return Checker(bytes).run(); }

}  // namespace marshdash::scenetool
