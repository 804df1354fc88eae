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
#include "app/key_guide.h"
#include "app/keys_dialog.h"
#include "app/name_dialog.h"
#include "app/playfield.h"
#include "app/pointer_hider.h"
#include "app/sign_state.h"
#include "app/signs_dialog.h"
#include "app/status_bar.h"
#include "game/flow.h"
#include "game/keys.h"
#include "icon/icon.h"

namespace marshdash {

namespace {

constexpr const char* VOLUME_TEXTS[SoundPlayer::VOLUME_STEPS] = {"&25 %", "&50 %", "&75 %", "&100 %"};

}   // namespace

MainFrame::MainFrame(const FileLocations& files, bool startMuted)
    : session_(std::make_unique<GameSession>(files, startMuted)),
      choices_(loadWindowSettings(session_->settingsPath())) {
    setWindowTitle(QStringLiteral("Marshdash"));
    setWindowIcon(programIcon());
    // The icon's larger sizes come from marshdash.desktop's theme icons.
    QGuiApplication::setDesktopFileName(QStringLiteral("marshdash"));

    createMenus();
    createPlayfield();
    createStatusBar();
    createInputs();
    connect(session_.get(), &GameSession::stepped, this, &MainFrame::afterStep);
    // Paused, the links are still looked after: their states show at once.
    connect(session_.get(), &GameSession::pausedPeriod, this, &MainFrame::showStatus);
    connect(session_.get(), &GameSession::pauseChanged, this, &MainFrame::pauseChanged);
    session_->setNameWanted([this](int place, const HighScoreEntry& entry) { askForName(place, entry); });

    showStatus();
    restoreView();
    field_->setFocus();
    session_->start();
}

MainFrame::~MainFrame() { session_->signs().close(); }

void MainFrame::createPlayfield() {
    field_ = new Playfield(session_->game(), this);
    setCentralWidget(field_);
    field_->setKeyHandler([this](uint8_t code) { takeKey(code); });
    field_->setKeyMap(session_->keyMap());
    connect(field_, &Playfield::menuKeyPressed, this, [this] {
        if (!isFullScreen()) menuBar()->setActiveAction(file_->menuAction());
    });
}

void MainFrame::createStatusBar() {
    status_ = new GameStatusBar(this);
    setStatusBar(status_);
    status_->setSigns(&session_->signs());
    status_->setVisible(choices_.statusBar);
}

// Pad presses reach the game as the keyboard's keys do; the pointer hides
// while still in full screen.
void MainFrame::createInputs() {
    pads_ = new Gamepads(this);
    connect(pads_, &Gamepads::gameKeyPressed, this, &MainFrame::takeKey);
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
void MainFrame::createMenus() {
    file_ = menuBar()->addMenu(QStringLiteral("&File"));
    file_->addAction(newAction(
        "&New\tCtrl+N", [this] { newGame(); }, QKeySequence(Qt::CTRL | Qt::Key_N)));
    file_->addAction(newAction(
        "&High Scores...", [this] { showHighScores(); }, QKeySequence(Qt::CTRL | Qt::Key_H)));
    file_->addSeparator();
    exitAct_ = newAction(
        "E&xit", [this] { quitGame(); }, QKeySequence(Qt::CTRL | Qt::Key_Q));
    file_->addAction(exitAct_);

    view_ = menuBar()->addMenu(QStringLiteral("&View"));
    view_->addAction(newAction(
        "&Actual Size", [this] { setZoom(1); }, QKeySequence(Qt::CTRL | Qt::Key_0)));
    QAction* zoomIn = newAction("Zoom &In", [this] { setZoom(choices_.zoom + 1); });
    // Ctrl+= as well: the same key without Shift on most layouts.
    zoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    addAction(zoomIn);
    view_->addAction(zoomIn);
    view_->addAction(newAction(
        "Zoom &Out", [this] { setZoom(choices_.zoom - 1); }, QKeySequence(Qt::CTRL | Qt::Key_Minus)));
    view_->addSeparator();
    fullScreenAct_ = newToggle(
        "&Full Screen", [this] { setFullScreen(!isFullScreen()); }, false, QKeySequence(Qt::Key_F11));
    view_->addAction(fullScreenAct_);
    view_->addSeparator();
    statusBarAct_ = newToggle(
        "&Status Bar", [this] { toggleStatusBar(); }, choices_.statusBar);
    view_->addAction(statusBarAct_);

    options_ = menuBar()->addMenu(QStringLiteral("&Options"));
    pauseAct_ = newToggle(
        "&Pause", [this] { session_->setUserPaused(!session_->userPaused()); }, false,
        QKeySequence(Qt::CTRL | Qt::Key_P));
    options_->addAction(pauseAct_);
    options_->addSeparator();
    soundAct_ = newToggle(
        "&Sound", [this] { toggleSound(); }, !session_->host().sound().muted(), QKeySequence(Qt::CTRL | Qt::Key_M));
    options_->addAction(soundAct_);
    volume_ = options_->addMenu(QStringLiteral("&Volume"));
    volumeGroup_ = new QActionGroup(this);
    for (int step = 0; step < SoundPlayer::VOLUME_STEPS; ++step) {
        QAction* level = newToggle(
            VOLUME_TEXTS[step], [this, step] { setVolume(step); }, step == choices_.volumeStep);
        volumeGroup_->addAction(level);
        volume_->addAction(level);
    }
    options_->addSeparator();
    options_->addAction(newAction("Si&gns...", [this] { showSigns(); }));
    options_->addAction(newAction("&Keys...", [this] { showKeys(); }));

    help_ = menuBar()->addMenu(QStringLiteral("&Help"));
    help_->addAction(newAction(
        "&How to Play", [this] { howToPlay(); }, QKeySequence(Qt::Key_F1)));
    help_->addSeparator();
    help_->addAction(newAction("&About Marshdash...", [this] { about(); }));
    for (QMenu* menu : {file_, view_, options_, volume_, help_}) watchMenu(menu);
}

QAction* MainFrame::newAction(const char* text, const std::function<void()>& command, QKeySequence shortcut) {
    auto* action = new QAction(QString::fromLatin1(text), this);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        addAction(action);
    }
    connect(action, &QAction::triggered, this, command);
    connect(action, &QAction::triggered, this, &MainFrame::syncChecks);
    return action;
}

QAction* MainFrame::newToggle(const char* text, const std::function<void()>& command, bool checked,
                              QKeySequence shortcut) {
    QAction* action = newAction(text, command, shortcut);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

// An open menu holds the game.
void MainFrame::watchMenu(QMenu* menu) {
    connect(menu, &QMenu::aboutToShow, this, [this] {
        ++openMenus_;
        updateHeld();
    });
    connect(menu, &QMenu::aboutToHide, this, [this] {
        openMenus_ = std::max(0, openMenus_ - 1);
        updateHeld();
    });
}

QWidget* MainFrame::dialogOwner() {
    QWidget* owner = QApplication::activeWindow();
    return owner != nullptr ? owner : this;
}

void MainFrame::newGame() {
    if (!confirmNewGame()) return;
    session_->newGame();
    showStatus();
}

void MainFrame::showHighScores() {
    HighScoresDialog table(dialogOwner(), session_->settingsPath());
    runDialog(table);
}

void MainFrame::quitGame() {
    // Posted: the close runs when the event loop reaches it.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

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

void MainFrame::toggleSound() {
    WindowSettings next = choices_;
    next.muted = !session_->host().sound().muted();
    session_->host().sound().setMuted(next.muted);
    changeChoices(next);
}

void MainFrame::setVolume(int step) {
    WindowSettings next = choices_;
    next.volumeStep = step;
    session_->host().sound().setVolume(step);
    changeChoices(next);
}

void MainFrame::showSigns() {
    SignsDialog signs(dialogOwner(), session_->signs(), session_->signSettings(), session_->settingsPath(),
                      [this](const SignSettings& next) {
                          session_->useSigns(next);
                          showStatus();
                      });
    // The bar says what the dialog's list says, as it says it.
    connect(&signs, &SignsDialog::statesShown, this, &MainFrame::showStatus);
    runDialog(signs);
}

void MainFrame::showKeys() {
    KeysDialog keys(dialogOwner(), session_->keyMap(), menuKeys());
    if (runDialog(keys) != QDialog::Accepted) return;
    session_->setKeyMap(keys.keyMap());
    field_->setKeyMap(session_->keyMap());
}

void MainFrame::howToPlay() {
    HowToPlayDialog howTo(dialogOwner(), field_->frameFont(), keyGuide(session_->keyMap(), menuBar()));
    runDialog(howTo);
}

void MainFrame::about() {
    AboutDialog about(dialogOwner());
    runDialog(about);
}

void MainFrame::syncChecks() {
    fullScreenAct_->setChecked(isFullScreen());
    statusBarAct_->setChecked(choices_.statusBar);
    pauseAct_->setChecked(session_->userPaused());
    soundAct_->setChecked(!session_->host().sound().muted());
    volumeGroup_->actions()[choices_.volumeStep]->setChecked(true);
}

void MainFrame::takeKey(uint8_t code) {
    if (code == key::ESCAPE && isFullScreen()) {
        setFullScreen(false);
    } else {
        session_->press(code);
    }
}

QList<QKeySequence> MainFrame::menuKeys() const {
    QList<QKeySequence> keys;
    for (const QAction* action : actions()) keys << action->shortcuts();
    return keys;
}

int MainFrame::runDialog(QDialog& dialog) {
    ++openDialogs_;
    updateHeld();
    const int result = dialog.exec();
    --openDialogs_;
    updateHeld();
    return result;
}

bool MainFrame::pointerHidden() const { return pointer_->pointerHidden(); }

void MainFrame::updateHeld() { session_->setHeld(openMenus_ > 0 || openDialogs_ > 0 || !isActiveWindow()); }

void MainFrame::pauseChanged() {
    field_->setPaused(session_->isPaused());
    pauseAct_->setChecked(session_->userPaused());
}

void MainFrame::showStatus() { status_->showValues(statusOf(session_->game(), signStatus(session_->signs()))); }

void MainFrame::afterStep() {
    field_->repaintChanged();
    showStatus();
    updateHeld();
    pads_->rideStep();
}

// Not modal: a modal dialog would leave the window's close unheard. The
// window takes no key and no command meanwhile, as under a modal dialog,
// and goes on showing the screens the signs show.
void MainFrame::askForName(int place, const HighScoreEntry& entry) {
    if (closeHandled_ || nameDialog_ != nullptr) return;
    nameDialog_ = new NameDialog(this, place, entry.score, session_->playerName());
    connect(nameDialog_, &QDialog::finished, this, [this, entry](int result) {
        NameDialog* ask = nameDialog_;
        nameDialog_ = nullptr;
        ask->deleteLater();
        holdForDialog(false);
        if (result == QDialog::Accepted) session_->rename(entry, ask->name());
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
    updateHeld();
}

// Only a game in progress is worth asking about; Return confirms.
bool MainFrame::confirmNewGame() {
    if (!gameInProgress(session_->game())) return true;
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
    if (event->type() == QEvent::ActivationChange) updateHeld();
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

void MainFrame::changeChoices(const WindowSettings& next) {
    saveWindowSettings(session_->settingsPath(), choices_, next);
    choices_ = next;
}

void MainFrame::closeEvent(QCloseEvent* event) {
    event->accept();
    if (closeHandled_) return;   // the window is already going away
    closeHandled_ = true;
    // The name asked for stays the one offered, under which the entry is saved.
    if (nameDialog_ != nullptr) nameDialog_->reject();
    session_->quit();
    emit closed();
}

}   // namespace marshdash
