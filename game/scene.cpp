#include "game/scene.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "game/arith.h"
#include "game/path.h"

namespace marshdash {
namespace {

constexpr int32_t DEFAULT_FROG_X = 19;
constexpr int32_t DEFAULT_FROG_Y = 4;

// A scene file read with the text-mode rules on every platform: CR LF reads
// as LF, and a byte 0x1A ends the file.
class TextReader {
public:
    explicit TextReader(std::FILE* file) : file_(file) {}

    bool atEnd() const { return ended_; }

    // Reads one line into `buffer` with a limit of `limit` bytes including the
    // terminating zero: at most limit - 1 characters, stopping after an LF.
    // Returns the number of characters taken; the buffer is left untouched
    // when nothing is left to read.
    int readLine(char* buffer, int limit) {
        int count = 0;
        while (count < limit - 1) {
            const int c = next();
            if (c == EOF) break;
            buffer[count++] = static_cast<char>(c);
            if (c == '\n') break;
        }
        if (count > 0) buffer[count] = '\0';
        return count;
    }

private:
    int next() {
        if (ended_) return EOF;
        int c = std::fgetc(file_);
        if (c == 0x1A) c = EOF;
        if (c == '\r') {
            const int following = std::fgetc(file_);
            if (following == '\n') return '\n';
            if (following != EOF) std::ungetc(following, file_);
            return '\r';
        }
        if (c == EOF) ended_ = true;
        return c;
    }

    std::FILE* file_;
    bool ended_ = false;
};

bool isValueBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Blanks, an optional sign, then decimal digits; no digits reads as 0, and
// a number beyond 32 bits is held at the int32 limits.
int32_t parseValue(const char* text) {
    while (isValueBlank(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int64_t magnitude = 0;
    while (*text >= '0' && *text <= '9') {
        if (magnitude <= (int64_t{1} << 32)) magnitude = magnitude * 10 + (*text - '0');
        ++text;
    }
    return clampToInt32(negative ? -magnitude : magnitude);
}

// Key names match whatever the case of their letters A..Z.
bool keyIs(const char* key, size_t length, const char* name) {
    if (std::strlen(name) != length) return false;
    for (size_t i = 0; i < length; ++i) {
        char c = key[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != name[i]) return false;
    }
    return true;
}

void applySetting(GameState& g, int& currentLane, const char* line) {
    const char* colon = std::strchr(line, ':');
    if (colon == nullptr) return;
    const size_t keyLength = static_cast<size_t>(colon - line);
    const int32_t value = parseValue(colon + 1);
    Lane& lane = g.lanes[currentLane];

    if (keyIs(line, keyLength, "LINE")) {
        if (value >= 1 && value <= LANE_COUNT) currentLane = value - 1;
    } else if (keyIs(line, keyLength, "HOMES")) {
        g.homesNeeded = value > MAX_HOMES ? MAX_HOMES : value;
    } else if (keyIs(line, keyLength, "TIME")) {
        g.timeLimit = value;
    } else if (keyIs(line, keyLength, "FROG-X")) {
        g.frogX = value;
    } else if (keyIs(line, keyLength, "FROG-Y")) {
        g.frogY = value < 0 ? 0 : value > FRAME_ROWS - 1 ? FRAME_ROWS - 1 : value;
    } else if (keyIs(line, keyLength, "SPEED")) {
        lane.speed = value;
    } else if (keyIs(line, keyLength, "CROC-EAT")) {
        lane.crocEatPeriod = value;
    } else if (keyIs(line, keyLength, "CROC-DIVE")) {
        lane.diveLength = value;
    } else if (keyIs(line, keyLength, "CROC-ABOVE")) {
        lane.divePeriod = value;
    } else if (keyIs(line, keyLength, "FLY-APPEAR")) {
        lane.flyPeriod = value;
    } else if (keyIs(line, keyLength, "FLY-BONUS")) {
        g.flyBonus = value < 0 ? 0 : value;
    }
}

// The phase offset of the fly cycles: a wrapping sum of clock and calendar readings.
int32_t computeFlySeed(Host& host) {
    uint32_t seed = host.calendarSeconds();
    seed += host.lastMessageCursorPos();
    seed += host.tickCount();
    const LocalTime local = host.localTime();
    seed += static_cast<uint32_t>(local.dayOfMonth) * static_cast<uint32_t>(local.second);
    seed += static_cast<uint32_t>(local.millisecond);
    return static_cast<int32_t>(seed);
}

}  // namespace

void loadScene(GameState& g, Host& host) {
    resetScene(g);
    g.frogX = DEFAULT_FROG_X;
    g.frogY = DEFAULT_FROG_Y;

    // A path that does not fit counts as missing.
    char name[32];
    std::snprintf(name, sizeof name, "scene%ld.txt", static_cast<long>(g.stage));
    char path[PATH_SIZE];
    const bool fits = programDirPath(g.programDir, name, path);
    // Only a regular file is a scene: a directory or device would load empty,
    // and a pipe or endless device would hold the game in the open or the read.
    std::error_code statusError;
    const bool regular = fits && std::filesystem::is_regular_file(std::filesystem::status(path, statusError));
    std::FILE* file = regular ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) {
        g.gameMode = ALL_DONE;
        return;
    }

    TextReader reader(file);
    reader.readLine(g.sceneTitle, TITLE_LIMIT);
    reader.readLine(g.homeRowText, HOME_ROW_LIMIT);
    for (char* text : g.laneText) {
        std::memset(text, 0, LANE_TEXT_SIZE);
        reader.readLine(text, LANE_LIMIT);
    }

    int currentLane = 0;
    while (!reader.atEnd()) {
        char line[SETTING_LIMIT + 1] = {};
        reader.readLine(line, SETTING_LIMIT);
        applySetting(g, currentLane, line);
    }
    std::fclose(file);

    g.sceneLoaded = 1;
    g.frogState = FROG_ALIVE;
    g.flySeed = computeFlySeed(host);
    const uint32_t loadedAt = host.tickCount();
    g.stateTick = loadedAt;
    g.sceneStartTick = loadedAt;
}

}  // namespace marshdash
