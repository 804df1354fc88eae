#include "app/display.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QLibraryInfo>
#include <QStringList>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/unix_address.h"

namespace marshdash {
namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// A connection to the X server named by DISPLAY, or null.
xcb_connection_t* connectX() {
    if (!isSet("DISPLAY")) return nullptr;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) == 0) return connection;
    xcb_disconnect(connection);
    return nullptr;
}

// The socket of WAYLAND_DISPLAY: an absolute path, or a name in XDG_RUNTIME_DIR.
std::string waylandSocketPath() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr || *name == '\0') return {};
    if (name[0] == '/') return name;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return {};
    return std::string(runtime) + "/" + name;
}

bool waylandAnswers() {
    const std::string path = waylandSocketPath();
    sockaddr_un address;
    if (!unixAddress(path, address)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// The platforms folders the toolkit searches, as it searches them.
bool waylandPluginInstalled() {
    QStringList dirs;
    const QByteArray platformPath = qgetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!platformPath.isEmpty()) dirs << QString::fromLocal8Bit(platformPath);
    for (const QString& dir : QString::fromLocal8Bit(qgetenv("QT_PLUGIN_PATH")).split(':', Qt::SkipEmptyParts))
        dirs << dir + QStringLiteral("/platforms");
    dirs << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    for (const QString& dir : dirs) {
        if (!QDir(dir).entryList({QStringLiteral("libqwayland-*.so")}, QDir::Files).isEmpty()) return true;
    }
    return false;
}

}   // namespace

bool waylandReachable() { return waylandAnswers() && waylandPluginInstalled(); }

DisplayCheck::DisplayCheck() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && *platform != '\0') {
        // The platform is chosen: check that one; the others report for themselves.
        if (startsWith(platform, "xcb")) {
            x_ = connectX();
            ok_ = x_ != nullptr;
        } else if (startsWith(platform, "wayland")) {
            ok_ = waylandReachable();
        } else {
            ok_ = true;
        }
        return;
    }
    x_ = connectX();
    const bool wayland = waylandReachable();
    ok_ = x_ != nullptr || wayland;
    if (x_ != nullptr && !wayland) setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (x_ == nullptr && wayland) setenv("QT_QPA_PLATFORM", "wayland", 1);
}

DisplayCheck::~DisplayCheck() { release(); }

void DisplayCheck::release() {
    if (x_ != nullptr) xcb_disconnect(x_);
    x_ = nullptr;
}

}   // namespace marshdash
