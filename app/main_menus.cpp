#include "app/main_menus.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <utility>

#include "app/sound.h"

namespace marshdash {

namespace {

constexpr const char* VOLUME_TEXTS[SoundPlayer::VOLUME_STEPS] = {"&25 %", "&50 %", "&75 %", "&100 %"};

}   // namespace

// Menu texts as they read on the menu.
MainMenus::MainMenus(QMainWindow& window, MenuCommands commands, std::function<MenuChecks()> checks,
                     std::function<void(bool open)> menuOpen)
    : QObject(&window),
      window_(window),
      commands_(std::move(commands)),
      checks_(std::move(checks)),
      menuOpen_(std::move(menuOpen)) {
    const MenuCommands& c = commands_;
    QMenuBar* bar = window.menuBar();
    file_ = bar->addMenu(QStringLiteral("&File"));
    item(file_, "&New\tCtrl+N", c.newGame, QKeySequence(Qt::CTRL | Qt::Key_N));
    item(file_, "&High Scores...", c.highScores, QKeySequence(Qt::CTRL | Qt::Key_H));
    file_->addSeparator();
    exit_ = item(file_, "E&xit", c.quit, QKeySequence(Qt::CTRL | Qt::Key_Q));

    view_ = bar->addMenu(QStringLiteral("&View"));
    item(
        view_, "&Actual Size", [this] { commands_.zoomTo(1); }, QKeySequence(Qt::CTRL | Qt::Key_0));
    QAction* zoomIn = item(
        view_, "Zoom &In", [this] { commands_.zoomBy(1); }, QKeySequence(Qt::CTRL | Qt::Key_Plus));
    // Ctrl+= as well: the same key without Shift on most layouts.
    zoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    item(
        view_, "Zoom &Out", [this] { commands_.zoomBy(-1); }, QKeySequence(Qt::CTRL | Qt::Key_Minus));
    view_->addSeparator();
    fullScreen_ = toggle(view_, "&Full Screen", c.fullScreen, QKeySequence(Qt::Key_F11));
    view_->addSeparator();
    statusBar_ = toggle(view_, "&Status Bar", c.statusBar, {});

    options_ = bar->addMenu(QStringLiteral("&Options"));
    pause_ = toggle(options_, "&Pause", c.pause, QKeySequence(Qt::CTRL | Qt::Key_P));
    options_->addSeparator();
    sound_ = toggle(options_, "&Sound", c.sound, QKeySequence(Qt::CTRL | Qt::Key_M));
    volume_ = options_->addMenu(QStringLiteral("&Volume"));
    volumeGroup_ = new QActionGroup(this);
    for (int step = 0; step < SoundPlayer::VOLUME_STEPS; ++step)
        volumeGroup_->addAction(toggle(volume_, VOLUME_TEXTS[step], [this, step] { commands_.volume(step); }, {}));
    options_->addSeparator();
    item(options_, "Si&gns...", c.signs, {});
    item(options_, "&Keys...", c.keys, {});

    help_ = bar->addMenu(QStringLiteral("&Help"));
    item(help_, "&How to Play", c.howToPlay, QKeySequence(Qt::Key_F1));
    help_->addSeparator();
    item(help_, "&About Marshdash...", c.about, {});
    for (QMenu* menu : {file_, view_, options_, volume_, help_}) watch(menu);
    sync();
}

QAction* MainMenus::item(QMenu* menu, const char* text, const std::function<void()>& command,
                         const QKeySequence& shortcut) {
    auto* action = new QAction(QString::fromLatin1(text), &window_);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        window_.addAction(action);
    }
    connect(action, &QAction::triggered, this, command);
    connect(action, &QAction::triggered, this, &MainMenus::sync);
    menu->addAction(action);
    return action;
}

QAction* MainMenus::toggle(QMenu* menu, const char* text, const std::function<void()>& command,
                           const QKeySequence& shortcut) {
    QAction* action = item(menu, text, command, shortcut);
    action->setCheckable(true);
    return action;
}

// An open menu holds the game.
void MainMenus::watch(QMenu* menu) {
    connect(menu, &QMenu::aboutToShow, this, [this] {
        ++openMenus_;
        menuOpen_(true);
    });
    connect(menu, &QMenu::aboutToHide, this, [this] {
        openMenus_ = std::max(0, openMenus_ - 1);
        menuOpen_(openMenus_ > 0);
    });
}

void MainMenus::sync() {
    const MenuChecks now = checks_();
    fullScreen_->setChecked(now.fullScreen);
    statusBar_->setChecked(now.statusBar);
    pause_->setChecked(now.paused);
    sound_->setChecked(now.sound);
    volumeGroup_->actions()[now.volumeStep]->setChecked(true);
}

void MainMenus::setFullScreenChecked(bool on) { fullScreen_->setChecked(on); }

void MainMenus::setPauseChecked(bool on) { pause_->setChecked(on); }

void MainMenus::hold(bool on) {
    window_.menuBar()->setEnabled(!on);
    for (QAction* action : window_.actions())
        if (action != exit_) action->setEnabled(!on);
}

QList<QKeySequence> MainMenus::keys() const {
    QList<QKeySequence> keys;
    for (const QAction* action : window_.actions()) keys << action->shortcuts();
    return keys;
}

}   // namespace marshdash
