#pragma once
// The one top-level window over a game session: the playfield, the File,
// View, Options and Help menus and their dialogs, zoom, full screen and the
// status bar. The game itself, its signs, sound, scores and keys are the
// session's.

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/game_session.h"
#include "app/locations.h"
#include "app/settings.h"

class QActionGroup;
class QDialog;
class QMenu;

namespace marshdash {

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

    // A session over the files where `files` says (see GameSession), shown
    // with the remembered zoom, full screen and status bar, and started.
    // `startMuted`: no sound this run, whatever the settings say.
    explicit MainFrame(const FileLocations& files, bool startMuted = false);
    ~MainFrame() override;

    GameSession& session() { return *session_; }
    Playfield* playfield() const { return field_; }
    GameStatusBar* gameStatusBar() const { return status_; }
    // The New High Score dialog while it is open, else null.
    NameDialog* nameDialog() const { return nameDialog_; }
    QMenu* fileMenu() const { return file_; }
    QMenu* viewMenu() const { return view_; }
    QMenu* optionsMenu() const { return options_; }
    QMenu* helpMenu() const { return help_; }
    Gamepads* gamepads() const { return pads_; }

    // The shortcuts the window's menus own, which no game key may take.
    QList<QKeySequence> menuKeys() const;
    bool pointerHidden() const;

signals:
    // The close has been handled; the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // One per menu command.
    void newGame();
    void showHighScores();
    void quitGame();
    void toggleStatusBar();
    void toggleSound();
    void setVolume(int step);
    void showSigns();
    void showKeys();
    void howToPlay();
    void about();

    void createMenus();
    void createPlayfield();
    void createStatusBar();
    void createInputs();
    void restoreView();
    // A menu item running `command`, then syncChecks.
    QAction* newAction(const char* text, const std::function<void()>& command, QKeySequence shortcut = {});
    QAction* newToggle(const char* text, const std::function<void()>& command, bool checked,
                       QKeySequence shortcut = {});
    void watchMenu(QMenu* menu);
    // Checkable items follow the state, whatever changed it.
    void syncChecks();
    // The window a dialog opens over: the active one, else this.
    QWidget* dialogOwner();
    // Runs a modal dialog; the game is paused while it is open.
    int runDialog(QDialog& dialog);
    // A key code from the playfield or a pad: Esc leaves full screen, any
    // other goes to the session.
    void takeKey(uint8_t code);
    // The session held while a menu or dialog is open or the window is not
    // the active one.
    void updateHeld();
    void pauseChanged();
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

    std::unique_ptr<GameSession> session_;
    WindowSettings choices_;
    Playfield* field_ = nullptr;
    GameStatusBar* status_ = nullptr;
    Gamepads* pads_ = nullptr;
    QMenu* file_ = nullptr;
    QMenu* view_ = nullptr;
    QMenu* options_ = nullptr;
    QMenu* volume_ = nullptr;
    QMenu* help_ = nullptr;
    QAction* exitAct_ = nullptr;
    QAction* fullScreenAct_ = nullptr;
    QAction* statusBarAct_ = nullptr;
    QAction* pauseAct_ = nullptr;
    QAction* soundAct_ = nullptr;
    QActionGroup* volumeGroup_ = nullptr;
    PointerHider* pointer_ = nullptr;
    int openMenus_ = 0;
    int openDialogs_ = 0;
    bool closeHandled_ = false;
    NameDialog* nameDialog_ = nullptr;   // while a name is asked for
};

}   // namespace marshdash
