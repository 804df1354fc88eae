#include "app/sign_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "app/settings.h"
#include "tests/support/temp_dir.h"

using namespace marshdash;
using namespace marshdash::test;

namespace {

// What a load wrote on its error stream.
class ErrorLines {
public:
    ErrorLines() : file_(open_memstream(&buffer_, &size_)) {}
    ~ErrorLines() {
        std::fclose(file_);
        std::free(buffer_);
    }
    ErrorLines(const ErrorLines&) = delete;
    ErrorLines& operator=(const ErrorLines&) = delete;
    std::FILE* file() { return file_; }
    std::string text() {
        std::fflush(file_);
        return std::string(buffer_, size_);
    }

private:
    char* buffer_ = nullptr;
    size_t size_ = 0;
    std::FILE* file_;
};

AppSettings firstSign(const char* host, int32_t port) {
    AppSettings settings{};
    std::snprintf(settings.ipAddress, sizeof settings.ipAddress, "%s", host);
    settings.ipPort = port;
    settings.updateSpeed = 300;
    return settings;
}

std::vector<std::string> described(const std::vector<SignConfig>& signs) {
    std::vector<std::string> lines;
    for (const SignConfig& sign : signs) lines.push_back(describeSign(sign));
    return lines;
}

class SignSettingsTest : public ::testing::Test {
protected:
    TempDir dir_;
    std::string ini_ = dir_.file("Settings.ini");
    ErrorLines err_;

    SignSettings load(const std::string& text) {
        writeFile(ini_, text);
        return loadSignSettings(firstSign("10.0.0.7", 2001), ini_, err_.file());
    }
};

TEST_F(SignSettingsTest, SectionsGiveSignsInOrderWithTheirDefaults) {
    const SignSettings signs = load(
        "[Settings]\nIPAddress=10.0.0.7\n"
        "[Sign4]\nKind=matrix\nIPAddress=10.0.0.9\nColour=00ff80\nGlyph=8X9\nX=3\nY=4\nLayer=1\n"
        "[Sign2]\nKind=TCP\nIPAddress=sign.local\n"
        "[Sign3]\nKind=serial\nDevice=/dev/serial/by-id/usb-x-port0\nBaud=115200\nFormat=7e2\nFlow=RtsCts\n"
        "[Sign5]\nkind = serial\ndevice = \"/dev/ttyUSB0\"\n"
        "[Sign6]\nKind=matrix\nIPAddress=10.0.0.10\n"
        "[Sign9]\nKind=tcp\nIPAddress=10.0.0.99\n");
    EXPECT_EQ(err_.text(), "marshdash: " + ini_ + ": [Sign9] ignored: the signs' sections are [Sign2] to [Sign8]\n");
    EXPECT_EQ(signs.use, SignUse::ALL);
    EXPECT_EQ(described(signs.active()), (std::vector<std::string>{
                                             "tcp 10.0.0.7:2001",
                                             "tcp sign.local:2001",
                                             "serial /dev/serial/by-id/usb-x-port0 115200 7E2 rtscts",
                                             "matrix 10.0.0.9:1337",
                                             "serial /dev/ttyUSB0 9600 8N1 none",
                                             "matrix 10.0.0.10:1337",
                                         }));
    const MatrixPlacement& placed = signs.more[2].matrix;
    EXPECT_EQ(placed.colour, 0x00FF80u);
    EXPECT_EQ(placed.glyphHeight, 9);
    EXPECT_EQ(placed.x, 3);
    EXPECT_EQ(placed.y, 4);
    EXPECT_EQ(placed.layer, 1);
    const MatrixPlacement& plain = signs.more[4].matrix;
    EXPECT_EQ(plain.colour, DEFAULT_MATRIX_COLOUR);
    EXPECT_EQ(plain.glyphHeight, 16);
    EXPECT_EQ(plain.x + plain.y + plain.layer, 0);
}

TEST_F(SignSettingsTest, SectionWithAMissingOrBadKeyIsSkippedWithOneLine) {
    const struct {
        const char* section;
        const char* says;   // after "[Sign2] skipped: "
    } cases[] = {
        {"IPAddress=10.0.0.8\n", "missing key Kind"},
        {"Kind=telnet\nIPAddress=10.0.0.8\n", "bad key Kind=telnet (tcp, serial or matrix)"},
        {"Kind=tcp\n", "missing key IPAddress"},
        {"Kind=tcp\nIPAddress=10.0.0.8\nIPPort=65536\n", "bad key IPPort=65536 (a number from 1 to 65535)"},
        {"Kind=tcp\nIPAddress=10.0.0.8\nIPPort=2001 ; sign\n", "bad key IPPort=2001 ; sign (a number from 1 to 65535)"},
        {"Kind=matrix\nIPAddress=10.0.0.8:1337\n",
         "bad key IPAddress=10.0.0.8:1337 (a dotted IPv4 address or a host name)"},
        {"Kind=serial\n", "missing key Device"},
        {"Kind=serial\nDevice=/dev/ttyS0\nBaud=9601\n",
         "bad key Baud=9601 (one of 50, 75, 110, 134, 150, 200, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200, 38400, "
         "57600, 115200, 230400, 460800, 500000, 576000, 921600, 1000000, 1152000, 1500000, 2000000, 2500000, 3000000, "
         "3500000, 4000000)"},
        {"Kind=serial\nDevice=/dev/ttyS0\nFormat=9N1\n",
         "bad key Format=9N1 (data bits 5 to 8, parity N, E or O, stop bits 1 or 2, such as 8N1)"},
        {"Kind=serial\nDevice=/dev/ttyS0\nFlow=hardware\n", "bad key Flow=hardware (none, rtscts or xonxoff)"},
        {"Kind=matrix\nIPAddress=10.0.0.9\nColour=#FFA000\n",
         "bad key Colour=#FFA000 (six hex digits RRGGBB, such as FFA000)"},
        {"Kind=matrix\nIPAddress=10.0.0.9\nGlyph=8x8\n", "bad key Glyph=8x8 (one of 8x16, 8x9)"},
        {"Kind=matrix\nIPAddress=10.0.0.9\nLayer=16\n", "bad key Layer=16 (a number from 0 to 15)"},
    };
    for (const auto& c : cases) {
        ErrorLines err;
        writeFile(ini_, std::string("[Sign2]\n") + c.section + "[Sign3]\nKind=tcp\nIPAddress=10.0.0.3\n");
        const SignSettings signs = loadSignSettings(firstSign("10.0.0.7", 2001), ini_, err.file());
        EXPECT_EQ(err.text(), "marshdash: " + ini_ + " [Sign2] skipped: " + c.says + "\n") << c.section;
        EXPECT_EQ(described(signs.active()), (std::vector<std::string>{"tcp 10.0.0.7:2001", "tcp 10.0.0.3:2001"}))
            << c.section;
    }
}

TEST_F(SignSettingsTest, SignsKeyLeavesOutTheFirstSignOrAll) {
    const std::string sections = "[Sign2]\nKind=tcp\nIPAddress=10.0.0.8\n";
    EXPECT_EQ(described(load("[Settings]\nSigns=sections\n" + sections).active()),
              std::vector<std::string>{"tcp 10.0.0.8:2001"});
    EXPECT_TRUE(load("[Settings]\nSigns=None\n" + sections).active().empty());
    EXPECT_EQ(err_.text(), "");
    EXPECT_EQ(load("[Settings]\nSigns=some\n").active().size(), 1u);
    EXPECT_EQ(err_.text(),
              "marshdash: " + ini_ + " [Settings]: bad key Signs=some (all, sections or none); every sign used\n");
}

TEST_F(SignSettingsTest, SingleSignFileIsKeptByteForByteThroughEveryChangeAndBack) {
    const std::string old =
        "; my sign\r\n[Settings]\r\nIPAddress = 10.0.0.7 \r\nIPPort=2001\r\nUpdateSpeed=200\r\n"
        "\r\n[GameInfo]\r\nHighScore=500\r\n";
    const SignSettings before = load(old);
    ASSERT_TRUE(saveSignSettings(ini_, before, before));
    EXPECT_EQ(readFile(ini_), old);

    SignSettings more = before;
    SignConfig serial = defaultSign(SignKind::SERIAL);
    serial.device = "/dev/ttyUSB0";
    more.more.push_back(serial);
    ASSERT_TRUE(saveSignSettings(ini_, before, more));
    EXPECT_EQ(readFile(ini_),
              old + "[Sign2]\r\nKind=serial\r\nDevice=/dev/ttyUSB0\r\nBaud=9600\r\nFormat=8N1\r\nFlow=none\r\n");
    SignSettings windowOnly = more;
    windowOnly.use = SignUse::NONE;
    ASSERT_TRUE(saveSignSettings(ini_, more, windowOnly));
    EXPECT_TRUE(loadSignSettings(firstSign("10.0.0.7", 2001), ini_, nullptr).active().empty());

    ASSERT_TRUE(saveSignSettings(ini_, windowOnly, before));
    EXPECT_EQ(readFile(ini_), old);
}

TEST_F(SignSettingsTest, SavedSignsReadBackTheSameAndRenumberInOrder) {
    const SignSettings before = load(
        "[Settings]\nIPPort=2001\n[Sign2]\nKind=tcp\nIPAddress=a\n[Sign3]\nKind=tcp\nIPAddress=b\n"
        "[Sign5]\nKind=tcp\nIPAddress=c\n[Sign6]\nKind=tcp\n[Other]\nx=y\n");
    SignSettings now = before;
    now.use = SignUse::SECTIONS;
    now.first.host = "10.0.0.70";
    now.first.port = 2002;
    now.more.erase(now.more.begin());   // b and c left
    SignConfig matrix = defaultSign(SignKind::MATRIX);
    matrix.host = "10.0.0.9";
    matrix.matrix = {0x123456, 9, 64, 32, 2};
    now.more.push_back(matrix);
    ASSERT_TRUE(saveSignSettings(ini_, before, now));
    EXPECT_EQ(readFile(ini_),
              "[Settings]\nIPPort=2002\nSigns=sections\nIPAddress=10.0.0.70\n"
              "[Sign2]\nKind=tcp\nIPAddress=b\nIPPort=2001\n"
              "[Sign3]\nKind=tcp\nIPAddress=c\nIPPort=2001\n"
              "[Other]\nx=y\n"
              "[Sign4]\nKind=matrix\nIPAddress=10.0.0.9\nIPPort=1337\nColour=123456\nGlyph=8x9\nX=64\nY=32\nLayer=2\n");
    const SignSettings again = loadSignSettings(firstSign("10.0.0.70", 2002), ini_, nullptr);
    EXPECT_EQ(again.use, SignUse::SECTIONS);
    ASSERT_EQ(again.more.size(), 3u);
    for (size_t i = 0; i < again.more.size(); ++i)
        EXPECT_EQ(signSectionKeys(again.more[i]), signSectionKeys(now.more[i]));
}

// The signs as the game reads them: the first from [Settings] too.
SignSettings reread(const std::string& ini) {
    GameState game{};
    FileLocations files;
    files.settingsPath = ini;
    return loadSignSettings(loadSettings(game, files), ini, nullptr);
}

void expectSameSigns(const SignSettings& a, const SignSettings& b, const std::string& label) {
    EXPECT_EQ(a.use, b.use) << label;
    EXPECT_EQ(signSectionKeys(a.first), signSectionKeys(b.first)) << label;
    ASSERT_EQ(a.more.size(), b.more.size()) << label;
    for (size_t i = 0; i < a.more.size(); ++i)
        EXPECT_EQ(signSectionKeys(a.more[i]), signSectionKeys(b.more[i])) << label;
}

// Whatever the dialog accepts reads back as it was saved: hosts and devices
// in quotes or with quote marks, the first sign's host too.
TEST_F(SignSettingsTest, AcceptedValuesReadBackAsSaved) {
    for (const char* text : {"'sign'", "\"sign\"", "''", "'a'b'", "\"", "x'"}) {
        const SignSettings before = reread(ini_);
        SignSettings now = before;
        now.first.host = text;
        SignConfig tcp = defaultSign(SignKind::TCP);
        ASSERT_TRUE(setSignValue(tcp, "IPAddress", text)) << text;
        SignConfig serial = defaultSign(SignKind::SERIAL);
        ASSERT_TRUE(setSignValue(serial, "Device", std::string("/dev/") + text)) << text;
        now.more = {tcp, serial};
        ASSERT_TRUE(saveSignSettings(ini_, before, now)) << text;
        expectSameSigns(reread(ini_), now, text);
    }
}

// A section or the Signs key given twice: the first copy is the one read and
// the one a save changes, so a save never brings the hidden copy into
// effect; the load says so in one line.
TEST_F(SignSettingsTest, RepeatedSectionsAndKeysReadAndSaveTheFirstCopyAndAreSaidOnce) {
    const SignSettings signs = load(
        "[Settings]\nIPAddress=10.0.0.7\nSigns=all\nSigns=none\n"
        "[Sign2]\nKind=tcp\nIPAddress=10.0.0.2\n[Sign3]\nKind=tcp\nIPAddress=10.0.0.3\n"
        "[sign3]\nKind=tcp\nIPAddress=10.0.0.33\n[Sign3]\nKind=serial\n[Sign1]\n[Sign12]\n[Sign12]\n");
    EXPECT_EQ(err_.text(), "marshdash: " + ini_ +
                               ": [sign3], Signs in [Settings] given more than once; the first is used, and a save "
                               "changes that one\n"
                               "marshdash: " +
                               ini_ + ": [Sign1], [Sign12] ignored: the signs' sections are [Sign2] to [Sign8]\n");
    EXPECT_EQ(signs.use, SignUse::ALL);
    EXPECT_EQ(described(signs.more), (std::vector<std::string>{"tcp 10.0.0.2:2001", "tcp 10.0.0.3:2001"}));

    // Every sign, then the sections only, then every sign again.
    SignSettings sectionsOnly = signs;
    sectionsOnly.use = SignUse::SECTIONS;
    ASSERT_TRUE(saveSignSettings(ini_, signs, sectionsOnly));
    EXPECT_EQ(reread(ini_).use, SignUse::SECTIONS);
    ASSERT_TRUE(saveSignSettings(ini_, sectionsOnly, signs));
    EXPECT_EQ(reread(ini_).use, SignUse::ALL);

    // The third sign changed, then removed: its other copies go with it.
    SignSettings changed = signs;
    changed.more[1].host = "10.0.0.30";
    ASSERT_TRUE(saveSignSettings(ini_, signs, changed));
    expectSameSigns(reread(ini_), changed, "changed");
    SignSettings fewer = changed;
    fewer.more.pop_back();
    ASSERT_TRUE(saveSignSettings(ini_, changed, fewer));
    expectSameSigns(reread(ini_), fewer, "removed");
    ErrorLines after;
    loadSignSettings(firstSign("10.0.0.7", 2001), ini_, after.file());
    EXPECT_EQ(after.text(),
              "marshdash: " + ini_ + ": [Sign1], [Sign12] ignored: the signs' sections are [Sign2] to [Sign8]\n");
}

TEST(SignValues, SetOnlyGoodValuesAndSayWhatIsGood) {
    SignConfig sign = defaultSign(SignKind::SERIAL);
    EXPECT_TRUE(setSignValue(sign, "baud", "19200"));
    EXPECT_FALSE(setSignValue(sign, "Baud", "19201"));
    EXPECT_FALSE(setSignValue(sign, "Kind", "tcp"));   // a kind is chosen, not typed
    EXPECT_FALSE(setSignValue(sign, "Speed", "1"));
    EXPECT_EQ(sign.line.baud, 19200);
    EXPECT_EQ(signValueHint("IPPort"), "a number from 1 to 65535");
    EXPECT_EQ(colourText(0x0A0B0C), "0A0B0C");
}

}   // namespace
