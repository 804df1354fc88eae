#pragma once
// What one sign is and where: a TCP text sign, a serial text sign or a
// pixel-matrix frame server. Plain data; the settings file reads and writes it.

#include <cstdint>
#include <string>

namespace marshdash {

constexpr int MAX_SIGNS = 8;
// Where a sign is looked for when nothing says otherwise: the sign
// simulator on this machine.
constexpr const char* DEFAULT_SIGN_HOST = "127.0.0.1";
constexpr int32_t DEFAULT_TCP_SIGN_PORT = 2001;
constexpr int32_t DEFAULT_MATRIX_PORT = 1337;
constexpr int32_t DEFAULT_BAUD = 9600;
constexpr uint32_t DEFAULT_MATRIX_COLOUR = 0xFFA000;   // amber, RRGGBB

enum class SignKind : uint8_t { TCP, SERIAL, MATRIX };
enum class Parity : uint8_t { NONE, EVEN, ODD };
enum class FlowControl : uint8_t { NONE, RTS_CTS, XON_XOFF };

struct SerialLine {
    int32_t baud = DEFAULT_BAUD;
    int32_t dataBits = 8;   // 5..8
    Parity parity = Parity::NONE;
    int32_t stopBits = 1;   // 1 or 2
    FlowControl flow = FlowControl::NONE;

    bool operator==(const SerialLine&) const = default;
};

struct MatrixPlacement {
    uint32_t colour = DEFAULT_MATRIX_COLOUR;   // RRGGBB
    int32_t glyphHeight = 16;   // a height the console fonts offer (8 x 16 or 8 x 9)
    int32_t x = 0;   // offset of the picture's top left on the panel, in pixels
    int32_t y = 0;
    int32_t layer = 0;   // 0..15

    bool operator==(const MatrixPlacement&) const = default;
};

struct SignConfig {
    SignKind kind = SignKind::TCP;
    std::string host;   // TCP and matrix: dotted IPv4 address or host name
    int32_t port = DEFAULT_TCP_SIGN_PORT;   // TCP and matrix; only the low 16 bits count
    std::string device;   // serial: the device path
    SerialLine line;   // serial
    MatrixPlacement matrix;   // matrix

    // Every field, whatever the kind: the sign set keeps a link only for the very same sign.
    bool operator==(const SignConfig&) const = default;
};

}   // namespace marshdash
