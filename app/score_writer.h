#pragma once
// Saves the scores on a thread of its own, so a game's end costs the step no
// file work: the changes are made in the order given, each batch in one
// replace against the file as it is then, and none is lost at the end.

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/high_scores.h"

namespace marshdash {

class ScoreWriter {
public:
    // Runs on the writer's thread once a change is saved.
    using Saved = std::function<void(const ScoreChange& change, const ScoreOutcome& outcome)>;

    // A save that fails is said once on `err`, however many fail after it.
    ScoreWriter(std::string settingsPath, Saved saved, std::FILE* err = stderr);
    // Saves what is still waiting, then ends the thread.
    ~ScoreWriter();
    ScoreWriter(const ScoreWriter&) = delete;
    ScoreWriter& operator=(const ScoreWriter&) = delete;

    void save(ScoreChange change);
    // Waits until every change given so far is saved or has failed.
    void flush();

    const std::string& settingsPath() const { return path_; }

private:
    void run();
    void complain(const std::vector<ScoreChange>& batch);

    const std::string path_;
    const Saved saved_;
    std::FILE* const err_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::vector<ScoreChange> waiting_;
    bool busy_ = false;
    bool stopping_ = false;
    bool complained_ = false;
    std::thread thread_;   // last, so it starts once the rest is made
};

}   // namespace marshdash
