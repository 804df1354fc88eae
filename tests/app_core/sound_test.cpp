#include "app/sound.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_test.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wave_file.h"
#include "tests/support/wait_until.h"

using namespace marshdash;
using namespace marshdash::test;

namespace {

// The device takes the format of the first cue read: here the long cue,
// 16-bit mono at 22050 Hz. The short cue (8-bit stereo at 44100 Hz, byte
// 228) is converted to it.
constexpr int OUTPUT_RATE = 22050;
constexpr int QUIET_LEVEL = 3000;
constexpr int LOUD_LEVEL = 25600;
constexpr long SHORT_SAMPLES = OUTPUT_RATE / 10;   // 0.1 s
constexpr size_t SHORTEST_RUN = 100;   // samples

bool isQuiet(int s) { return std::abs(s) > 1500 && std::abs(s) < 4500; }
bool isLoud(int s) { return std::abs(s) > 5000; }

// The threads of this process whose names start with `prefix`.
int threadsNamed(const char* prefix) {
    int n = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        n += name.rfind(prefix, 0) == 0;
    }
    return n;
}
// The output device's threads.
int audioThreads() { return threadsNamed("SDLAudio"); }

// Plays into SDL's disk driver, which writes the device output to a file
// (anew each time the device opens).
class Sound : public ::testing::Test {
protected:
    TempDir dir_;
    std::string programDir_ = dir_.path + "/";
    std::string output_ = dir_.file("output.raw");
    const char* const cues_[2] = {"long.wav", "short.wav"};

    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output_.c_str(), 1);
        writeFile(dir_.file("long.wav"), waveFile(22050, 1, 16, 3 * 22050, QUIET_LEVEL));
        writeFile(dir_.file("short.wav"), waveFile(44100, 2, 8, 4410, 228));
    }

    std::vector<int16_t> samples() const { return samplesOf(readFile(output_)); }
    static std::vector<int16_t> samplesOf(const std::string& raw) {
        std::vector<int16_t> out(raw.size() / 2);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] =
                static_cast<int16_t>(static_cast<uint8_t>(raw[2 * i]) | (static_cast<uint8_t>(raw[2 * i + 1]) << 8));
        return out;
    }

    bool waitForOutput(const std::function<bool(const std::vector<int16_t>&)>& done) const {
        return waitUntil([&] { return done(samples()); });
    }
    // Waits for the cue to play out and the player to close its device.
    static bool playOut(SoundPlayer& player) {
        return waitUntil([&] { return player.idle(); });
    }
    static bool opens(SoundPlayer& player) {
        return waitUntil([&] { return player.deviceOpen(); });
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
    // What the device played, as its runs of one kind of sample in order:
    // '_' silence, 'q' the quiet cue, 'L' a loud one, '?' anything else.
    // Runs shorter than SHORTEST_RUN (the converter's edges) are left out,
    // and so is silence before the first cue (the device open, not yet fed).
    static std::string shape(const std::vector<int16_t>& s) {
        const auto kind = [](int v) { return v == 0 ? '_' : isQuiet(v) ? 'q' : isLoud(v) ? 'L' : '?'; };
        std::string runs;
        for (size_t i = 0; i < s.size();) {
            size_t end = i;
            while (end < s.size() && kind(s[end]) == kind(s[i])) ++end;
            const char k = kind(s[i]);
            if (end - i >= SHORTEST_RUN && !(runs.empty() && k == '_') && (runs.empty() || runs.back() != k)) runs += k;
            i = end;
        }
        return runs;
    }
    static int peak(const std::vector<int16_t>& s) {
        int p = 0;
        for (int16_t v : s) p = std::max(p, std::abs(static_cast<int>(v)));
        return p;
    }
};

TEST_F(Sound, CueOpensTheDeviceAndItClosesOncePlayed) {
    auto owned = std::make_unique<SoundPlayer>();
    SoundPlayer& player = *owned;
    player.loadCues(programDir_.c_str(), cues_, 2);
    EXPECT_FALSE(player.deviceOpen());
    EXPECT_EQ(audioThreads(), 0);
    EXPECT_TRUE(player.idle());

    // The device plays into a pipe of one page that the test reads only
    // once it has seen the device open: until then the device's thread
    // waits on it, so the cue cannot have played out unseen.
    ASSERT_EQ(mkfifo(output_.c_str(), 0600), 0);
    const int pipeFd = open(output_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);   // the reader, there before the device
    ASSERT_GE(pipeFd, 0);
    ASSERT_GT(fcntl(pipeFd, F_SETPIPE_SZ, 4096), 0);
    player.playCue(programDir_.c_str(), "short.wav");
    EXPECT_FALSE(player.idle());
    EXPECT_TRUE(opens(player));
    EXPECT_TRUE(waitUntil([] { return audioThreads() == 1; }));
    std::string played;
    const auto drain = [&] {
        char buffer[4096];
        for (ssize_t n; (n = read(pipeFd, buffer, sizeof buffer)) > 0;) played.append(buffer, static_cast<size_t>(n));
    };
    ASSERT_TRUE(waitUntil([&] {
        drain();
        return player.idle();
    }));
    drain();
    close(pipeFd);
    EXPECT_FALSE(player.deviceOpen());
    EXPECT_EQ(audioThreads(), 0);

    const std::vector<int16_t> s = samplesOf(played);
    EXPECT_NEAR(count(s, isLoud), SHORT_SAMPLES, 100);
    EXPECT_NEAR(peak(s), LOUD_LEVEL, 500);
    EXPECT_EQ(shape(s), "L_");   // the cue whole, then silence until the device closed

    // The player's own thread ends with it.
    EXPECT_EQ(threadsNamed("sound-cues"), 1);
    owned.reset();
    EXPECT_EQ(threadsNamed("sound-cues"), 0);
}

TEST_F(Sound, CuesAreReadOnce) {
    SoundPlayer player;
    player.loadCues(programDir_.c_str(), cues_, 2);
    std::filesystem::remove(dir_.file("short.wav"));
    player.playCue(programDir_.c_str(), "short.wav");
    ASSERT_TRUE(playOut(player));
    EXPECT_NEAR(count(samples(), isLoud), SHORT_SAMPLES, 100);

    // A cue not loaded before is read at its first request, and kept.
    writeFile(dir_.file("late.wav"), waveFile(22050, 1, 16, 2205, -LOUD_LEVEL));
    player.playCue(programDir_.c_str(), "late.wav");
    std::filesystem::remove(dir_.file("late.wav"));
    ASSERT_TRUE(playOut(player));
    player.playCue(programDir_.c_str(), "late.wav");
    ASSERT_TRUE(playOut(player));
    EXPECT_NEAR(count(samples(), isLoud), SHORT_SAMPLES, 100);
}

TEST_F(Sound, NewerCueCutsTheOlder) {
    SoundPlayer player;
    player.loadCues(programDir_.c_str(), cues_, 2);
    player.playCue(programDir_.c_str(), "long.wav");
    ASSERT_TRUE(waitForOutput([](const std::vector<int16_t>& s) { return count(s, isQuiet) > 2000; }));
    EXPECT_FALSE(player.idle());   // still sounding
    player.playCue(programDir_.c_str(), "short.wav");
    ASSERT_TRUE(playOut(player));

    const std::vector<int16_t> s = samples();
    EXPECT_GT(count(s, isQuiet), 0);
    EXPECT_LT(count(s, isQuiet), 3L * OUTPUT_RATE / 2);
    EXPECT_NEAR(count(s, isLoud), SHORT_SAMPLES, 100);
    // Once the newer cue has started the older one never comes back.
    EXPECT_LT(count(s, isQuiet, last(s, isLoud)), 50);
    EXPECT_EQ(shape(s), "qL_");
}

TEST_F(Sound, UnplayableRequestStopsTheCueStillSounding) {
    SoundPlayer player;
    player.loadCues(programDir_.c_str(), cues_, 2);
    player.playCue(programDir_.c_str(), "long.wav");
    ASSERT_TRUE(waitForOutput([](const std::vector<int16_t>& s) { return count(s, isQuiet) > 2000; }));
    player.playCue(programDir_.c_str(), "missing.wav");
    ASSERT_TRUE(playOut(player));
    EXPECT_LT(count(samples(), isQuiet), 3L * OUTPUT_RATE / 2);
    EXPECT_EQ(shape(samples()), "q_");   // cut off, and only silence after it until the device closed
}

TEST_F(Sound, UnplayableCueOpensNoDevice) {
    writeFile(dir_.file("garbage.wav"), "RIFF this is not a wave file at all");
    writeFile(dir_.file("empty.wav"), "");
    writeFile(dir_.file("nodata.wav"), waveFile(22050, 1, 16, 0, 0));
    std::string deep = dir_.path;
    while (deep.size() < 300) deep += "/" + std::string(40, 'd');
    deep += "/";
    std::filesystem::create_directories(deep);
    writeFile(deep + "short.wav", readFile(dir_.file("short.wav")));

    const struct {
        std::string directory;
        const char* file;
    } cases[] = {{programDir_, "missing.wav"}, {programDir_, "garbage.wav"}, {programDir_, "empty.wav"},
                 {programDir_, "nodata.wav"},  {deep, "short.wav"},          {programDir_, ""}};
    for (const auto& c : cases) {
        SoundPlayer player;
        player.loadCues(c.directory.c_str(), &c.file, 1);
        player.playCue(c.directory.c_str(), c.file);
        ASSERT_TRUE(playOut(player));
        EXPECT_EQ(player.openAttempts(), 0u) << c.file << " in a directory of " << c.directory.size();
        EXPECT_FALSE(std::filesystem::exists(output_)) << c.file;
    }
}

TEST_F(Sound, MutedOpensNoDevice) {
    SoundPlayer player;
    player.loadCues(programDir_.c_str(), cues_, 2);
    EXPECT_FALSE(player.muted());
    player.playCue(programDir_.c_str(), "long.wav");
    ASSERT_TRUE(opens(player));
    player.setMuted(true);   // cuts the cue sounding
    EXPECT_TRUE(player.muted());
    ASSERT_TRUE(playOut(player));
    EXPECT_TRUE(waitUntil([] { return audioThreads() == 0; }));

    std::filesystem::remove(output_);
    player.playCue(programDir_.c_str(), "short.wav");
    ASSERT_TRUE(playOut(player));
    EXPECT_EQ(player.openAttempts(), 1u);
    EXPECT_FALSE(std::filesystem::exists(output_));

    player.setMuted(false);
    player.playCue(programDir_.c_str(), "short.wav");
    ASSERT_TRUE(playOut(player));
    EXPECT_NEAR(count(samples(), isLoud), SHORT_SAMPLES, 100);
}

TEST_F(Sound, VolumeHasFourSteps) {
    SoundPlayer player;
    player.loadCues(programDir_.c_str(), cues_, 2);
    EXPECT_EQ(player.volume(), 3);
    const struct {
        int set;
        int step;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {-1, 0}, {9, 3}};
    for (const auto& c : cases) {
        player.setVolume(c.set);
        EXPECT_EQ(player.volume(), c.step) << c.set;
        player.playCue(programDir_.c_str(), "short.wav");
        ASSERT_TRUE(playOut(player));
        EXPECT_NEAR(peak(samples()), LOUD_LEVEL * (c.step + 1) / 4.0, 300) << c.set;
    }
}

TEST_F(Sound, WithoutDeviceEverythingIsQuietAndStderrStays) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    struct stat before, after;
    ASSERT_EQ(fstat(2, &before), 0);
    {
        SoundPlayer player;
        player.loadCues(programDir_.c_str(), cues_, 2);
        player.playCue(programDir_.c_str(), "short.wav");
        player.playCue(nullptr, nullptr);
        EXPECT_TRUE(playOut(player));
    }
    ASSERT_EQ(fstat(2, &after), 0);
    EXPECT_EQ(before.st_dev, after.st_dev);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_FALSE(std::filesystem::exists(output_));
}

// A device that fails to open is tried again only once the sound library
// reports a new one.
TEST_F(Sound, FailedDeviceIsRetriedWhenADeviceIsAdded) {
    const std::string output = dir_.file("later/output.raw");
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);   // no such folder: the open fails
    SoundPlayer player;
    player.loadCues(programDir_.c_str(), cues_, 2);
    player.playCue(programDir_.c_str(), "short.wav");
    ASSERT_TRUE(playOut(player));
    EXPECT_EQ(player.openAttempts(), 1u);

    std::filesystem::create_directory(dir_.file("later"));
    for (int i = 0; i < 3; ++i) {
        player.playCue(programDir_.c_str(), "short.wav");
        ASSERT_TRUE(playOut(player));
    }
    EXPECT_EQ(player.openAttempts(), 1u);
    EXPECT_FALSE(std::filesystem::exists(output));

    SDL_Event added{};
    added.type = SDL_AUDIODEVICEADDED;
    SDL_PushEvent(&added);
    player.playCue(programDir_.c_str(), "short.wav");
    ASSERT_TRUE(playOut(player));
    EXPECT_EQ(player.openAttempts(), 2u);
    output_ = output;
    EXPECT_NEAR(count(samples(), isLoud), SHORT_SAMPLES, 100);
}

// Without a new device, a failed one is tried again once a minute has gone
// by on the player's clock, here one of the test's own that wraps meanwhile.
std::atomic<uint32_t> fakeTicks{0};
uint32_t readFakeTicks() { return fakeTicks.load(); }

TEST_F(Sound, FailedDeviceIsRetriedAfterAMinute) {
    const std::string output = dir_.file("later/output.raw");
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);   // no such folder: the open fails
    fakeTicks = UINT32_MAX - 1000;
    SoundPlayer player(readFakeTicks);
    player.loadCues(programDir_.c_str(), cues_, 2);
    player.playCue(programDir_.c_str(), "short.wav");
    ASSERT_TRUE(playOut(player));
    ASSERT_EQ(player.openAttempts(), 1u);

    std::filesystem::create_directory(dir_.file("later"));
    fakeTicks += SoundPlayer::REOPEN_AFTER_MS - 1;
    player.playCue(programDir_.c_str(), "short.wav");
    ASSERT_TRUE(playOut(player));
    EXPECT_EQ(player.openAttempts(), 1u) << "tried again within the minute";

    fakeTicks += 1;
    player.playCue(programDir_.c_str(), "short.wav");
    ASSERT_TRUE(playOut(player));
    EXPECT_EQ(player.openAttempts(), 2u);
    output_ = output;
    EXPECT_NEAR(count(samples(), isLoud), SHORT_SAMPLES, 100);
}

// Requests from the caller never wait for the device: a burst of them while
// it opens and plays all return, and the last one is what sounds.
TEST_F(Sound, LastOfABurstOfRequestsSounds) {
    writeFile(dir_.file("late.wav"), waveFile(22050, 1, 16, 2205, -LOUD_LEVEL));
    SoundPlayer player;
    player.loadCues(programDir_.c_str(), cues_, 2);
    for (int i = 0; i < 200; ++i) player.playCue(programDir_.c_str(), i % 2 ? "long.wav" : "short.wav");
    player.playCue(programDir_.c_str(), "late.wav");
    ASSERT_TRUE(playOut(player));
    const std::vector<int16_t> s = samples();
    ASSERT_LT(last(s, isLoud), s.size());
    EXPECT_LT(s[last(s, isLoud)], 0);   // the late cue is the one below zero
    EXPECT_NEAR(count(s, [](int v) { return v < -5000; }), SHORT_SAMPLES, 100);
}

// The child that writes a line while the player opens its device.
constexpr const char* CHILD_VARIABLE = "MARSHDASH_SOUND_CHILD";   // its scratch folder
constexpr const char* CHILD_SUITE = "SoundStderrChild";
constexpr const char* CHILD_TEST = "WritesALineWhileTheDeviceOpens";

// The line a sign's link would write from its own thread.
constexpr const char* SIGN_LINE = "marshdash: sign 127.0.0.1:2001 connected\n";

// Writes it straight to standard error, as one write.
bool writeSignLine() {
    const auto size = static_cast<ssize_t>(std::strlen(SIGN_LINE));
    return write(STDERR_FILENO, SIGN_LINE, static_cast<size_t>(size)) == size;
}

// Whether the player's thread waits inside an open(2) of a file: the sound
// library opening the device.
bool playerThreadOpening() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm") >> std::ws, name);
        if (name != "sound-cues") continue;
        long call = -1;
        std::ifstream(task.path() / "syscall") >> call;
#ifdef SYS_open
        if (call == SYS_open) return true;
#endif
        return call == SYS_openat;
    }
    return false;
}

// The player never takes standard error from the rest of the program: a line
// another thread writes while the device opens gets through, and the sound
// library's and ALSA's own reports of the device are kept off it. Each case is
// a child process of this program with its standard error on a pipe: one into
// the disk driver writing to a pipe that nobody reads until the line is
// written, so the open waits meanwhile; one where ALSA finds no card.
TEST(SoundStderr, OtherThreadsLinesGetThroughWhileADeviceOpens) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const char* driver : {"disk", "alsa"}) {
        const TempDir dir;
        const std::string fifo = dir.file("device");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        int err[2];
        ASSERT_EQ(pipe(err), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        const std::string out = dir.file("out");
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string filter = childFilter(CHILD_SUITE, CHILD_TEST);
        char* const argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
        std::vector<std::string> env = {std::string(CHILD_VARIABLE) + "=" + dir.path,
                                        std::string("SDL_AUDIODRIVER=") + driver, "SDL_DISKAUDIOFILE=" + fifo,
                                        "AUDIODEV=hw:99", "PATH=/usr/bin:/bin"};
        for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TMPDIR"})
            if (const char* value = std::getenv(keep)) env.push_back(std::string(keep) + "=" + value);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t child = -1;
        ASSERT_EQ(posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(err[1]);
        const std::string said = readToEnd(err[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << driver;
        EXPECT_EQ(said, SIGN_LINE) << driver;
        EXPECT_TRUE(childTestPassed(readFile(out))) << driver;
    }
}

// In the child: writes the line while the device opens.
void writesALineWhileTheDeviceOpens() {
    const char* dirPath = std::getenv(CHILD_VARIABLE);   // set, or the test would not exist
    ASSERT_NE(dirPath, nullptr);
    const std::string dir = dirPath, programDir = dir + "/";
    writeFile(dir + "/cue.wav", waveFile(22050, 1, 16, 2205, LOUD_LEVEL));
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const bool disk = driver != nullptr && std::string(driver) == "disk";
    SoundPlayer player;
    player.playCue(programDir.c_str(), "cue.wav");
    std::thread drain;
    if (disk) {
        ASSERT_TRUE(waitUntil(playerThreadOpening)) << "the device did not start opening";
        ASSERT_TRUE(writeSignLine());
        // Now the device may open: what it plays is read and dropped.
        drain = std::thread([fifo = dir + "/device"] {
            const int fd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
            char scrap[4096];
            while (fd >= 0 && read(fd, scrap, sizeof scrap) > 0) {
            }
            if (fd >= 0) close(fd);
        });
        EXPECT_TRUE(waitUntil([&] { return player.deviceOpen(); }));
    }
    EXPECT_TRUE(waitUntil([&] { return player.openAttempts() == 1 && player.idle(); }));
    if (!disk) {
        ASSERT_TRUE(writeSignLine());
    }
    if (drain.joinable()) drain.join();
}

const bool CHILD_REGISTERED =
    registerChildTest(CHILD_VARIABLE, CHILD_SUITE, CHILD_TEST, writesALineWhileTheDeviceOpens);

}   // namespace
