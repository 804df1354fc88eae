#include "app/score_writer.h"

#include <algorithm>
#include <utility>

namespace marshdash {

ScoreWriter::ScoreWriter(std::string settingsPath, Saved saved, std::FILE* err)
    : path_(std::move(settingsPath)), saved_(std::move(saved)), err_(err), thread_([this] { run(); }) {}

ScoreWriter::~ScoreWriter() {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void ScoreWriter::save(ScoreChange change) {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        waiting_.push_back(std::move(change));
    }
    wake_.notify_one();
}

void ScoreWriter::flush() {
    std::unique_lock<std::mutex> hold(mutex_);
    idle_.wait(hold, [this] { return waiting_.empty() && !busy_; });
}

// Whatever waits is saved together: the file is replaced once for it.
void ScoreWriter::run() {
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
        wake_.wait(hold, [this] { return stopping_ || !waiting_.empty(); });
        if (waiting_.empty()) return;   // stopping, nothing left
        std::vector<ScoreChange> batch;
        batch.swap(waiting_);
        busy_ = true;
        hold.unlock();
        std::vector<ScoreOutcome> outcomes;
        if (saveScoreChanges(path_, batch, outcomes)) {
            if (saved_)
                for (size_t i = 0; i < batch.size(); ++i) saved_(batch[i], outcomes[i]);
        } else {
            complain(batch);
        }
        hold.lock();
        busy_ = false;
        idle_.notify_all();
    }
}

void ScoreWriter::complain(const std::vector<ScoreChange>& batch) {
    if (complained_ || err_ == nullptr) return;
    complained_ = true;
    int32_t highScore = 0;
    for (const ScoreChange& change : batch) highScore = std::max(highScore, change.highScore);
    const bool table =
        std::any_of(batch.begin(), batch.end(), [](const ScoreChange& c) { return c.entry || c.renamed; });
    const std::string what = (highScore > 0 ? "the high score " + std::to_string(highScore) : std::string()) +
                             (highScore > 0 && table ? " and " : "") + (table ? "the high-score table" : "");
    std::fprintf(err_, "marshdash: could not save %s in %s\n", what.c_str(),
                 path_.empty() ? "a settings file (no home folder)" : path_.c_str());
}

}   // namespace marshdash
