#include "terminal/serial_line.h"

#include <cctype>

namespace marshdash {

namespace {

struct BaudRate {
    int32_t baud;
    speed_t code;
};

constexpr BaudRate BAUD_RATES[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

bool baudCode(int32_t baud, speed_t& code) {
    for (const BaudRate& rate : BAUD_RATES) {
        if (rate.baud == baud) {
            code = rate.code;
            return true;
        }
    }
    return false;
}

tcflag_t characterSize(int32_t dataBits) {
    switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

std::string lowered(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}   // namespace

bool serialBaudOffered(int32_t baud) {
    speed_t code = 0;
    return baudCode(baud, code);
}

bool applyLineSettings(const SerialLine& line, termios& tio) {
    speed_t speed = 0;
    if (!baudCode(line.baud, speed)) return false;
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= characterSize(line.dataBits) | CLOCAL | CREAD;
    if (line.parity != Parity::NONE) tio.c_cflag |= PARENB;
    if (line.parity == Parity::ODD) tio.c_cflag |= PARODD;
    if (line.stopBits == 2) tio.c_cflag |= CSTOPB;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (line.flow == FlowControl::RTS_CTS) tio.c_cflag |= CRTSCTS;
    if (line.flow == FlowControl::XON_XOFF) tio.c_iflag |= IXON | IXOFF;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    return true;
}

bool parseLineFormat(const std::string& text, SerialLine& line) {
    if (text.size() != 3 || text[0] < '5' || text[0] > '8' || (text[2] != '1' && text[2] != '2')) return false;
    Parity parity = Parity::NONE;
    switch (std::toupper(static_cast<unsigned char>(text[1]))) {
    case 'N': parity = Parity::NONE; break;
    case 'E': parity = Parity::EVEN; break;
    case 'O': parity = Parity::ODD; break;
    default: return false;
    }
    line.dataBits = text[0] - '0';
    line.parity = parity;
    line.stopBits = text[2] - '0';
    return true;
}

std::string lineFormatText(const SerialLine& line) {
    const char parity = line.parity == Parity::EVEN ? 'E' : line.parity == Parity::ODD ? 'O' : 'N';
    return std::to_string(line.dataBits) + parity + std::to_string(line.stopBits);
}

bool parseFlowControl(const std::string& text, FlowControl& flow) {
    const std::string name = lowered(text);
    for (FlowControl f : {FlowControl::NONE, FlowControl::RTS_CTS, FlowControl::XON_XOFF}) {
        if (name == flowControlText(f)) {
            flow = f;
            return true;
        }
    }
    return false;
}

const char* flowControlText(FlowControl flow) {
    switch (flow) {
    case FlowControl::RTS_CTS: return "rtscts";
    case FlowControl::XON_XOFF: return "xonxoff";
    case FlowControl::NONE: break;
    }
    return "none";
}

}   // namespace marshdash
