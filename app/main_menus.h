#pragma once
// The window's menu bar: File, View, Options (with Volume) and Help, each
// item running its command and then setting every checkable item from the
// state, whatever changed it; the shortcuts, which are the window's own so
// they work while the menu bar is hidden; and whether a menu is open.

#include <QList>
#include <QObject>
#include <functional>

class QAction;
class QActionGroup;
class QKeySequence;
class QMainWindow;
class QMenu;

namespace marshdash {

// What each menu item does.
struct MenuCommands {
    std::function<void()> newGame, highScores, quit;
    std::function<void(int zoom)> zoomTo;   // 1 for Actual Size
    std::function<void(int step)> zoomBy;
    std::function<void()> fullScreen, statusBar, pause, sound;
    std::function<void(int step)> volume;
    std::function<void()> signs, keys, howToPlay, about;
};

// What the checkable items show.
struct MenuChecks {
    bool fullScreen = false;
    bool statusBar = false;
    bool paused = false;   // the player's pause
    bool sound = false;
    int volumeStep = 0;
};

class MainMenus : public QObject {
    Q_OBJECT
public:
    // Builds the menus on `window`'s menu bar; `checks` gives the state the
    // checkable items show; `menuOpen` hears a menu open or the last one close.
    MainMenus(QMainWindow& window, MenuCommands commands, std::function<MenuChecks()> checks,
              std::function<void(bool open)> menuOpen);

    QMenu* file() const { return file_; }
    QMenu* view() const { return view_; }
    QMenu* options() const { return options_; }
    QMenu* help() const { return help_; }

    // Every checkable item as the state is now.
    void sync();
    void setFullScreenChecked(bool on);
    void setPauseChecked(bool on);
    // No command runs but Exit, and the menu bar takes no click.
    void hold(bool on);
    // The shortcuts the menus own, which no game key may take.
    QList<QKeySequence> keys() const;

private:
    QAction* item(QMenu* menu, const char* text, const std::function<void()>& command, const QKeySequence& shortcut);
    QAction* toggle(QMenu* menu, const char* text, const std::function<void()>& command, const QKeySequence& shortcut);
    void watch(QMenu* menu);

    QMainWindow& window_;
    MenuCommands commands_;
    std::function<MenuChecks()> checks_;
    std::function<void(bool)> menuOpen_;
    int openMenus_ = 0;
    QMenu* file_ = nullptr;
    QMenu* view_ = nullptr;
    QMenu* options_ = nullptr;
    QMenu* volume_ = nullptr;
    QMenu* help_ = nullptr;
    QAction* exit_ = nullptr;
    QAction* fullScreen_ = nullptr;
    QAction* statusBar_ = nullptr;
    QAction* pause_ = nullptr;
    QAction* sound_ = nullptr;
    QActionGroup* volumeGroup_ = nullptr;
};

}   // namespace marshdash
