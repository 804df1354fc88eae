#include "app/game_session.h"

#include "app/game_loop.h"
#include "app/player_name.h"
#include "game/cues.h"
#include "game/flow.h"
#include "game/keys.h"

namespace marshdash {

namespace {

// The remembered sound choices: the host opens no device when muted.
WindowSettings soundChoices(const std::string& settingsPath, bool startMuted) {
    WindowSettings choices = loadWindowSettings(settingsPath);
    choices.muted = choices.muted || startMuted;
    return choices;
}

}   // namespace

// make_unique value-initialises the game: every field starts at zero, which
// is the attract screen with no score and no key.
GameSession::GameSession(const FileLocations& files, bool startMuted, QObject* parent)
    : GameSession(files, soundChoices(files.settingsPath, startMuted), parent) {}

GameSession::GameSession(const FileLocations& files, const WindowSettings& sound, QObject* parent)
    : QObject(parent),
      settingsFile_(files.settingsPath),
      game_(std::make_unique<GameState>()),
      settings_(loadSettings(*game_, files)),
      host_(*game_, sound.muted),
      signSettings_(loadSignSettings(settings_, settingsFile_, stderr)),
      scores_(settingsFile_, game_->highScore, this,
              [this](int place, const HighScoreEntry& entry) {
                  if (nameWanted_) nameWanted_(place, entry);
              }),
      keyMap_(loadKeyMap(settingsFile_)),
      playerName_(loginName()) {
    host_.sound().setVolume(sound.volumeStep);
    signs_.open(signSettings_.active());
    loop_ = new GameLoop(*game_, host_, signs_, this);
    connect(loop_, &GameLoop::stepped, this, &GameSession::afterStep);
    // Paused, the links are still looked after: their states show at once.
    connect(loop_, &GameLoop::pausedPeriod, this, &GameSession::pausedPeriod);
    clearDisplay(*game_);
}

GameSession::~GameSession() { signs_.close(); }

void GameSession::start() {
    loop_->start(settings_.updateSpeed);
    host_.playSound(cue::START);
}

void GameSession::press(uint8_t code) {
    const bool pauseKey = code == key::PAUSE || code == key::PLAY;
    if (!gameInProgress(*game_)) {
        // Outside a game the pause keys start one, as any key does.
        game_->lastKey = static_cast<int8_t>(pauseKey ? key::RETURN : code);
        return;
    }
    if (pauseKey) {
        setUserPaused(!userPaused_);
        return;
    }
    if (isPaused()) {
        // The key only resumes: the frog does not also move.
        if (userPaused_ && keyActs(*game_, static_cast<int8_t>(code))) setUserPaused(false);
        return;
    }
    game_->lastKey = static_cast<int8_t>(code);
}

void GameSession::newGame() {
    marshdash::newGame(*game_);
    const bool was = userPaused_;
    userPaused_ = false;
    updatePause(was);
}

void GameSession::setUserPaused(bool paused) {
    const bool was = userPaused_;
    userPaused_ = paused && gameInProgress(*game_);
    updatePause(was);
}

void GameSession::setHeld(bool held) {
    held_ = held;
    updatePause(userPaused_);
}

bool GameSession::isPaused() const { return loop_->isPaused(); }

void GameSession::updatePause(bool userWas) {
    if (!gameInProgress(*game_)) userPaused_ = false;
    const bool pause = gameInProgress(*game_) && (userPaused_ || held_);
    const bool changed = pause != loop_->isPaused();
    if (changed) {
        if (pause) {
            host_.clock().pause();
        } else {
            host_.clock().resume();
        }
        loop_->setPaused(pause);
    }
    if (changed || userPaused_ != userWas) emit pauseChanged();
}

void GameSession::useSigns(const SignSettings& next) {
    signSettings_ = next;
    signs_.open(signSettings_.active());
}

void GameSession::setKeyMap(const KeyMap& map) {
    if (map == keyMap_) return;
    keyMap_ = map;
    saveKeyMap(settingsFile_, keyMap_);
}

void GameSession::rename(const HighScoreEntry& entry, const QString& name) {
    playerName_ = name;
    scores_.rename(entry, playerName_);
}

void GameSession::afterStep() {
    // A game that ended is handed to the score writer; the name is asked for
    // once its entry is saved.
    scores_.afterStep(*game_, playerName_);
    updatePause(userPaused_);
    emit stepped();
}

void GameSession::quit() {
    // A game quit counts as ended: its score is recorded, and every save is
    // made before the program ends.
    scores_.quit(*game_, playerName_);
    signs_.close();
}

}   // namespace marshdash
