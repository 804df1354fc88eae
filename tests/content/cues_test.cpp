// The sound cues the build renders: valid PCM wave files of the intended
// lengths, and the same bytes on every run of the synthesizer.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "game/cues.h"
#include "tests/support/temp_dir.h"
#include "tools/scene/file_bytes.h"

using marshdash::scenetool::readFileBytes;

namespace {

constexpr uint32_t SAMPLE_RATE = 22050;

uint32_t le(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return v;
}

struct Wave {
    bool valid = false;
    std::string why;
    double lengthMs = 0;
    int peak = 0;
};

// A canonical 44-byte-header PCM file: RIFF, WAVE, fmt, data.
Wave parse(const std::string& b) {
    Wave w;
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0) {
        w.why = "no RIFF/WAVE header";
        return w;
    }
    if (le(b, 4, 4) != b.size() - 8)
        w.why = "RIFF size does not match the file";
    else if (le(b, 16, 4) != 16 || le(b, 20, 2) != 1)
        w.why = "not plain PCM";
    else if (le(b, 22, 2) != 1)
        w.why = "not mono";
    else if (le(b, 24, 4) != SAMPLE_RATE || le(b, 28, 4) != SAMPLE_RATE * 2)
        w.why = "unexpected rate";
    else if (le(b, 32, 2) != 2 || le(b, 34, 2) != 16)
        w.why = "not 16-bit";
    else if (b.compare(36, 4, "data") != 0 || le(b, 40, 4) != b.size() - 44)
        w.why = "bad data chunk";
    if (!w.why.empty()) return w;
    w.valid = true;
    const size_t samples = (b.size() - 44) / 2;
    w.lengthMs = samples * 1000.0 / SAMPLE_RATE;
    for (size_t i = 0; i < samples; ++i) {
        const int v = static_cast<int16_t>(le(b, 44 + 2 * i, 2));
        w.peak = std::max(w.peak, std::abs(v));
    }
    return w;
}

struct CueCase {
    const char* file;
    double minMs;
    double maxMs;
};

// A hop fits well inside one 300 ms tick; game over is the longest phrase.
namespace cue = marshdash::cue;
constexpr CueCase CUES[] = {
    {cue::START, 600, 1500}, {cue::HOP, 30, 120},    {cue::GRIBIT, 200, 500},
    {cue::DIE, 600, 1500},   {cue::HOME, 400, 1000}, {cue::GAMEOVER, 1500, 3000},
};
static_assert(std::size(CUES) == std::size(cue::ALL), "a length for every cue");

void PrintTo(const CueCase& c, std::ostream* os) { *os << c.file; }

}   // namespace

class Cues : public ::testing::TestWithParam<CueCase> {};

TEST_P(Cues, ValidPcmOfIntendedLength) {
    const CueCase& c = GetParam();
    std::string bytes, error;
    ASSERT_TRUE(readFileBytes(std::string(BUILD_DIR) + "/" + c.file, bytes, error)) << error;
    const Wave w = parse(bytes);
    ASSERT_TRUE(w.valid) << c.file << ": " << w.why;
    EXPECT_GE(w.lengthMs, c.minMs) << c.file;
    EXPECT_LE(w.lengthMs, c.maxMs) << c.file;
    EXPECT_GT(w.peak, 4000) << c.file << " is nearly silent";
}

INSTANTIATE_TEST_SUITE_P(All, Cues, ::testing::ValuesIn(CUES), [](const ::testing::TestParamInfo<CueCase>& info) {
    std::string name = info.param.file;
    return name.substr(0, name.find('.'));
});

TEST(CueSynth, RendersTheSameBytesEveryTime) {
    const marshdash::test::TempDir dir;
    ASSERT_EQ(std::system(("\"" + std::string(SYNTH_TOOL) + "\" " + dir.path).c_str()), 0);
    for (const CueCase& c : CUES) {
        std::string fresh, built, error;
        ASSERT_TRUE(readFileBytes(dir.file(c.file), fresh, error)) << error;
        ASSERT_TRUE(readFileBytes(std::string(BUILD_DIR) + "/" + c.file, built, error)) << error;
        EXPECT_EQ(fresh, built) << c.file;
    }
}
