#include "app/sound.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

using namespace marshdash;
using namespace marshdash::test;

namespace {

// A PCM wave file of `frames` frames, every sample the same value.
std::string waveFile(int rate, int channels, int bits, int frames, int value) {
    const int bytesPerSample = bits / 8;
    const uint32_t dataSize = static_cast<uint32_t>(frames * channels * bytesPerSample);
    std::string w;
    auto u16 = [&](uint32_t v) { w += static_cast<char>(v & 0xFF); w += static_cast<char>((v >> 8) & 0xFF); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    w += "RIFF"; u32(36 + dataSize); w += "WAVE";
    w += "fmt "; u32(16); u16(1); u16(channels); u32(rate);
    u32(rate * channels * bytesPerSample); u16(channels * bytesPerSample); u16(bits);
    w += "data"; u32(dataSize);
    for (int i = 0; i < frames * channels; ++i) {
        if (bits == 8) w += static_cast<char>(value);
        else u16(static_cast<uint16_t>(value));
    }
    return w;
}

constexpr int OUTPUT_RATE = 44100;   // the device runs at 44100 Hz, 16-bit stereo
constexpr int QUIET_LEVEL = 3000;    // the long cue: 16-bit mono at 22050 Hz
constexpr int LOUD_LEVEL = 25600;    // the short cue: 8-bit stereo at 44100 Hz, byte 228

bool isQuiet(int s) { return std::abs(s) > 1500 && std::abs(s) < 4500; }
bool isLoud(int s) { return std::abs(s) > 20000; }

// Plays into SDL's disk driver, which writes the device output to a file.
class Sound : public ::testing::Test {
protected:
    TempDir dir;
    std::string programDir = dir.path + "/";
    std::string output = dir.file("output.raw");

    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        writeFile(dir.file("long.wav"), waveFile(22050, 1, 16, 3 * 22050, QUIET_LEVEL));
        writeFile(dir.file("short.wav"), waveFile(44100, 2, 8, 4410, 228));
    }

    std::vector<int16_t> samples() const {
        const std::string raw = readFile(output);
        std::vector<int16_t> out(raw.size() / 2);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<int16_t>(static_cast<uint8_t>(raw[2 * i]) | (static_cast<uint8_t>(raw[2 * i + 1]) << 8));
        return out;
    }

    // Polls the output file until `done` holds for it; the file grows in real time.
    bool waitFor(const std::function<bool(const std::vector<int16_t>&)>& done) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done(samples())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    static long count(const std::vector<int16_t>& s, bool (*kind)(int), size_t from = 0) {
        long n = 0;
        for (size_t i = from; i < s.size(); ++i) n += kind(s[i]);
        return n;
    }
    static size_t last(const std::vector<int16_t>& s, bool (*kind)(int)) {
        for (size_t i = s.size(); i > 0; --i)
            if (kind(s[i - 1])) return i - 1;
        return s.size();
    }
    // True once a burst of `kind` has been written and followed by 0.2 s of anything else.
    static bool burstEnded(const std::vector<int16_t>& s, bool (*kind)(int)) {
        const size_t at = last(s, kind);
        return at < s.size() && s.size() - at > OUTPUT_RATE * 2 / 5;
    }
};

TEST_F(Sound, CueReachesTheOutput) {
    {
        SoundPlayer player;
        player.playCue(programDir.c_str(), "short.wav");
        ASSERT_TRUE(waitFor([](const std::vector<int16_t>& s) { return burstEnded(s, isLoud); }));
    }
    const std::vector<int16_t> s = samples();
    // 0.1 s of stereo at the output rate, the edges allowed some slack.
    EXPECT_NEAR(count(s, isLoud), OUTPUT_RATE * 2 / 10.0, 200);
}

TEST_F(Sound, NewerCueCutsTheOlder) {
    {
        SoundPlayer player;
        player.playCue(programDir.c_str(), "long.wav");
        ASSERT_TRUE(waitFor([](const std::vector<int16_t>& s) { return count(s, isQuiet) > 2000; }));
        player.playCue(programDir.c_str(), "short.wav");
        ASSERT_TRUE(waitFor([](const std::vector<int16_t>& s) { return burstEnded(s, isLoud); }));
    }
    const std::vector<int16_t> s = samples();
    const long fullLong = 3L * OUTPUT_RATE * 2;
    EXPECT_GT(count(s, isQuiet), 0);
    EXPECT_LT(count(s, isQuiet), fullLong / 2);
    EXPECT_NEAR(count(s, isLoud), OUTPUT_RATE * 2 / 10.0, 200);
    // Once the newer cue has started the older one never comes back.
    EXPECT_LT(count(s, isQuiet, last(s, isLoud)), 50);
}

TEST_F(Sound, UnplayableCueIsSilent) {
    writeFile(dir.file("garbage.wav"), "RIFF this is not a wave file at all");
    writeFile(dir.file("empty.wav"), "");
    std::string deep = dir.path;
    while (deep.size() < 300) deep += "/" + std::string(40, 'd');
    deep += "/";
    std::filesystem::create_directories(deep);
    writeFile(deep + "short.wav", readFile(dir.file("short.wav")));

    struct Case {
        std::string directory;
        const char* file;
    } cases[] = {{programDir, "missing.wav"}, {programDir, "garbage.wav"}, {programDir, "empty.wav"},
                 {deep, "short.wav"},          {programDir, ""}};
    for (const Case& c : cases) {
        std::filesystem::remove(output);
        {
            SoundPlayer player;
            player.playCue(c.directory.c_str(), c.file);
            ASSERT_TRUE(waitFor([](const std::vector<int16_t>& s) { return s.size() > OUTPUT_RATE * 2 / 2; }));
        }
        const std::vector<int16_t> s = samples();
        EXPECT_EQ(count(s, [](int v) { return v != 0; }), 0) << c.file << " in a directory of " << c.directory.size();
    }
}

TEST_F(Sound, UnplayableRequestStopsTheCueStillSounding) {
    {
        SoundPlayer player;
        player.playCue(programDir.c_str(), "long.wav");
        ASSERT_TRUE(waitFor([](const std::vector<int16_t>& s) { return count(s, isQuiet) > 2000; }));
        player.playCue(programDir.c_str(), "missing.wav");
        const size_t stoppedAt = samples().size();
        ASSERT_TRUE(waitFor([&](const std::vector<int16_t>& s) { return s.size() > stoppedAt + OUTPUT_RATE; }));
    }
    const std::vector<int16_t> s = samples();
    EXPECT_LT(count(s, isQuiet), 3L * OUTPUT_RATE * 2 / 2);
    EXPECT_TRUE(burstEnded(s, isQuiet));
}

TEST_F(Sound, WithoutDeviceEverythingIsQuietAndStderrStays) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    struct stat before, after;
    ASSERT_EQ(fstat(2, &before), 0);
    {
        SoundPlayer player;
        player.playCue(programDir.c_str(), "short.wav");
        player.playCue(nullptr, nullptr);
    }
    ASSERT_EQ(fstat(2, &after), 0);
    EXPECT_EQ(before.st_dev, after.st_dev);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(Sound, MutedHoldsNoDeviceUntilUnmuted) {
    {
        SoundPlayer player(true);
        player.playCue(programDir.c_str(), "short.wav");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // The disk driver creates its file when a device is opened.
        EXPECT_FALSE(std::filesystem::exists(output));
        player.setMuted(false);
        player.playCue(programDir.c_str(), "short.wav");
        ASSERT_TRUE(waitFor([](const std::vector<int16_t>& s) { return burstEnded(s, isLoud); }));
        player.setMuted(true);
        std::filesystem::remove(output);
        player.playCue(programDir.c_str(), "short.wav");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

TEST_F(Sound, VolumeStepsScaleTheCue) {
    const struct {
        int step;
        int level;   // of LOUD_LEVEL, in quarters
    } cases[] = {{0, 1}, {1, 2}, {3, 4}, {7, 4}, {-2, 1}};
    for (const auto& c : cases) {
        std::filesystem::remove(output);
        {
            SoundPlayer player;
            player.setVolume(c.step);
            player.playCue(programDir.c_str(), "short.wav");
            ASSERT_TRUE(waitFor([](const std::vector<int16_t>& s) {
                return s.size() > OUTPUT_RATE * 2 / 2 && count(s, [](int v) { return v != 0; }) > 0 &&
                       s.size() - last(s, [](int v) { return v != 0; }) > OUTPUT_RATE * 2 / 5;
            }));
        }
        const std::vector<int16_t> s = samples();
        int peak = 0;
        for (int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_NEAR(peak, LOUD_LEVEL * c.level / 4, 400) << "step " << c.step;
    }
}

}  // namespace
