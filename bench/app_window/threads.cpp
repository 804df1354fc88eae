// Samples the threads of a process every 20 ms for a while and prints, per
// thread name, its CPU use and its voluntary context switches (wake-ups):
// "NAME CPU_PERCENT WAKEUPS_PER_SECOND", then the whole process as "whole".
// CPU time comes from /proc/PID/task/TID/schedstat (nanoseconds), so a
// thread that lives only for a short cue is still counted, up to its last
// 20 ms. The main thread is named "main", SDL's audio threads "sdl-audio".
//
// window_threads PID SECONDS

#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>

namespace {

struct Reading {
    unsigned long long ns = 0;
    unsigned long long wakeups = 0;
};

struct Track {
    std::string name;
    Reading first, last;
};

bool readThread(const std::string& dir, Reading& r, std::string& name) {
    FILE* f = std::fopen((dir + "/schedstat").c_str(), "r");
    if (f == nullptr) return false;
    const bool ok = std::fscanf(f, "%llu", &r.ns) == 1;
    std::fclose(f);
    if (!ok) return false;
    if ((f = std::fopen((dir + "/status").c_str(), "r")) == nullptr) return false;
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, "voluntary_ctxt_switches:", 24) == 0) r.wakeups = std::strtoull(line + 24, nullptr, 10);
    }
    std::fclose(f);
    if ((f = std::fopen((dir + "/comm").c_str(), "r")) == nullptr) return false;
    if (std::fgets(line, sizeof line, f) != nullptr) name.assign(line, std::strcspn(line, "\n"));
    std::fclose(f);
    return true;
}

// Reads every thread of the process; false once the process is gone.
bool sample(const std::string& pid, std::map<std::string, Track>& tracks, bool first) {
    const std::string base = "/proc/" + pid + "/task";
    DIR* d = opendir(base.c_str());
    if (d == nullptr) return false;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        Reading r;
        std::string name;
        if (!readThread(base + "/" + e->d_name, r, name)) continue;
        if (pid == e->d_name) name = "main";
        if (name.rfind("SDLAudio", 0) == 0) name = "sdl-audio";
        for (char& c : name) c = c == ' ' ? '_' : c;
        auto [it, added] = tracks.try_emplace(e->d_name);
        if (added) {
            it->second.name = name;
            // Born during the window: all it did counts.
            if (first) it->second.first = r;
        }
        it->second.last = r;
    }
    closedir(d);
    return true;
}

}   // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: window_threads PID SECONDS\n", stderr);
        return 2;
    }
    const std::string pid = argv[1];
    const auto span = std::chrono::duration<double>(std::atof(argv[2]));
    std::map<std::string, Track> tracks;
    const auto start = std::chrono::steady_clock::now();
    if (!sample(pid, tracks, true)) return 1;
    auto end = start;
    auto next = start;
    while (end - start < span) {
        next += std::chrono::milliseconds(20);
        std::this_thread::sleep_until(next);
        if (!sample(pid, tracks, false)) break;
        end = std::chrono::steady_clock::now();
    }
    const double seconds = std::chrono::duration<double>(end - start).count();
    std::map<std::string, Reading> byName;
    Reading whole;
    for (const auto& [tid, t] : tracks) {
        Reading& r = byName[t.name];
        r.ns += t.last.ns - t.first.ns;
        r.wakeups += t.last.wakeups - t.first.wakeups;
        whole.ns += t.last.ns - t.first.ns;
        whole.wakeups += t.last.wakeups - t.first.wakeups;
    }
    byName.try_emplace("sdl-audio");   // reported as 0 when there was none
    for (const auto& [name, r] : byName)
        std::printf("%s %.4f %.2f\n", name.c_str(), 100.0 * static_cast<double>(r.ns) / 1e9 / seconds,
                    static_cast<double>(r.wakeups) / seconds);
    std::printf("whole %.4f %.2f\n", 100.0 * static_cast<double>(whole.ns) / 1e9 / seconds,
                static_cast<double>(whole.wakeups) / seconds);
    return 0;
}
