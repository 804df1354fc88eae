#pragma once
// The one top-level window: owns the game, the link to the sign and the
// playfield; offers the File and Help menus.

#include <QMainWindow>
#include <memory>

#include "app/host.h"
#include "app/locations.h"
#include "game/state.h"
#include "terminal/link.h"

class QMenu;

namespace marshdash {

class Playfield;

// Menu command identifiers, kept as the actions' data.
enum Command : int {
    ID_FILE_NEW = 0xE100,
    ID_APP_ABOUT = 0xE140,
    ID_APP_EXIT = 0xE141,
};

class MainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Sets the game up: settings from next to `programPath`, the link, the
    // timer, the attract screen, a 400 x 200 client area, the start cue.
    explicit MainFrame(const char* programPath);
    // The same with the files found where `files` says: scenes and cues from
    // its data folder, the settings from its settings file.
    explicit MainFrame(const FileLocations& files);
    ~MainFrame() override;

    GameState& gameState() { return *game; }
    TerminalLink& terminalLink() { return link; }
    Playfield* playfield() const { return field; }
    QMenu* fileMenu() const { return file; }
    QMenu* helpMenu() const { return help; }

    // The one handler of every menu command.
    void onCommand(int id);

    const std::string& settingsPath() const { return settingsFile; }

signals:
    // The close has been handled; the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::string settingsFile;
    std::unique_ptr<GameState> game;
    WindowHost host;
    TerminalLink link;
    Playfield* field = nullptr;
    QMenu* file = nullptr;
    QMenu* help = nullptr;
    bool closeHandled = false;
};

}  // namespace marshdash
