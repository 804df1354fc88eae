#include "app/main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QMessageBox>

#include "app/about.h"
#include "app/gamepad.h"
#include "app/high_scores_dialog.h"
#include "app/how_to_play.h"
#include "app/key_guide.h"
#include "app/keys_dialog.h"
#include "app/main_menus.h"
#include "app/name_dialog.h"
#include "app/playfield.h"
#include "app/sign_state.h"
#include "app/signs_dialog.h"
#include "app/status_bar.h"
#include "app/window_view.h"
#include "game/flow.h"
#include "game/keys.h"
#include "icon/icon.h"

namespace marshdash {

MainFrame::MainFrame(const FileLocations& files, bool startMuted)
    : session_(std::make_unique<GameSession>(files, startMuted)) {
    setWindowTitle(QStringLiteral("Marshdash"));
    setWindowIcon(programIcon());
    // The icon's larger sizes come from marshdash.desktop's theme icons.
    QGuiApplication::setDesktopFileName(QStringLiteral("marshdash"));

    field_ = new Playfield(session_->game(), this);
    setCentralWidget(field_);
    field_->setKeyMap(session_->keyMap());
    field_->setKeyHandler([this](uint8_t code) { takeKey(code); });
    connect(field_, &Playfield::menuKeyPressed, this, [this] {
        if (!isFullScreen()) menuBar()->setActiveAction(fileMenu()->menuAction());
    });
    status_ = new GameStatusBar(this);
    setStatusBar(status_);
    status_->setSigns(&session_->signs());
    view_ = std::make_unique<WindowView>(*this, *field_, *status_, session_->settingsPath());
    createMenus();
    // Pad presses reach the game as the keyboard's keys do.
    pads_ = new Gamepads(this);
    connect(pads_, &Gamepads::gameKeyPressed, this, &MainFrame::takeKey);

    connect(session_.get(), &GameSession::stepped, this, &MainFrame::afterStep);
    // Paused, the links are still looked after: their states show at once.
    connect(session_.get(), &GameSession::pausedPeriod, this, &MainFrame::showStatus);
    connect(session_.get(), &GameSession::pauseChanged, this, [this] {
        field_->setPaused(session_->isPaused());
        menus_->setPauseChecked(session_->userPaused());
    });
    session_->setNameWanted([this](int place, const HighScoreEntry& entry) { askForName(place, entry); });
    showStatus();
    view_->restore();
    field_->setFocus();
    session_->start();
}

// The session closes its signs as it goes.
MainFrame::~MainFrame() = default;

void MainFrame::createMenus() {
    MenuCommands run;
    run.newGame = [this] { newGame(); };
    run.highScores = [this] {
        HighScoresDialog table(dialogOwner(), session_->settingsPath());
        runDialog(table);
    };
    // Posted: the close runs when the event loop reaches it.
    run.quit = [this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); };
    run.zoomTo = [this](int zoom) { view_->setZoom(zoom); };
    run.zoomBy = [this](int step) { view_->setZoom(view_->choices().zoom + step); };
    run.fullScreen = [this] { view_->setFullScreen(!isFullScreen()); };
    run.statusBar = [this] { view_->toggleStatusBar(); };
    run.pause = [this] { session_->setUserPaused(!session_->userPaused()); };
    run.sound = [this] { toggleSound(); };
    run.volume = [this](int step) { setVolume(step); };
    run.signs = [this] { showSigns(); };
    run.keys = [this] { showKeys(); };
    run.howToPlay = [this] {
        HowToPlayDialog howTo(dialogOwner(), field_->frameFont(), keyGuide(session_->keyMap(), menuBar()));
        runDialog(howTo);
    };
    run.about = [this] {
        AboutDialog about(dialogOwner());
        runDialog(about);
    };
    const auto checks = [this] {
        return MenuChecks{isFullScreen(), view_->choices().statusBar, session_->userPaused(),
                          !session_->host().sound().muted(), view_->choices().volumeStep};
    };
    menus_ = new MainMenus(*this, run, checks, [this](bool open) {
        menuOpen_ = open;
        updateHeld();
    });
}

QMenu* MainFrame::fileMenu() const { return menus_->file(); }
QMenu* MainFrame::viewMenu() const { return menus_->view(); }
QMenu* MainFrame::optionsMenu() const { return menus_->options(); }
QMenu* MainFrame::helpMenu() const { return menus_->help(); }
QList<QKeySequence> MainFrame::menuKeys() const { return menus_->keys(); }
bool MainFrame::pointerHidden() const { return view_->pointerHidden(); }

QWidget* MainFrame::dialogOwner() {
    QWidget* owner = QApplication::activeWindow();
    return owner != nullptr ? owner : this;
}

// Only a game in progress is worth asking about; Return confirms.
void MainFrame::newGame() {
    if (gameInProgress(session_->game())) {
        QMessageBox ask(QMessageBox::Question, QStringLiteral("New Game"),
                        QStringLiteral("Abandon the game in progress and start a new one?"),
                        QMessageBox::Yes | QMessageBox::No, this);
        ask.setDefaultButton(QMessageBox::Yes);
        if (runDialog(ask) != QMessageBox::Yes) return;
    }
    session_->newGame();
    showStatus();
}

void MainFrame::toggleSound() {
    WindowSettings next = view_->choices();
    next.muted = !session_->host().sound().muted();
    session_->host().sound().setMuted(next.muted);
    view_->change(next);
}

void MainFrame::setVolume(int step) {
    WindowSettings next = view_->choices();
    next.volumeStep = step;
    session_->host().sound().setVolume(step);
    view_->change(next);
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

int MainFrame::runDialog(QDialog& dialog) {
    ++openDialogs_;
    updateHeld();
    const int result = dialog.exec();
    --openDialogs_;
    updateHeld();
    return result;
}

void MainFrame::takeKey(uint8_t code) {
    if (code == key::ESCAPE && isFullScreen()) {
        view_->setFullScreen(false);
    } else {
        session_->press(code);
    }
}

void MainFrame::updateHeld() { session_->setHeld(menuOpen_ || openDialogs_ > 0 || !isActiveWindow()); }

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
    menus_->hold(hold);
    field_->setEnabled(!hold);
    if (!hold) field_->setFocus();
    updateHeld();
}

void MainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (menus_ == nullptr) return;   // still being set up
    if (event->type() == QEvent::WindowStateChange) {
        view_->stateChanged();
        menus_->setFullScreenChecked(isFullScreen());
    }
    if (event->type() == QEvent::ActivationChange) updateHeld();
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
