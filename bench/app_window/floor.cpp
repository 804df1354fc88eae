// The floor: the cheapest Qt Widgets program doing the game's job in its
// window, written without regard to the game's own choices. The same menu
// bar, a timer of the same period, 100 glyph cells changed and repainted
// every tick from one image per glyph (the cheapest of the toolkit's ways,
// bench_window_paint), and SDL audio initialised as the game does it. It
// sends nothing unless given a port: then one 108-byte send per tick to a
// loopback listener. Given a wave file too, it sounds it at every Up key the
// simplest way the sound library allows: the device opened for the cue, the
// cue queued, the device closed once it has played (on the window's thread,
// which this program does not mind).
//
// Built a second time as window_floor_game_paint, the glyphs come from the
// game's own font and paint code (FrameFont) instead.
//
// window_floor PERIOD_MS [PORT|0 [CUE.wav]]

#include <SDL.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QBasicTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "first_paint.h"

#ifdef FLOOR_GAME_PAINT
#include "app/font.h"
#include "app/playfield.h"
#endif

namespace {

constexpr int ROWS = 5;
constexpr int COLUMNS = 20;
constexpr int CELL_WIDTH = 16;
constexpr int CELL_HEIGHT = 32;
constexpr int PACKET_SIZE = 108;

// A cue sounded at each Up: opened, queued, and closed once played.
class FloorCue {
public:
    explicit FloorCue(const char* path) {
        closer_.setSingleShot(true);
        QObject::connect(&closer_, &QTimer::timeout, [this] { close(); });
        if (path != nullptr && SDL_LoadWAV(path, &spec_, &samples_, &length_) != nullptr) {
            spec_.callback = nullptr;
            spec_.samples = 0;   // the library's default buffer
            playMs_ = static_cast<int>(
                static_cast<uint64_t>(length_) * 1000 /
                (static_cast<uint64_t>(spec_.freq) * spec_.channels * SDL_AUDIO_BITSIZE(spec_.format) / 8));
        }
    }
    ~FloorCue() {
        close();
        if (samples_ != nullptr) SDL_FreeWAV(samples_);
    }
    void play() {
        if (samples_ == nullptr) return;
        if (device_ == 0) {
            SDL_AudioSpec got;
            device_ = SDL_OpenAudioDevice(nullptr, 0, &spec_, &got, 0);
            if (device_ == 0) return;
            periodMs_ = static_cast<int>(got.samples) * 1000 / got.freq + 1;
        }
        SDL_ClearQueuedAudio(device_);
        SDL_QueueAudio(device_, samples_, length_);
        SDL_PauseAudioDevice(device_, 0);
        closer_.start(playMs_ + 2 * periodMs_);
    }
    FloorCue(const FloorCue&) = delete;
    FloorCue& operator=(const FloorCue&) = delete;

private:
    void close() {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        device_ = 0;
    }

    QTimer closer_;
    SDL_AudioSpec spec_{};
    Uint8* samples_ = nullptr;
    Uint32 length_ = 0;
    int playMs_ = 0;
    int periodMs_ = 0;
    SDL_AudioDeviceID device_ = 0;
};

class FloorField : public QWidget {
public:
    FloorField(int period, int socketFd, const char* cuePath) : fd_(socketFd), cue_(cuePath) {
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
#ifndef FLOOR_GAME_PAINT
        // Any pattern will do: each glyph a different one.
        for (int g = 0; g < 256; ++g) {
            QImage& glyph = glyphs_[g];
            glyph = QImage(CELL_WIDTH, CELL_HEIGHT, QImage::Format_RGB32);
            for (int y = 0; y < CELL_HEIGHT; ++y)
                for (int x = 0; x < CELL_WIDTH; ++x)
                    glyph.setPixel(x, y, (g >> ((x / 2 + y / 2) % 8)) & 1 ? 0xFFC86432u : 0xFF000000u);
        }
#endif
        std::memset(packet_, ' ', sizeof packet_);
        timer_.start(period, Qt::PreciseTimer, this);
    }
    QSize sizeHint() const override { return {400, 200}; }

protected:
    void timerEvent(QTimerEvent*) override {
        ++ticks_;
        uint8_t* cells = packet_ + 5;
        for (int i = 0; i < ROWS * COLUMNS; ++i) cells[i] = static_cast<uint8_t>(i + ticks_);
        if (fd_ >= 0) send(fd_, packet_, sizeof packet_, MSG_DONTWAIT | MSG_NOSIGNAL);
        update();
    }
    void keyPressEvent(QKeyEvent* event) override {
        lastKey_ = event->key();
        if (lastKey_ == Qt::Key_Up) cue_.play();
        event->accept();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::black);
        const uint8_t* cells = packet_ + 5;
        for (int r = 0; r < ROWS; ++r) {
#ifdef FLOOR_GAME_PAINT
            font_.drawCells(painter, QPoint(20, 20 + 32 * r), cells + r * COLUMNS, COLUMNS);
#else
            for (int c = 0; c < COLUMNS; ++c)
                painter.drawImage(QPoint(20 + CELL_WIDTH * c, 20 + 32 * r), glyphs_[cells[r * COLUMNS + c]]);
#endif
        }
    }

private:
    int fd_;
    FloorCue cue_;
#ifdef FLOOR_GAME_PAINT
    marshdash::FrameFont font_{marshdash::GLYPH_COLOUR};
#else
    QImage glyphs_[256];
#endif
    QBasicTimer timer_;
    uint8_t packet_[PACKET_SIZE];
    uint32_t ticks_ = 0;
    int lastKey_ = 0;
};

int connectLoopback(int port) {
    if (port <= 0) return -1;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

}   // namespace

int main(int argc, char** argv) {
    const int period = argc > 1 ? std::atoi(argv[1]) : 300;
    const int port = argc > 2 ? std::atoi(argv[2]) : 0;
    const char* cuePath = argc > 3 ? argv[3] : nullptr;
    QApplication app(argc, argv);

    // As the game: no signal handlers of SDL's, the audio subsystem up.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_InitSubSystem(SDL_INIT_AUDIO);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Floor"));
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&New\tCtrl+N"));
    file->addSeparator();
    QObject::connect(file->addAction(QStringLiteral("E&xit")), &QAction::triggered, &app, &QApplication::quit);
    window.menuBar()->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("&About Marshdash..."));

    auto* field = new FloorField(period < 10 ? 10 : period, connectLoopback(port), cuePath);
    FirstPaintReport report;
    field->installEventFilter(&report);
    window.setCentralWidget(field);
    window.resize(400, 200 + window.menuBar()->sizeHint().height());
    field->setFocus();
    window.show();
    const int result = app.exec();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return result;
}
