// Renders the six sound cues as 16-bit PCM mono wave files.
// usage: marshdash-synth OUTDIR

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "cli/options.h"
#include "game/cues.h"

namespace {

namespace cue = marshdash::cue;

constexpr int SAMPLE_RATE = 22050;
constexpr double PI = 3.14159265358979323846;

enum class Wave { SQUARE, TRIANGLE, NOISE };

// One sounding event: a voice that glides from one pitch to another under
// a linear attack and release.
struct Note {
    double startMs;
    double lengthMs;
    Wave wave;
    double fromHz;
    double toHz;
    double volume;   // 0..1
    double attackMs = 5;
    double releaseMs = 20;
    double duty = 0.5;   // square voices only
};

struct Cue {
    const char* file;
    double lengthMs;
    std::vector<Note> notes;
};

// Noise from a 16-bit linear feedback shift register with a fixed seed,
// so every build renders the same bytes.
class Noise {
public:
    double next() {
        const uint16_t bit = ((state_ >> 0) ^ (state_ >> 2) ^ (state_ >> 3) ^ (state_ >> 5)) & 1u;
        state_ = static_cast<uint16_t>((state_ >> 1) | (bit << 15));
        return (state_ & 1u) ? 1.0 : -1.0;
    }

private:
    uint16_t state_ = 0xACE1u;
};

double envelope(const Note& n, double t) {
    double a = 1.0;
    if (t < n.attackMs) a = t / n.attackMs;
    const double untilEnd = n.lengthMs - t;
    if (untilEnd < n.releaseMs) a = std::min(a, untilEnd / n.releaseMs);
    return std::max(0.0, a);
}

std::vector<int16_t> render(const Cue& cue) {
    const size_t total = static_cast<size_t>(cue.lengthMs * SAMPLE_RATE / 1000.0);
    std::vector<double> mix(total, 0.0);
    for (const Note& n : cue.notes) {
        Noise noise;
        double phase = 0.0;
        double held = 0.0;
        const size_t first = static_cast<size_t>(n.startMs * SAMPLE_RATE / 1000.0);
        const size_t count = static_cast<size_t>(n.lengthMs * SAMPLE_RATE / 1000.0);
        for (size_t i = 0; i < count && first + i < total; ++i) {
            const double tMs = i * 1000.0 / SAMPLE_RATE;
            const double progress = count > 1 ? static_cast<double>(i) / (count - 1) : 0.0;
            // Exponential glide: equal steps in pitch, not in Hz.
            const double hz = n.fromHz * std::pow(n.toHz / n.fromHz, progress);
            const double previous = phase;
            phase += hz / SAMPLE_RATE;
            phase -= std::floor(phase);
            double v = 0.0;
            switch (n.wave) {
            case Wave::SQUARE: v = phase < n.duty ? 1.0 : -1.0; break;
            case Wave::TRIANGLE: v = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase; break;
            case Wave::NOISE:
                // A new random level each time the pitch clock wraps: higher pitch, brighter hiss.
                if (phase < previous) held = noise.next();
                v = held;
                break;
            }
            mix[first + i] += v * n.volume * envelope(n, tMs);
        }
    }
    std::vector<int16_t> samples(total);
    for (size_t i = 0; i < total; ++i) {
        const double v = std::clamp(mix[i], -1.0, 1.0);
        samples[i] = static_cast<int16_t>(std::lround(v * 32767.0));
    }
    return samples;
}

void putLe(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool writeWave(const std::string& path, const std::vector<int16_t>& samples) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    putLe(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    putLe(out, 16, 4);   // format chunk size
    putLe(out, 1, 2);   // PCM
    putLe(out, 1, 2);   // mono
    putLe(out, SAMPLE_RATE, 4);
    putLe(out, SAMPLE_RATE * 2, 4);   // bytes per second
    putLe(out, 2, 2);   // block align
    putLe(out, 16, 2);   // bits per sample
    out += "data";
    putLe(out, dataBytes, 4);
    for (int16_t s : samples) putLe(out, static_cast<uint16_t>(s), 2);

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && ok;
}

double hz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A run of notes of one wave (square unless told), each `step` ms apart and `length` ms long.
void phrase(std::vector<Note>& notes, double at, double step, double length, std::initializer_list<int> keys,
            double volume, Wave wave = Wave::SQUARE) {
    for (int k : keys) {
        notes.push_back({at, length, wave, hz(k), hz(k), volume, 4, 30, 0.5});
        at += step;
    }
}

std::vector<Cue> cues() {
    std::vector<Cue> list;

    // Start: a rising arpeggio that lands on a held high note.
    Cue start{cue::START, 900, {}};
    phrase(start.notes, 0, 110, 100, {60, 64, 67, 72, 76}, 0.35);
    start.notes.push_back({550, 330, Wave::SQUARE, hz(79), hz(79), 0.35, 4, 150, 0.25});
    start.notes.push_back({550, 330, Wave::TRIANGLE, hz(67), hz(67), 0.3, 4, 150});
    list.push_back(start);

    // Hop: a short upward chirp, well inside one game tick.
    Cue hop{cue::HOP, 70, {}};
    hop.notes.push_back({0, 65, Wave::SQUARE, 420, 980, 0.3, 2, 20, 0.5});
    list.push_back(hop);

    // Gribit: a two-part croak, a buzzing low square with a breath of noise.
    Cue gribit{cue::GRIBIT, 340, {}};
    gribit.notes.push_back({0, 120, Wave::SQUARE, 150, 210, 0.35, 5, 30, 0.3});
    gribit.notes.push_back({0, 120, Wave::NOISE, 3000, 3000, 0.08, 5, 30});
    gribit.notes.push_back({170, 160, Wave::SQUARE, 190, 130, 0.35, 5, 50, 0.3});
    gribit.notes.push_back({170, 160, Wave::NOISE, 3000, 3000, 0.08, 5, 50});
    list.push_back(gribit);

    // Die: a long fall in pitch ending in a splash of noise.
    Cue die{cue::DIE, 950, {}};
    die.notes.push_back({0, 700, Wave::TRIANGLE, 900, 110, 0.5, 5, 60});
    die.notes.push_back({0, 700, Wave::SQUARE, 450, 55, 0.15, 5, 60, 0.5});
    die.notes.push_back({650, 300, Wave::NOISE, 1500, 400, 0.25, 10, 200});
    list.push_back(die);

    // Home: a bright little jingle.
    Cue home{cue::HOME, 700, {}};
    phrase(home.notes, 0, 90, 80, {67, 72, 76, 72, 76}, 0.3);
    home.notes.push_back({450, 250, Wave::SQUARE, hz(79), hz(79), 0.3, 4, 120, 0.25});
    list.push_back(home);

    // Game over: a slow descending phrase over a falling bass.
    Cue over{cue::GAMEOVER, 2200, {}};
    phrase(over.notes, 0, 300, 270, {67, 66, 65, 64}, 0.3);
    over.notes.push_back({1200, 950, Wave::SQUARE, hz(60), hz(55), 0.3, 4, 500, 0.5});
    over.notes.push_back({0, 2150, Wave::TRIANGLE, hz(43), hz(36), 0.35, 20, 600});
    list.push_back(over);

    return list;
}

}   // namespace

int main(int argc, char** argv) {
    namespace cli = marshdash::cli;
    const cli::Program program{
        "marshdash-synth", {"[OPTION]... OUTDIR"}, "Renders the six sound cues of Marshdash into OUTDIR.", ""};
    std::vector<std::string> operands;
    const cli::Parsed parsed = cli::parse(program, {}, argc, argv, &operands, stdout, stderr);
    if (parsed != cli::Parsed::RUN) return cli::exitStatus(parsed);
    if (operands.size() != 1) return cli::badOperands(program, stderr);
    std::string dir = operands.front();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    const std::vector<Cue> list = cues();
    // The build expects every cue of the game's list and no other file.
    for (const char* name : cue::ALL) {
        const auto rendered = [name](const Cue& c) { return std::strcmp(c.file, name) == 0; };
        if (std::count_if(list.begin(), list.end(), rendered) != 1) {
            std::fprintf(stderr, "marshdash-synth: no sound for %s\n", name);
            return 1;
        }
    }
    if (list.size() != std::size(cue::ALL)) {
        std::fprintf(stderr, "marshdash-synth: a sound that is not one of the game's cues\n");
        return 1;
    }
    for (const Cue& c : list) {
        const std::string path = dir + c.file;
        if (!writeWave(path, render(c))) {
            std::fprintf(stderr, "marshdash-synth: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
