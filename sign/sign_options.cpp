#include "sign/sign_options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "terminal/serial_line.h"

namespace marshdash {
namespace {

// The serial options (--serial, --baud, --format, --flow), storing into `into`.
std::vector<cli::Option> serialOptions(SerialOptions& into) {
    const auto refuse = [](std::string& error, const std::string& why, const std::string& value) {
        error = why + ", not '" + value + "'";
        return false;
    };
    return {
        {"--serial", "PATH",
         "read a serial port instead of listening on TCP; 'pty' makes a pseudo-terminal and prints the path for "
         "the game's sign",
         [&into](const std::string& value, std::string& error) {
             if (value.empty()) {
                 error = "--serial needs a device path or 'pty'";
                 return false;
             }
             into.device = value;
             return true;
         }},
        {"--baud", "N", "the port's rate (default 9600)",
         [&into, refuse](const std::string& value, std::string& error) {
             char* end = nullptr;
             errno = 0;
             const long baud = std::strtol(value.c_str(), &end, 10);
             if (value.empty() || *end != '\0' || errno != 0 || baud < 1 || baud > BAUD_RATES.back() ||
                 !serialBaudOffered(static_cast<int32_t>(baud)))
                 return refuse(error, "--baud needs a rate a serial port offers (such as 9600)", value);
             into.line.baud = static_cast<int32_t>(baud);
             return true;
         }},
        {"--format", "8N1", "data bits, parity (N, E, O) and stop bits (default 8N1)",
         [&into, refuse](const std::string& value, std::string& error) {
             return parseLineFormat(value, into.line) ||
                    refuse(error, "--format needs data bits, parity and stop bits such as 8N1", value);
         }},
        {"--flow", "MODE", "none, rtscts or xonxoff (default none)",
         [&into, refuse](const std::string& value, std::string& error) {
             return parseFlowControl(value, into.line.flow) ||
                    refuse(error, "--flow needs none, rtscts or xonxoff", value);
         }},
    };
}

}   // namespace

SignOptions::SignOptions() : listen(defaultListenAddress()) {}

std::string defaultListenAddress() {
    return std::string(DEFAULT_SIGN_HOST) + ":" + std::to_string(DEFAULT_TCP_SIGN_PORT);
}

cli::Program signProgram() {
    return {SIGN_PROGRAM_NAME,
            {"[OPTION]..."},
            "Stands in for the LED sign: shows each frame the game sends as code page 437 glyphs.",
            ""};
}

std::vector<cli::Option> signOptionTable(SignOptions& into) {
    std::vector<cli::Option> table = {
        cli::text("--listen", "HOST:PORT", "address to accept the game on (default " + defaultListenAddress() + ")",
                  into.listen),
        cli::text("--web", "[ADDRESS:]PORT", "also show the sign on a web page there (address 127.0.0.1 unless named)",
                  into.web),
        cli::number("--frames", "N", "exit after N good frames", into.frameLimit, 1, LONG_MAX),
        cli::flag("--plain", "print each frame as five lines of text, nothing else", into.plain),
    };
    for (cli::Option& serial : serialOptions(into.serial)) table.push_back(std::move(serial));
    return table;
}

cli::Parsed parseSignOptions(int argc, const char* const* argv, SignOptions& options, std::FILE* out, std::FILE* err) {
    return cli::parse(signProgram(), signOptionTable(options), argc, argv, nullptr, out, err);
}

}   // namespace marshdash
