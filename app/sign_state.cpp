#include "app/sign_state.h"

namespace marshdash {

// A first attempt still under way shows as no sign until it is answered.
SignState signState(const TerminalLink& link) {
    switch (link.state()) {
    case LinkState::CONNECTED: return SignState::CONNECTED;
    case LinkState::RETRYING: return SignState::NOT_ANSWERING;
    case LinkState::CLOSED:
    case LinkState::CONNECTING: break;
    }
    return SignState::NO_SIGN;
}

const char* signStateText(SignState state) {
    switch (state) {
    case SignState::CONNECTED: return "sign connected";
    case SignState::NOT_ANSWERING: return "sign not answering";
    case SignState::NO_SIGN: break;
    }
    return "no sign";
}

}   // namespace marshdash
