#include "app/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>

#include "app/about.h"
#include "app/icon.h"
#include "app/playfield.h"
#include "app/settings.h"

namespace marshdash {

namespace {

QAction* addCommand(QMenu* menu, const char* text, int id) {
    QAction* action = menu->addAction(QString::fromLatin1(text));
    action->setData(id);
    return action;
}

}  // namespace

// make_unique value-initialises: every field of the game starts at zero.
MainFrame::MainFrame(const char* programPath) : MainFrame(programFolderLocations(programPath)) {}

MainFrame::MainFrame(const FileLocations& files)
    : settingsFile(files.settingsPath), game(std::make_unique<GameState>()), host(*game) {
    setWindowTitle(QStringLiteral("Marshdash"));
    setWindowIcon(programIcon());

    // Menu texts as they read on the menu; "Ctrl+N" is a label only, no
    // shortcut is bound.
    file = menuBar()->addMenu(QStringLiteral("&File"));
    addCommand(file, "&New\tCtrl+N", ID_FILE_NEW);
    file->addSeparator();
    addCommand(file, "E&xit", ID_APP_EXIT);
    help = menuBar()->addMenu(QStringLiteral("&Help"));
    addCommand(help, "&About Marshdash...", ID_APP_ABOUT);
    for (QMenu* menu : {file, help}) {
        connect(menu, &QMenu::triggered, this,
                [this](QAction* action) { onCommand(action->data().toInt()); });
    }

    const AppSettings settings = loadSettings(*game, files);
    link.openLink(settings.ipAddress, settings.ipPort);

    field = new Playfield(*game, host, link, this);
    setCentralWidget(field);
    connect(field, &Playfield::menuKeyPressed, this,
            [this] { menuBar()->setActiveAction(file->menuAction()); });
    field->startTicking(settings.updateSpeed);

    game->lastKey = 0;
    game->gameMode = ATTRACT;
    game->score = 0;
    clearDisplay(*game);

    resize(CLIENT_WIDTH, CLIENT_HEIGHT + menuBar()->sizeHint().height());
    field->setFocus();
    host.playSound("start.wav");
}

MainFrame::~MainFrame() {
    if (link.isOpen()) link.closeLink();
}

void MainFrame::onCommand(int id) {
    switch (id) {
    case ID_APP_EXIT:
        // Posted: the close runs when the event loop reaches it.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        break;
    case ID_APP_ABOUT: {
        QWidget* owner = QApplication::activeWindow();
        AboutDialog about(owner != nullptr ? owner : this);
        about.exec();
        break;
    }
    case ID_FILE_NEW:
    default:
        break;
    }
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
