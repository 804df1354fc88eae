#include "app/main_frame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <algorithm>

#include "app/about.h"
#include "app/gamepad.h"
#include "app/how_to_play.h"
#include "app/icon.h"
#include "app/keys.h"
#include "app/playfield.h"
#include "app/pointer_hider.h"
#include "app/settings.h"
#include "app/sign_state.h"
#include "app/status_bar.h"
#include "game/cues.h"
#include "game/flow.h"
#include "game/keys.h"

namespace marshdash {

namespace {

constexpr const char* VOLUME_TEXTS[SoundPlayer::VOLUME_STEPS] = {"&25 %", "&50 %", "&75 %", "&100 %"};

}  // namespace

// make_unique value-initialises the game: every field starts at zero, which
// is the attract screen with no score and no key.
MainFrame::MainFrame(const char* programPath, bool startMuted)
    : MainFrame(programFolderLocations(programPath), startMuted) {}

MainFrame::MainFrame(const FileLocations& files, bool startMuted)
    : settingsFile(files.settingsPath),
      game(std::make_unique<GameState>()),
      settings(loadSettings(*game, files)),
      choices(loadWindowSettings(settingsFile)),
      host(*game, choices.muted || startMuted) {
    setWindowTitle(QStringLiteral("Marshdash"));
    setWindowIcon(programIcon());
    host.sound().setVolume(choices.volumeStep);

    // Menu texts as they read on the menu. The shortcuts are also the
    // window's own, so they work while the menu bar is hidden.
    file = menuBar()->addMenu(QStringLiteral("&File"));
    addCommand(file, "&New\tCtrl+N", ID_FILE_NEW, QKeySequence(Qt::CTRL | Qt::Key_N));
    file->addSeparator();
    addCommand(file, "E&xit", ID_APP_EXIT, QKeySequence(Qt::CTRL | Qt::Key_Q));

    view = menuBar()->addMenu(QStringLiteral("&View"));
    addCommand(view, "&Actual Size", ID_VIEW_ACTUAL_SIZE, QKeySequence(Qt::CTRL | Qt::Key_0));
    QAction* zoomIn = addCommand(view, "Zoom &In", ID_VIEW_ZOOM_IN, QKeySequence(Qt::CTRL | Qt::Key_Plus));
    // Ctrl+= as well: the same key without Shift on most layouts.
    zoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    addCommand(view, "Zoom &Out", ID_VIEW_ZOOM_OUT, QKeySequence(Qt::CTRL | Qt::Key_Minus));
    view->addSeparator();
    fullScreenAction = addCommand(view, "&Full Screen", ID_VIEW_FULL_SCREEN, QKeySequence(Qt::Key_F11));
    fullScreenAction->setCheckable(true);
    view->addSeparator();
    statusBarAction = addCommand(view, "&Status Bar", ID_VIEW_STATUS_BAR);
    statusBarAction->setCheckable(true);
    statusBarAction->setChecked(choices.statusBar);

    options = menuBar()->addMenu(QStringLiteral("&Options"));
    pauseAction = addCommand(options, "&Pause", ID_OPTIONS_PAUSE, QKeySequence(Qt::CTRL | Qt::Key_P));
    pauseAction->setCheckable(true);
    options->addSeparator();
    soundAction = addCommand(options, "&Sound", ID_OPTIONS_SOUND, QKeySequence(Qt::CTRL | Qt::Key_M));
    soundAction->setCheckable(true);
    soundAction->setChecked(!host.sound().muted());
    QMenu* volume = options->addMenu(QStringLiteral("&Volume"));
    volumeGroup = new QActionGroup(this);
    for (int step = 0; step < SoundPlayer::VOLUME_STEPS; ++step) {
        QAction* level = addCommand(volume, VOLUME_TEXTS[step], ID_OPTIONS_VOLUME + step);
        level->setCheckable(true);
        level->setChecked(step == choices.volumeStep);
        volumeGroup->addAction(level);
    }

    help = menuBar()->addMenu(QStringLiteral("&Help"));
    addCommand(help, "&How to Play", ID_HELP_HOW_TO_PLAY);
    help->addSeparator();
    addCommand(help, "&About Marshdash...", ID_APP_ABOUT);
    for (QMenu* menu : {file, view, options, volume, help}) watchMenu(menu);

    link.openLink(settings.ipAddress, settings.ipPort);

    field = new Playfield(*game, host, link, this);
    setCentralWidget(field);
    field->setKeyHandler([this](int code) { gameKey(code); });
    connect(field, &Playfield::menuKeyPressed, this, [this] {
        if (!isFullScreen()) menuBar()->setActiveAction(file->menuAction());
    });
    connect(field, &Playfield::stepped, this, &MainFrame::afterStep);
    field->startTicking(settings.updateSpeed);

    status = new GameStatusBar(this);
    setStatusBar(status);
    status->setVisible(choices.statusBar);

    // Pad presses reach the game as the keyboard's keys do.
    pads = new Gamepads(this);
    connect(pads, &Gamepads::keyPressed, this, &MainFrame::gameKey);

    pointer = new PointerHider(this, POINTER_HIDE_MS);

    clearDisplay(*game);
    status->showValues(statusOf(*game, signState(link)));

    choices.zoom = std::min(choices.zoom, largestZoom());
    resizeField(QSize(CLIENT_WIDTH, CLIENT_HEIGHT) * choices.zoom);
    if (choices.fullScreen) setWindowState(windowState() | Qt::WindowFullScreen);
    field->setFocus();
    host.playSound(cue::START);
}

MainFrame::~MainFrame() {
    if (link.isOpen()) link.closeLink();
}

QAction* MainFrame::addCommand(QMenu* menu, const char* text, int id, QKeySequence shortcut) {
    QAction* action = menu->addAction(QString::fromLatin1(text));
    action->setData(id);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        addAction(action);
    }
    connect(action, &QAction::triggered, this, [this, id] { onCommand(id); });
    return action;
}

// An open menu holds the game.
void MainFrame::watchMenu(QMenu* menu) {
    connect(menu, &QMenu::aboutToShow, this, [this] {
        ++openMenus;
        updatePause();
    });
    connect(menu, &QMenu::aboutToHide, this, [this] {
        openMenus = std::max(0, openMenus - 1);
        updatePause();
    });
}

void MainFrame::onCommand(int id) {
    WindowSettings next = choices;
    switch (id) {
    case ID_APP_EXIT:
        // Posted: the close runs when the event loop reaches it.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        break;
    case ID_APP_ABOUT: {
        QWidget* owner = QApplication::activeWindow();
        AboutDialog about(owner != nullptr ? owner : this);
        runDialog(about);
        break;
    }
    case ID_HELP_HOW_TO_PLAY: {
        QWidget* owner = QApplication::activeWindow();
        HowToPlayDialog howTo(owner != nullptr ? owner : this, field->frameFont());
        runDialog(howTo);
        break;
    }
    case ID_FILE_NEW:
        newGame(*game);
        userPaused = false;
        updatePause();
        status->showValues(statusOf(*game, signState(link)));
        break;
    case ID_VIEW_ACTUAL_SIZE: setZoom(1); break;
    case ID_VIEW_ZOOM_IN: setZoom(choices.zoom + 1); break;
    case ID_VIEW_ZOOM_OUT: setZoom(choices.zoom - 1); break;
    case ID_VIEW_FULL_SCREEN: setFullScreen(!isFullScreen()); break;
    case ID_VIEW_STATUS_BAR: {
        const QSize fieldSize = field->size();
        next.statusBar = !choices.statusBar;
        status->setVisible(next.statusBar);
        layout()->activate();   // the smallest size without the bar, before the resize
        changeChoices(next);
        // The playfield keeps its size; the window grows or shrinks.
        if (!isFullScreen() && !isMaximized()) resizeField(fieldSize);
        break;
    }
    case ID_OPTIONS_PAUSE: setUserPaused(!userPaused); break;
    case ID_OPTIONS_SOUND:
        next.muted = !host.sound().muted();
        host.sound().setMuted(next.muted);
        changeChoices(next);
        break;
    default:
        if (id >= ID_OPTIONS_VOLUME && id < ID_OPTIONS_VOLUME + SoundPlayer::VOLUME_STEPS) {
            next.volumeStep = id - ID_OPTIONS_VOLUME;
            host.sound().setVolume(next.volumeStep);
            changeChoices(next);
        }
        break;
    }
    // Checkable items follow the state, whatever toggled them.
    fullScreenAction->setChecked(isFullScreen());
    statusBarAction->setChecked(choices.statusBar);
    pauseAction->setChecked(userPaused);
    soundAction->setChecked(!host.sound().muted());
    volumeGroup->actions()[choices.volumeStep]->setChecked(true);
}

void MainFrame::gameKey(int code) {
    if (code == key::ESCAPE && isFullScreen()) {
        setFullScreen(false);
        return;
    }
    if (!gameInProgress(*game)) {
        field->storeKey(code);
        return;
    }
    if (code == key::LETTER_P || code == key::PAUSE) {
        setUserPaused(!userPaused);
        return;
    }
    if (isPaused()) {
        // The key only resumes: the frog does not also move.
        if (userPaused && keyActs(*game, static_cast<int8_t>(static_cast<uint8_t>(code)))) setUserPaused(false);
        return;
    }
    field->storeKey(code);
}

int MainFrame::runDialog(QDialog& dialog) {
    ++openDialogs;
    updatePause();
    const int result = dialog.exec();
    --openDialogs;
    updatePause();
    return result;
}

bool MainFrame::isPaused() const { return field->isPaused(); }

bool MainFrame::pointerHidden() const { return pointer->pointerHidden(); }

void MainFrame::setUserPaused(bool paused) {
    userPaused = paused && gameInProgress(*game);
    updatePause();
    pauseAction->setChecked(userPaused);
}

// Paused while a game is in progress and the player asked for it, a menu
// or dialog is open, or the window is not the active one.
void MainFrame::updatePause() {
    if (!gameInProgress(*game)) userPaused = false;
    const bool held = openMenus > 0 || openDialogs > 0 || !isActiveWindow();
    const bool pause = gameInProgress(*game) && (userPaused || held);
    if (pause == field->isPaused()) return;
    if (pause) {
        host.clock().pause();
    } else {
        host.clock().resume();
    }
    field->setPaused(pause);
}

void MainFrame::afterStep() {
    status->showValues(statusOf(*game, signState(link)));
    updatePause();
}

// The largest zoom whose window fits the screen's free area.
int MainFrame::largestZoom() const {
    const QScreen* where = screen();
    if (where == nullptr) return 1;
    const QSize room = where->availableGeometry().size();
    const int chrome = menuBar()->sizeHint().height() + (choices.statusBar ? status->sizeHint().height() : 0);
    const int fits = std::min(room.width() / CLIENT_WIDTH, (room.height() - chrome) / CLIENT_HEIGHT);
    return std::clamp(fits, 1, MAX_ZOOM);
}

void MainFrame::setZoom(int zoom) {
    WindowSettings next = choices;
    next.zoom = std::clamp(zoom, 1, largestZoom());
    changeChoices(next);
    if (isFullScreen()) return;   // applies when the window is back
    if (isMaximized()) showNormal();
    resizeField(QSize(CLIENT_WIDTH, CLIENT_HEIGHT) * next.zoom);
}

// Sizes the window so that the playfield gets `fieldSize`.
void MainFrame::resizeField(QSize fieldSize) {
    int height = fieldSize.height();
    if (!isFullScreen()) height += menuBar()->sizeHint().height();
    if (choices.statusBar) height += status->sizeHint().height();
    resize(fieldSize.width(), height);
}

void MainFrame::setFullScreen(bool on) {
    if (on == isFullScreen()) return;
    if (on) {
        showFullScreen();
    } else {
        showNormal();
        resizeField(QSize(CLIENT_WIDTH, CLIENT_HEIGHT) * choices.zoom);
    }
}

void MainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (field == nullptr) return;   // still being set up
    if (event->type() == QEvent::WindowStateChange) fullScreenChanged();
    if (event->type() == QEvent::ActivationChange) updatePause();
}

// The menu bar hides in full screen and the pointer after a while still.
void MainFrame::fullScreenChanged() {
    const bool on = isFullScreen();
    menuBar()->setVisible(!on);
    fullScreenAction->setChecked(on);
    // Moves without a button pressed count too.
    field->setMouseTracking(on);
    status->setMouseTracking(on);
    pointer->setEnabled(on);
    WindowSettings next = choices;
    next.fullScreen = on;
    changeChoices(next);
}

void MainFrame::changeChoices(const WindowSettings& next) {
    saveWindowSettings(settingsFile, choices, next);
    choices = next;
}

void MainFrame::closeEvent(QCloseEvent* event) {
    event->accept();
    if (closeHandled) return;   // the window is already going away
    closeHandled = true;
    saveHighScore(*game, settingsFile);
    if (link.isOpen()) link.closeLink();
    emit closed();
}

}  // namespace marshdash
