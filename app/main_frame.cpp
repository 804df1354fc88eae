#include "app/main_frame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <algorithm>

#include "app/about.h"
#include "app/game_loop.h"
#include "app/gamepad.h"
#include "app/high_scores_dialog.h"
#include "app/how_to_play.h"
#include "icon/icon.h"
#include "app/key_guide.h"
#include "app/qt_keys.h"
#include "app/keys_dialog.h"
#include "app/name_dialog.h"
#include "app/playfield.h"
#include "app/pointer_hider.h"
#include "app/settings.h"
#include "app/sign_state.h"
#include "app/signs_dialog.h"
#include "app/status_bar.h"
#include "game/cues.h"
#include "game/flow.h"
#include "game/keys.h"

namespace marshdash {

namespace {

constexpr const char* VOLUME_TEXTS[SoundPlayer::VOLUME_STEPS] = {"&25 %", "&50 %", "&75 %", "&100 %"};

}   // namespace

// make_unique value-initialises the game: every field starts at zero, which
// is the attract screen with no score and no key.
MainFrame::MainFrame(const char* programPath, bool startMuted)
    : MainFrame(programFolderLocations(programPath), startMuted) {}

MainFrame::MainFrame(const FileLocations& files, bool startMuted)
    : settingsFile_(files.settingsPath),
      game_(std::make_unique<GameState>()),
      settings_(loadSettings(*game_, files)),
      choices_(loadWindowSettings(settingsFile_)),
      host_(*game_, choices_.muted || startMuted),
      signSettings_(loadSignSettings(settings_, settingsFile_, stderr)),
      scores_(settingsFile_, game_->highScore, this,
              [this](int place, const HighScoreEntry& entry) { askForName(place, entry); }),
      keyMap_(loadKeyMap(settingsFile_)),
      playerName_(loginName()) {
    setWindowTitle(QStringLiteral("Marshdash"));
    setWindowIcon(programIcon());
    // The icon's larger sizes come from marshdash.desktop's theme icons.
    QGuiApplication::setDesktopFileName(QStringLiteral("marshdash"));
    host_.sound().setVolume(choices_.volumeStep);

    createActions();
    createMenus();

    signs_.open(signSettings_.active());

    createPlayfield();
    createLoop();
    createStatusBar();
    createInputs();

    clearDisplay(*game_);
    showStatus();
    restoreView();
    field_->setFocus();
    host_.playSound(cue::START);
}

MainFrame::~MainFrame() { signs_.close(); }

void MainFrame::createPlayfield() {
    field_ = new Playfield(*game_, this);
    setCentralWidget(field_);
    field_->setKeyHandler([this](uint8_t code) { gameKey(code); });
    field_->setKeyMap(keyMap_);
    connect(field_, &Playfield::menuKeyPressed, this, [this] {
        if (!isFullScreen()) menuBar()->setActiveAction(file_->menuAction());
    });
}

void MainFrame::createLoop() {
    loop_ = new GameLoop(*game_, host_, signs_, *field_, this);
    connect(loop_, &GameLoop::stepped, this, &MainFrame::afterStep);
    // Paused, the links are still looked after: their states show at once.
    connect(loop_, &GameLoop::pausedPeriod, this, &MainFrame::showStatus);
    loop_->start(settings_.updateSpeed);
}

void MainFrame::createStatusBar() {
    status_ = new GameStatusBar(this);
    setStatusBar(status_);
    status_->setSigns(&signs_);
    status_->setVisible(choices_.statusBar);
}

// Pad presses reach the game as the keyboard's keys do; the pointer hides
// while still in full screen.
void MainFrame::createInputs() {
    pads_ = new Gamepads(this);
    connect(pads_, &Gamepads::gameKeyPressed, this, &MainFrame::gameKey);
    pointer_ = new PointerHider(this, POINTER_HIDE_MS);
}

// The remembered zoom, clamped to the screen, or a first one that fits; full
// screen if the window was left so.
void MainFrame::restoreView() {
    choices_.zoom = choices_.zoomSaved ? std::min(choices_.zoom, largestZoom()) : firstZoom();
    resizeField(QSize(CLIENT_WIDTH, CLIENT_HEIGHT) * choices_.zoom);
    if (choices_.fullScreen) setWindowState(windowState() | Qt::WindowFullScreen);
}

// Menu texts as they read on the menu. The shortcuts are also the window's
// own, so they work while the menu bar is hidden.
void MainFrame::createActions() {
    newAct_ = newAction("&New\tCtrl+N", &MainFrame::newGame, QKeySequence(Qt::CTRL | Qt::Key_N));
    highScoresAct_ = newAction("&High Scores...", &MainFrame::showHighScores, QKeySequence(Qt::CTRL | Qt::Key_H));
    exitAct_ = newAction("E&xit", &MainFrame::exit, QKeySequence(Qt::CTRL | Qt::Key_Q));

    actualSizeAct_ = newAction("&Actual Size", &MainFrame::actualSize, QKeySequence(Qt::CTRL | Qt::Key_0));
    zoomInAct_ = newAction("Zoom &In", &MainFrame::zoomIn, QKeySequence(Qt::CTRL | Qt::Key_Plus));
    // Ctrl+= as well: the same key without Shift on most layouts.
    zoomInAct_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    zoomOutAct_ = newAction("Zoom &Out", &MainFrame::zoomOut, QKeySequence(Qt::CTRL | Qt::Key_Minus));
    fullScreenAct_ = newToggle("&Full Screen", &MainFrame::toggleFullScreen, false, QKeySequence(Qt::Key_F11));
    statusBarAct_ = newToggle("&Status Bar", &MainFrame::toggleStatusBar, choices_.statusBar);

    pauseAct_ = newToggle("&Pause", &MainFrame::togglePause, false, QKeySequence(Qt::CTRL | Qt::Key_P));
    soundAct_ =
        newToggle("&Sound", &MainFrame::toggleSound, !host_.sound().muted(), QKeySequence(Qt::CTRL | Qt::Key_M));
    volumeGroup_ = new QActionGroup(this);
    for (int step = 0; step < SoundPlayer::VOLUME_STEPS; ++step) {
        auto* level = new QAction(QString::fromLatin1(VOLUME_TEXTS[step]), this);
        volumeGroup_->addAction(level);
        level->setCheckable(true);
        level->setChecked(step == choices_.volumeStep);
        connect(level, &QAction::triggered, this, [this, step] { setVolume(step); });
        connect(level, &QAction::triggered, this, &MainFrame::syncChecks);
    }
    signsAct_ = newAction("Si&gns...", &MainFrame::showSigns);
    keysAct_ = newAction("&Keys...", &MainFrame::showKeys);

    howToPlayAct_ = newAction("&How to Play", &MainFrame::howToPlay, QKeySequence(Qt::Key_F1));
    aboutAct_ = newAction("&About Marshdash...", &MainFrame::about);
}

QAction* MainFrame::newAction(const char* text, void (MainFrame::*slot)(), QKeySequence shortcut) {
    auto* action = new QAction(QString::fromLatin1(text), this);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        addAction(action);
    }
    connect(action, &QAction::triggered, this, slot);
    connect(action, &QAction::triggered, this, &MainFrame::syncChecks);
    return action;
}

QAction* MainFrame::newToggle(const char* text, void (MainFrame::*slot)(), bool checked, QKeySequence shortcut) {
    QAction* action = newAction(text, slot, shortcut);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

void MainFrame::createMenus() {
    file_ = menuBar()->addMenu(QStringLiteral("&File"));
    file_->addAction(newAct_);
    file_->addAction(highScoresAct_);
    file_->addSeparator();
    file_->addAction(exitAct_);

    view_ = menuBar()->addMenu(QStringLiteral("&View"));
    view_->addAction(actualSizeAct_);
    view_->addAction(zoomInAct_);
    view_->addAction(zoomOutAct_);
    view_->addSeparator();
    view_->addAction(fullScreenAct_);
    view_->addSeparator();
    view_->addAction(statusBarAct_);

    options_ = menuBar()->addMenu(QStringLiteral("&Options"));
    options_->addAction(pauseAct_);
    options_->addSeparator();
    options_->addAction(soundAct_);
    volume_ = options_->addMenu(QStringLiteral("&Volume"));
    volume_->addActions(volumeGroup_->actions());
    options_->addSeparator();
    options_->addAction(signsAct_);
    options_->addAction(keysAct_);

    help_ = menuBar()->addMenu(QStringLiteral("&Help"));
    help_->addAction(howToPlayAct_);
    help_->addSeparator();
    help_->addAction(aboutAct_);
    for (QMenu* menu : {file_, view_, options_, volume_, help_}) watchMenu(menu);
}

// An open menu holds the game.
void MainFrame::watchMenu(QMenu* menu) {
    connect(menu, &QMenu::aboutToShow, this, [this] {
        ++openMenus_;
        updatePause();
    });
    connect(menu, &QMenu::aboutToHide, this, [this] {
        openMenus_ = std::max(0, openMenus_ - 1);
        updatePause();
    });
}

QWidget* MainFrame::dialogOwner() {
    QWidget* owner = QApplication::activeWindow();
    return owner != nullptr ? owner : this;
}

void MainFrame::newGame() {
    if (!confirmNewGame()) return;
    marshdash::newGame(*game_);
    userPaused_ = false;
    updatePause();
    showStatus();
}

void MainFrame::showHighScores() {
    HighScoresDialog table(dialogOwner(), settingsFile_);
    runDialog(table);
}

void MainFrame::exit() {
    // Posted: the close runs when the event loop reaches it.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void MainFrame::actualSize() { setZoom(1); }

void MainFrame::zoomIn() { setZoom(choices_.zoom + 1); }

void MainFrame::zoomOut() { setZoom(choices_.zoom - 1); }

void MainFrame::toggleFullScreen() { setFullScreen(!isFullScreen()); }

void MainFrame::toggleStatusBar() {
    const QSize fieldSize = field_->size();
    WindowSettings next = choices_;
    next.statusBar = !choices_.statusBar;
    status_->setVisible(next.statusBar);
    layout()->activate();   // the smallest size without the bar, before the resize
    changeChoices(next);
    // The playfield keeps its size; the window grows or shrinks.
    if (!isFullScreen() && !isMaximized()) resizeField(fieldSize);
}

void MainFrame::togglePause() { setUserPaused(!userPaused_); }

void MainFrame::toggleSound() {
    WindowSettings next = choices_;
    next.muted = !host_.sound().muted();
    host_.sound().setMuted(next.muted);
    changeChoices(next);
}

void MainFrame::setVolume(int step) {
    WindowSettings next = choices_;
    next.volumeStep = step;
    host_.sound().setVolume(step);
    changeChoices(next);
}

void MainFrame::showSigns() {
    SignsDialog signs(dialogOwner(), signs_, signSettings_, settingsFile_,
                      [this](const SignSettings& next) { useSigns(next); });
    // The bar says what the dialog's list says, as it says it.
    connect(&signs, &SignsDialog::statesShown, this, &MainFrame::showStatus);
    runDialog(signs);
}

void MainFrame::showKeys() {
    KeysDialog keys(dialogOwner(), keyMap_, menuKeys());
    if (runDialog(keys) != QDialog::Accepted || keys.keyMap() == keyMap_) return;
    keyMap_ = keys.keyMap();
    field_->setKeyMap(keyMap_);
    saveKeyMap(settingsFile_, keyMap_);
}

void MainFrame::howToPlay() {
    HowToPlayDialog howTo(dialogOwner(), field_->frameFont(), keyGuide(keyMap_, menuBar()));
    runDialog(howTo);
}

void MainFrame::about() {
    AboutDialog about(dialogOwner());
    runDialog(about);
}

void MainFrame::syncChecks() {
    fullScreenAct_->setChecked(isFullScreen());
    statusBarAct_->setChecked(choices_.statusBar);
    pauseAct_->setChecked(userPaused_);
    soundAct_->setChecked(!host_.sound().muted());
    volumeGroup_->actions()[choices_.volumeStep]->setChecked(true);
}

void MainFrame::gameKey(uint8_t code) {
    if (code == key::ESCAPE && isFullScreen()) {
        setFullScreen(false);
        return;
    }
    const bool pauseKey = code == key::PAUSE || code == key::PLAY;
    if (!gameInProgress(*game_)) {
        // Outside a game the pause keys start one, as any key does.
        field_->storeKey(pauseKey ? key::RETURN : code);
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
    field_->storeKey(code);
}

QList<QKeySequence> MainFrame::menuKeys() const {
    QList<QKeySequence> keys;
    for (const QAction* action : actions()) keys << action->shortcuts();
    return keys;
}

int MainFrame::runDialog(QDialog& dialog) {
    ++openDialogs_;
    updatePause();
    const int result = dialog.exec();
    --openDialogs_;
    updatePause();
    return result;
}

bool MainFrame::isPaused() const { return loop_->isPaused(); }

bool MainFrame::pointerHidden() const { return pointer_->pointerHidden(); }

void MainFrame::setUserPaused(bool paused) {
    userPaused_ = paused && gameInProgress(*game_);
    updatePause();
    pauseAct_->setChecked(userPaused_);
}

// Paused while a game is in progress and the player asked for it, a menu
// or dialog is open, or the window is not the active one.
void MainFrame::updatePause() {
    if (!gameInProgress(*game_)) userPaused_ = false;
    const bool held = openMenus_ > 0 || openDialogs_ > 0 || !isActiveWindow();
    const bool pause = gameInProgress(*game_) && (userPaused_ || held);
    if (pause == loop_->isPaused()) return;
    if (pause) {
        host_.clock().pause();
    } else {
        host_.clock().resume();
    }
    loop_->setPaused(pause);
    field_->setPaused(pause);
}

void MainFrame::showStatus() { status_->showValues(statusOf(*game_, signStatus(signs_))); }

void MainFrame::afterStep() {
    // A game that ended is handed to the score writer; the name is asked for
    // once its entry is saved (askForName).
    scores_.afterStep(*game_, playerName_);
    showStatus();
    updatePause();
    pads_->rideStep();
}

// Not modal: a modal dialog would leave the window's close unheard. The
// window takes no key and no command meanwhile, as under a modal dialog,
// and goes on showing the screens the signs show.
void MainFrame::askForName(int place, const HighScoreEntry& entry) {
    if (closeHandled_ || nameDialog_ != nullptr) return;
    nameDialog_ = new NameDialog(this, place, entry.score, playerName_);
    connect(nameDialog_, &QDialog::finished, this, [this, entry](int result) {
        NameDialog* ask = nameDialog_;
        nameDialog_ = nullptr;
        ask->deleteLater();
        holdForDialog(false);
        if (result != QDialog::Accepted) return;
        playerName_ = ask->name();
        scores_.rename(entry, playerName_);
    });
    holdForDialog(true);
    nameDialog_->show();
    nameDialog_->activateWindow();
}

void MainFrame::holdForDialog(bool hold) {
    openDialogs_ += hold ? 1 : -1;
    menuBar()->setEnabled(!hold);
    field_->setEnabled(!hold);
    for (QAction* action : actions())
        if (action != exitAct_) action->setEnabled(!hold);
    if (!hold) field_->setFocus();
    updatePause();
}

// Only a game in progress is worth asking about; Return confirms.
bool MainFrame::confirmNewGame() {
    if (!gameInProgress(*game_)) return true;
    QMessageBox ask(QMessageBox::Question, QStringLiteral("New Game"),
                    QStringLiteral("Abandon the game in progress and start a new one?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    ask.setDefaultButton(QMessageBox::Yes);
    return runDialog(ask) == QMessageBox::Yes;
}

// The largest zoom whose window fits the screen's free area.
int MainFrame::largestZoom() const {
    const QScreen* where = screen();
    return where == nullptr ? 1 : zoomFitting(where->availableGeometry().size());
}

int MainFrame::zoomFitting(QSize room) const {
    const int chrome = menuBar()->sizeHint().height() + (choices_.statusBar ? status_->sizeHint().height() : 0);
    const int fits = std::min(room.width() / CLIENT_WIDTH, (room.height() - chrome) / CLIENT_HEIGHT);
    return std::clamp(fits, 1, MAX_ZOOM);
}

// The largest zoom whose window fits in two thirds of the screen's free
// width and height, for a first start.
int MainFrame::firstZoom() const {
    const QScreen* where = screen();
    return where == nullptr ? 1 : zoomFitting(where->availableGeometry().size() * 2 / 3);
}

void MainFrame::setZoom(int zoom) {
    WindowSettings next = choices_;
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
    if (choices_.statusBar) height += status_->sizeHint().height();
    resize(fieldSize.width(), height);
}

void MainFrame::setFullScreen(bool on) {
    if (on == isFullScreen()) return;
    if (on) {
        showFullScreen();
    } else {
        showNormal();
        resizeField(QSize(CLIENT_WIDTH, CLIENT_HEIGHT) * choices_.zoom);
    }
}

void MainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (pointer_ == nullptr) return;   // still being set up
    if (event->type() == QEvent::WindowStateChange) fullScreenChanged();
    if (event->type() == QEvent::ActivationChange) updatePause();
}

// The menu bar hides in full screen and the pointer after a while still.
void MainFrame::fullScreenChanged() {
    const bool on = isFullScreen();
    menuBar()->setVisible(!on);
    fullScreenAct_->setChecked(on);
    // Moves without a button pressed count too.
    field_->setMouseTracking(on);
    status_->setMouseTracking(on);
    pointer_->setEnabled(on);
    WindowSettings next = choices_;
    next.fullScreen = on;
    changeChoices(next);
}

void MainFrame::useSigns(const SignSettings& next) {
    signSettings_ = next;
    signs_.open(signSettings_.active());
    showStatus();
}

void MainFrame::changeChoices(const WindowSettings& next) {
    saveWindowSettings(settingsFile_, choices_, next);
    choices_ = next;
}

void MainFrame::closeEvent(QCloseEvent* event) {
    event->accept();
    if (closeHandled_) return;   // the window is already going away
    closeHandled_ = true;
    // The name asked for stays the one offered, under which the entry is saved.
    if (nameDialog_ != nullptr) nameDialog_->reject();
    // A game quit counts as ended: its score is recorded, and every save is
    // made before the program ends.
    scores_.quit(*game_, playerName_);
    signs_.close();
    emit closed();
}

}   // namespace marshdash
