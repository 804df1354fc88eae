#pragma once
// The one top-level window: owns the game, the signs and the
// playfield; offers the File, View, Options and Help menus, pause, zoom,
// full screen and the status bar.

#include <QMainWindow>
#include <cstdint>
#include <memory>

#include "app/host.h"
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

class GameStatusBar;
class Gamepads;
class Playfield;
class PointerHider;

// Menu command identifiers, kept as the actions' data.
enum Command : int {
    ID_FILE_NEW = 0xE100,
    ID_FILE_HIGH_SCORES = 0xE101,
    ID_APP_ABOUT = 0xE140,
    ID_APP_EXIT = 0xE141,
    ID_HELP_HOW_TO_PLAY = 0xE142,
    ID_VIEW_ACTUAL_SIZE = 0xE200,
    ID_VIEW_ZOOM_IN,
    ID_VIEW_ZOOM_OUT,
    ID_VIEW_FULL_SCREEN,
    ID_VIEW_STATUS_BAR,
    ID_OPTIONS_PAUSE = 0xE210,
    ID_OPTIONS_SOUND,
    ID_OPTIONS_VOLUME,   // + the step, 0..3
    ID_OPTIONS_SIGNS = 0xE220,
    ID_OPTIONS_KEYS = ID_OPTIONS_VOLUME + 4,
};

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
    // Drives these signs from now on and keeps them as the settings say.
    void useSigns(const SignSettings& next);
    WindowHost& windowHost() { return host_; }
    Playfield* playfield() const { return field_; }
    GameStatusBar* gameStatusBar() const { return status_; }
    QMenu* fileMenu() const { return file_; }
    QMenu* viewMenu() const { return view_; }
    QMenu* optionsMenu() const { return options_; }
    QMenu* helpMenu() const { return help_; }
    const WindowSettings& windowSettings() const { return choices_; }
    Gamepads* gamepads() const { return pads_; }

    // The one handler of every menu command.
    void onCommand(int id);

    // Every key code meant for the game comes through here, from the
    // keyboard (through the player's keys) or a pad: Esc leaves full screen; during a game the pause
    // keys (the player's, a pad's Start) pause and resume, and while paused
    // a key the game would act on resumes without reaching it; outside a
    // game they start one. Any other key is stored for the next tick.
    void gameKey(uint8_t code);

    // Runs a modal dialog; the game is paused while it is open.
    int runDialog(QDialog& dialog);

    // The name offered for a new high score.
    void setPlayerName(const QString& name) { playerName_ = name; }

    const KeyMap& keyMap() const { return keyMap_; }
    // The shortcuts the window's menus own, which no game key may take.
    QList<QKeySequence> menuKeys() const;

    bool isPaused() const;
    bool pointerHidden() const;

    const std::string& settingsPath() const { return settingsFile_; }

signals:
    // The close has been handled; the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QAction* addCommand(QMenu* menu, const char* text, int id, QKeySequence shortcut = {});
    void watchMenu(QMenu* menu);
    void updatePause();
    void setUserPaused(bool paused);
    void afterStep();
    void setZoom(int zoom);
    int largestZoom() const;
    int firstZoom() const;
    int zoomFitting(QSize room) const;
    void resizeField(QSize fieldSize);
    void setFullScreen(bool on);
    void fullScreenChanged();
    void changeChoices(const WindowSettings& next);
    void askForName(int place);
    bool confirmNewGame();

    std::string settingsFile_;
    std::unique_ptr<GameState> game_;
    AppSettings settings_;
    WindowSettings choices_;
    WindowHost host_;
    SignSettings signSettings_;
    SignSet signs_;
    Playfield* field_ = nullptr;
    GameStatusBar* status_ = nullptr;
    Gamepads* pads_ = nullptr;
    QMenu* file_ = nullptr;
    QMenu* view_ = nullptr;
    QMenu* options_ = nullptr;
    QMenu* help_ = nullptr;
    QAction* fullScreenAction_ = nullptr;
    QAction* statusBarAction_ = nullptr;
    QAction* pauseAction_ = nullptr;
    QAction* soundAction_ = nullptr;
    QActionGroup* volumeGroup_ = nullptr;
    PointerHider* pointer_ = nullptr;
    bool userPaused_ = false;
    int openMenus_ = 0;
    int openDialogs_ = 0;
    bool closeHandled_ = false;
    ScoreKeeper scores_;
    KeyMap keyMap_;
    QString playerName_;
};

}   // namespace marshdash
