// The scene reader's account of each line, which the level tool reports from.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/scene_file.h"

namespace marshdash::test {
namespace {

// The text is taken from the buffer as a C string, so it stops at the first zero byte; the length
// check in the first test holds because its input has none.
struct Read {
    std::string text;
    LineRead read;
};

// The limit counts the terminating zero and must not exceed the 64-byte buffer. The mark's offset
// is asked for after the loop, once the reader has reached the end.
std::vector<Read> readAll(const std::string& bytes, int limit, long* endMark = nullptr) {
    MemorySource source(bytes);
    SceneReader reader(source);
    std::vector<Read> reads;
    while (!reader.atEnd()) {
        char buffer[64] = {};
        const LineRead read = reader.readLine(buffer, limit);
        reads.push_back({buffer, read});
    }
    if (endMark != nullptr) *endMark = reader.endMarkOffset();
    return reads;
}

TEST(SceneReader, ReportsWhereEachLineBeganAndHowItEnded) {
    // Limit 6: five characters a read. CR LF is one line end; a lone CR is a character.
    const std::vector<Read> reads = readAll("ab\r\ncdefgh\ni\rj\nklmno\nxyz", 6);
    struct Expected {
        const char* text;
        int line;
        bool lineEnd, cut;
    };
    const Expected expected[] = {
        {"ab\n", 1, true, false},  {"cdefg", 2, false, true}, {"h\n", 2, true, false},  {"i\rj\n", 3, true, false},
        {"klmno", 4, false, true}, {"\n", 4, true, false},    {"xyz", 5, false, false},
    };
    // This stops the test on a wrong count, because the loop below indexes the expected table by
    // the number of reads.
    ASSERT_EQ(reads.size(), std::size(expected));
    for (size_t i = 0; i < reads.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reads[i].text, expected[i].text);
        // The length counts the line end as stored, so "ab\r\n" gives 3, not 4.
        EXPECT_EQ(reads[i].read.length, static_cast<int>(reads[i].text.size()));
        EXPECT_EQ(reads[i].read.line, expected[i].line);
        EXPECT_EQ(reads[i].read.hasLineEnd, expected[i].lineEnd);
        EXPECT_EQ(reads[i].read.cut, expected[i].cut);
    }
}

// Five characters fill the read just as "cdefg" does above, but no byte follows them, so nothing
// was split off.
TEST(SceneReader, AFullReadAtTheEndOfTheFileIsNotCut) {
    const std::vector<Read> reads = readAll("abcde", 6);
    ASSERT_FALSE(reads.empty());
    EXPECT_FALSE(reads[0].read.cut);
}

TEST(SceneReader, TheEndMarkEndsTheFileAndIsLocated) {
    struct Case {
        std::string bytes;
        long mark;
        std::string last;
    };
    // The literals are split after \x1A because a hex escape takes in every hex digit that
    // follows, and c and d are hex digits.
    const Case cases[] = {
        {"ab\n\x1A"
         "cd\n",
         3, "ab\n"},
        {"ab\r\x1A"
         "cd",
         3, "ab\r"},   // after a CR the mark still ends the file
        {"ab\n", -1, "ab\n"},
        {"\x1A", 0, ""},
    };
    for (const Case& c : cases) {
        // Neither a real offset nor the -1 for no mark, so a value that was not written would
        // show.
        long mark = -2;
        const std::vector<Read> reads = readAll(c.bytes, 64, &mark);
        EXPECT_EQ(mark, c.mark);
        // Joining the texts leaves open whether a file holding just the mark gives one empty read
        // or none.
        std::string all;
        for (const Read& r : reads) all += r.text;
        EXPECT_EQ(all, c.last);
    }
}

TEST(SettingLine, KeyValueAndWhereTheNumberIsWritten) {
    struct Case {
        const char* line;
        bool colon;
        SettingKey key;
        int32_t number;
        bool digits, outOfRange;
        const char* written;
    };
    // An unknown name does not stop the number from being parsed: the blank in "TIME : 5" belongs
    // to the name, so the key is NONE but the number is 5.
    const Case cases[] = {
        {"TIME: 45\n", true, SettingKey::TIME, 45, true, false, "45"},
        {"fly-bonus:\t-7 points\n", true, SettingKey::FLY_BONUS, -7, true, false, "-7"},
        {"Croc-Dive:+0012\n", true, SettingKey::CROC_DIVE, 12, true, false, "+0012"},
        {"SPEED: 99999999999\n", true, SettingKey::SPEED, INT32_MAX, true, true, "99999999999"},
        {"SPEED: -2147483649\n", true, SettingKey::SPEED, INT32_MIN, true, true, "-2147483649"},
        {"SPEED: -2147483648\n", true, SettingKey::SPEED, INT32_MIN, true, false, "-2147483648"},
        {"TIME : 5\n", true, SettingKey::NONE, 5, true, false, "5"},
        {"LINE: fast\n", true, SettingKey::LINE, 0, false, false, ""},
        {"HOMES 3\n", false, SettingKey::NONE, 0, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Setting s = parseSetting(c.line);
        EXPECT_EQ(s.hasColon, c.colon);
        EXPECT_EQ(s.key, c.key);
        EXPECT_EQ(s.value.number, c.number);
        EXPECT_EQ(s.value.hasDigits, c.digits);
        EXPECT_EQ(s.value.outOfRange, c.outOfRange);
        if (c.digits) {
            // Begin and end are offsets into the whole line and the sign is included: in
            // "fly-bonus:\t-7 points" they are 11 and 13.
            EXPECT_EQ(std::string(c.line + s.value.begin, s.value.end - s.value.begin), c.written);
        }
    }
    EXPECT_STREQ(settingKeyName(SettingKey::CROC_ABOVE), "CROC-ABOVE");
    EXPECT_TRUE(isLaneKey(SettingKey::FLY_APPEAR));
    EXPECT_FALSE(isLaneKey(SettingKey::FLY_BONUS));
}

}   // namespace
}   // namespace marshdash::test
