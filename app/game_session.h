#pragma once
// One game as the program runs it, with or without a window: the game
// record, its settings, the signs, the host with its clock and sound, the
// loop that steps it, the score keeper, the player's keys and name, and the
// pause rules. A window shows it and drives it; a test, a replay or a kiosk
// can drive it alone.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/key_map.h"
#include "app/locations.h"
#include "app/score_keeper.h"
#include "app/settings.h"
#include "app/sign_settings.h"
#include "app/window_host.h"
#include "game/state.h"
#include "terminal/sign_set.h"

namespace marshdash {

class GameLoop;

class GameSession : public QObject {
    Q_OBJECT
public:
    // Runs once a finished game's entry is in the saved table at `place`
    // (0 is the top), so that a name can be asked for (rename).
    using NameWanted = std::function<void(int place, const HighScoreEntry& entry)>;

    // The files where `files` says: scenes and cues from its data folder,
    // the settings from its settings file; the signs opened, the attract
    // screen blank. `startMuted`: no sound this run, whatever the settings
    // say. Nothing steps before start() or step().
    explicit GameSession(const FileLocations& files, bool startMuted = false, QObject* parent = nullptr);
    ~GameSession() override;
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // The loop's timer at the settings' period, and the start cue.
    void start();

    // Every key code meant for the game comes here, from the keyboard
    // (through the player's keys) or a pad. During a game the pause keys
    // (the player's, a pad's Start) pause and resume, and while paused a key
    // the game would act on resumes without reaching it; outside a game
    // they start one. Any other key is stored for the next tick.
    void press(uint8_t code);

    // A new game from the start, unpaused.
    void newGame();

    // The player's pause, which holds only during a game.
    void setUserPaused(bool paused);
    bool userPaused() const { return userPaused_; }
    // Held from outside (a menu or dialog open, the window not the active
    // one): paused while a game is in progress.
    void setHeld(bool held);
    // The game and its clock stand.
    bool isPaused() const;

    // Drives these signs from now on and keeps them as the settings say.
    void useSigns(const SignSettings& next);
    // The player's keys from now on, saved in [Keys].
    void setKeyMap(const KeyMap& map);
    // Asked for a name once an entry is saved; nothing asks without it.
    void setNameWanted(NameWanted wanted) { nameWanted_ = std::move(wanted); }
    // The entry entered as `entry` renamed, and `name` offered from now on.
    void rename(const HighScoreEntry& entry, const QString& name);

    // The program is closing: a game in progress is recorded, every save
    // is made, the signs are closed.
    void quit();

    GameState& game() { return *game_; }
    const GameState& game() const { return *game_; }
    GameLoop& loop() { return *loop_; }
    SignSet& signs() { return signs_; }
    const SignSettings& signSettings() const { return signSettings_; }
    WindowHost& host() { return host_; }
    ScoreKeeper& scores() { return scores_; }
    const KeyMap& keyMap() const { return keyMap_; }
    const QString& playerName() const { return playerName_; }
    const std::string& settingsPath() const { return settingsFile_; }

signals:
    // A step has run, and the finished game, if any, handed to the scores.
    void stepped();
    // A period passed paused: the paused frame went to the signs again.
    void pausedPeriod();
    // The game and its clock stood still or went on, or the player's pause
    // changed.
    void pauseChanged();

private:
    // `sound`: the remembered sound choices, read once.
    GameSession(const FileLocations& files, const WindowSettings& sound, QObject* parent);
    void afterStep();
    // Paused while a game is in progress and the player asked for it or it
    // is held; `userWas` is the player's pause before the change.
    void updatePause(bool userWas);

    std::string settingsFile_;
    std::unique_ptr<GameState> game_;
    AppSettings settings_;
    WindowHost host_;
    SignSettings signSettings_;
    SignSet signs_;
    GameLoop* loop_ = nullptr;
    ScoreKeeper scores_;
    KeyMap keyMap_;
    QString playerName_;
    NameWanted nameWanted_;
    bool userPaused_ = false;
    bool held_ = false;
};

}   // namespace marshdash
