#pragma once
// The scene file format: lines read by the text-mode rules with their read
// limits, six positional lines, then one key-colon-number setting a line.
// The game's loader and the level tool both read scenes through here.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "state.h"

namespace marshdash {

// Read limits of the file's lines, the terminating zero included: a longer
// line is cut and its rest is read as the next line.
constexpr int TITLE_LIMIT = 99;
constexpr int HOME_ROW_LIMIT = 119;
constexpr int LANE_LIMIT = 1023;
constexpr int SETTING_LIMIT = 199;

constexpr int POSITIONAL_LINES = 6;   // title, home row, four lanes

// Where the frog starts unless FROG-X or FROG-Y say otherwise.
constexpr int32_t DEFAULT_FROG_X = 19;
constexpr int32_t DEFAULT_FROG_Y = 4;

constexpr int END_OF_FILE_BYTE = 0x1A;   // text mode reads nothing after it

// The raw bytes of a scene file, one at a time.
class SceneSource {
public:
    virtual ~SceneSource() = default;
    virtual int get() = 0;   // the next byte 0..255, or -1 at the end
};

// A scene held in memory.
class MemorySource : public SceneSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    int get() override { return pos_ < bytes_.size() ? static_cast<uint8_t>(bytes_[pos_++]) : -1; }

private:
    std::string_view bytes_;
    size_t pos_ = 0;
};

// How one read of a line went.
struct LineRead {
    int line = 0;   // 1-based line of the file on which the read began
    int length = 0;   // characters taken, the line end included; 0 at the end of the file
    bool hasLineEnd = false;   // ended with its LF
    bool cut = false;   // stopped by the read limit with more of the file to come
};

// Reads a scene with the text-mode rules on every platform: CR LF reads as
// LF, and a byte 0x1A ends the file.
class SceneReader {
public:
    explicit SceneReader(SceneSource& source) : source_(source) {}

    // True once a read has met the end of the file.
    bool atEnd() const { return ended_; }

    // Reads one line into `buffer` with a limit of `limit` bytes including the
    // terminating zero: at most limit - 1 characters, stopping after an LF.
    // The buffer is left untouched when nothing is left to read.
    LineRead readLine(char* buffer, int limit);

    // Offset in the raw bytes of the 0x1A that ended the file; -1 if none did.
    long endMarkOffset() const { return endMarkOffset_; }

private:
    int rawByte();
    int translated();
    int next();
    int peek();

    static constexpr int NOTHING = -2;
    SceneSource& source_;
    int pendingRaw_ = NOTHING;   // a byte read after a CR that was not an LF
    int pendingChar_ = NOTHING;   // a character looked at but not yet taken
    bool sourceEnded_ = false;
    bool ended_ = false;
    int line_ = 1;
    long rawOffset_ = 0;
    long endMarkOffset_ = -1;
};

// The setting keys, in the order the loader compares them.
enum class SettingKey {
    LINE,
    HOMES,
    TIME,
    FROG_X,
    FROG_Y,
    SPEED,
    CROC_EAT,
    CROC_DIVE,
    CROC_ABOVE,
    FLY_APPEAR,
    FLY_BONUS,
    NONE
};

// The key's name as scene files write it, in capitals; "" for NONE.
const char* settingKeyName(SettingKey);
// Whether the key sets a field of the current lane.
bool isLaneKey(SettingKey);
// The key whose name the text matches, whatever the case of its letters
// A..Z; nothing is trimmed. NONE when no name matches.
SettingKey settingKeyOf(const char* text, size_t length);

// The characters skipped before a value: blank, tab, LF, VT, FF and CR.
bool isValueBlank(char c);

struct SettingValue {
    int32_t number = 0;   // held at the int32 limits
    bool hasDigits = false;   // no digits reads as 0
    bool outOfRange = false;   // the digits stand for a number beyond 32 bits
    size_t begin = 0;   // the sign and digits as written, within the text
    size_t end = 0;
};

// Blanks, an optional sign, then decimal digits; the first other character ends the number.
SettingValue parseSettingValue(const char* text);

struct Setting {
    bool hasColon = false;
    size_t keyLength = 0;   // the key is the text before the first colon
    SettingKey key = SettingKey::NONE;
    SettingValue value;   // read after the colon; begin and end count from the line's start
};

// A setting line as held in its zero-terminated buffer.
Setting parseSetting(const char* line);

// The field a key sets: of lane `lane` for the lane keys. Null for LINE and NONE.
int32_t* settingField(GameState&, int lane, SettingKey);
const int32_t* settingField(const GameState&, int lane, SettingKey);

// Stores a setting as the loader does. LINE makes lane n - 1 current and
// ignores a value outside 1..4; HOMES is held at 8, FROG-Y within 0..4, and
// a negative FLY-BONUS counts as 0; every other number is stored as it is.
void applySetting(GameState&, int& currentLane, const Setting&);

// Sees each line as the scene is read; by default it ignores them.
class SceneObserver {
public:
    virtual ~SceneObserver() = default;
    // Positional line `index` (0 title, 1 home row, 2..5 the lanes) and the
    // text the scene block now holds for it.
    virtual void positional(int /*index*/, const LineRead&, const char* /*stored*/) {}
    // A setting line, its bytes as read (zero bytes included), once the game
    // has applied it; `laneBefore` was the current lane when it was read.
    virtual void setting(const LineRead&, const char* /*line*/, const Setting&, const GameState&, int /*laneBefore*/) {}
};

// The scene block's defaults before a scene is read: everything empty or 0,
// the frog at its default start.
void clearSceneForLoad(GameState&);

// Reads the six positional lines and every setting into the scene block;
// does not clear it first.
void readScene(SceneReader&, GameState&, SceneObserver* observer = nullptr);

}   // namespace marshdash
