#pragma once
// The one top-level window over a game session: the playfield, the menus
// and their dialogs, zoom and full screen, the status bar. The game itself,
// its signs, sound, scores and keys are the session's.

#include <QMainWindow>
#include <cstdint>
#include <memory>

#include "app/game_session.h"
#include "app/locations.h"

class QDialog;
class QMenu;

namespace marshdash {

class GameStatusBar;
class Gamepads;
class MainMenus;
class NameDialog;
class Playfield;
class WindowView;

class MainFrame : public QMainWindow {
    Q_OBJECT
public:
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
    QMenu* fileMenu() const;
    QMenu* viewMenu() const;
    QMenu* optionsMenu() const;
    QMenu* helpMenu() const;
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
    void createMenus();
    // The menu commands that are more than a call.
    void newGame();
    void toggleSound();
    void setVolume(int step);
    void showSigns();
    void showKeys();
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
    void afterStep();
    // The status bar from the game and the signs as they are now.
    void showStatus();
    void askForName(int place, const HighScoreEntry& entry);
    // While a dialog that is not modal is open: no key reaches the game and
    // no command runs but Exit; the game is held as under any dialog.
    void holdForDialog(bool hold);

    std::unique_ptr<GameSession> session_;
    Playfield* field_ = nullptr;
    GameStatusBar* status_ = nullptr;
    Gamepads* pads_ = nullptr;
    std::unique_ptr<WindowView> view_;
    MainMenus* menus_ = nullptr;
    bool menuOpen_ = false;
    int openDialogs_ = 0;
    bool closeHandled_ = false;
    NameDialog* nameDialog_ = nullptr;   // while a name is asked for
};

}   // namespace marshdash
