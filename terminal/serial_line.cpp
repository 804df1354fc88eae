#include "terminal/serial_line.h"

#include <cctype>

namespace marshdash {

namespace {

bool baudCode(int32_t baud, speed_t& code) {
    for (const BaudRate& rate : BAUD_TABLE) {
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
