#pragma once
// The one top-level window: owns the game, the signs and the
// playfield; offers the File, View, Options and Help menus, pause, zoom,
// full screen and the status bar.

#include <QMainWindow>
#include <cstdint>
#include <memory>

#include "app/window_host.h"
#include "app/key_map.h"
#include "app/locations.h"
#include "app/score_keeper.h"
#include "app/settings.h"
#include "game/state.h"
#include "app/sign_settings.h"
#include "terminal/sign_set.h"

class QActionGroup;
class QDialog;
class QMenu;

namespace marshdash {

class GameLoop;
class GameStatusBar;
class Gamepads;
class NameDialog;
class Playfield;
class PointerHider;

class MainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Mouse pointer hidden after this long still in full screen.
    static constexpr int POINTER_HIDE_MS = 2000;

    // Sets the game up: settings from next to `programPath`, the link, the
    // timer, the attract screen, the remembered zoom, full screen and
    // status bar, the start cue. `startMuted`: no sound this run, whatever
    // the settings say.
    explicit MainFrame(const char* programPath, bool startMuted = false);
    // The same with the files found where `files` says: scenes and cues from
    // its data folder, the settings from its settings file.
    explicit MainFrame(const FileLocations& files, bool startMuted = false);
    ~MainFrame() override;

    GameState& gameState() { return *game_; }
    SignSet& signs() { return signs_; }
    const SignSettings& signSettings() const { return signSettings_; }
    WindowHost& windowHost() { return host_; }
    Playfield* playfield() const { return field_; }
    GameLoop* gameLoop() const { return loop_; }
    GameStatusBar* gameStatusBar() const { return status_; }
    // The New High Score dialog while it is open, else null.
    NameDialog* nameDialog() const { return nameDialog_; }
    QMenu* fileMenu() const { return file_; }
    QMenu* viewMenu() const { return view_; }
    QMenu* optionsMenu() const { return options_; }
    QMenu* helpMenu() const { return help_; }
    Gamepads* gamepads() const { return pads_; }

    // Every key code meant for the game comes through here, from the
    // keyboard (through the player's keys) or a pad: Esc leaves full screen; during a game the pause
    // keys (the player's, a pad's Start) pause and resume, and while paused
    // a key the game would act on resumes without reaching it; outside a
    // game they start one. Any other key is stored for the next tick.
    void gameKey(uint8_t code);

    const KeyMap& keyMap() const { return keyMap_; }
    // The shortcuts the window's menus own, which no game key may take.
    QList<QKeySequence> menuKeys() const;

    bool isPaused() const;
    bool pointerHidden() const;

    const std::string& settingsPath() const { return settingsFile_; }
    ScoreKeeper& scores() { return scores_; }

signals:
    // The close has been handled; the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    // One per menu command.
    void newGame();
    void showHighScores();
    void exit();
    void actualSize();
    void zoomIn();
    void zoomOut();
    void toggleFullScreen();
    void toggleStatusBar();
    void togglePause();
    void toggleSound();
    void setVolume(int step);
    void showSigns();
    void showKeys();
    void howToPlay();
    void about();

private:
    void createActions();
    void createMenus();
    void createPlayfield();
    void createLoop();
    void createStatusBar();
    void createInputs();
    void restoreView();
    QAction* newAction(const char* text, void (MainFrame::*slot)(), QKeySequence shortcut = {});
    QAction* newToggle(const char* text, void (MainFrame::*slot)(), bool checked, QKeySequence shortcut = {});
    void watchMenu(QMenu* menu);
    // Checkable items follow the state, whatever changed it.
    void syncChecks();
    // The window a dialog opens over: the active one, else this.
    QWidget* dialogOwner();
    // Runs a modal dialog; the game is paused while it is open.
    int runDialog(QDialog& dialog);
    // Drives these signs from now on and keeps them as the settings say.
    void useSigns(const SignSettings& next);
    void updatePause();
    void setUserPaused(bool paused);
    void afterStep();
    // The status bar from the game and the signs as they are now.
    void showStatus();
    void setZoom(int zoom);
    int largestZoom() const;
    int firstZoom() const;
    int zoomFitting(QSize room) const;
    void resizeField(QSize fieldSize);
    void setFullScreen(bool on);
    void fullScreenChanged();
    void changeChoices(const WindowSettings& next);
    void askForName(int place, const HighScoreEntry& entry);
    // While a dialog that is not modal is open: no key reaches the game and
    // no command runs but Exit; the game is held as under any dialog.
    void holdForDialog(bool hold);
    bool confirmNewGame();

    std::string settingsFile_;
    std::unique_ptr<GameState> game_;
    AppSettings settings_;
    WindowSettings choices_;
    WindowHost host_;
    SignSettings signSettings_;
    SignSet signs_;
    Playfield* field_ = nullptr;
    GameLoop* loop_ = nullptr;
    GameStatusBar* status_ = nullptr;
    Gamepads* pads_ = nullptr;
    QMenu* file_ = nullptr;
    QMenu* view_ = nullptr;
    QMenu* options_ = nullptr;
    QMenu* volume_ = nullptr;
    QMenu* help_ = nullptr;
    QAction* newAct_ = nullptr;
    QAction* highScoresAct_ = nullptr;
    QAction* exitAct_ = nullptr;
    QAction* actualSizeAct_ = nullptr;
    QAction* zoomInAct_ = nullptr;
    QAction* zoomOutAct_ = nullptr;
    QAction* fullScreenAct_ = nullptr;
    QAction* statusBarAct_ = nullptr;
    QAction* pauseAct_ = nullptr;
    QAction* soundAct_ = nullptr;
    QActionGroup* volumeGroup_ = nullptr;
    QAction* signsAct_ = nullptr;
    QAction* keysAct_ = nullptr;
    QAction* howToPlayAct_ = nullptr;
    QAction* aboutAct_ = nullptr;
    PointerHider* pointer_ = nullptr;
    bool userPaused_ = false;
    int openMenus_ = 0;
    int openDialogs_ = 0;
    bool closeHandled_ = false;
    ScoreKeeper scores_;
    KeyMap keyMap_;
    QString playerName_;
    NameDialog* nameDialog_ = nullptr;   // while a name is asked for
};

}   // namespace marshdash
