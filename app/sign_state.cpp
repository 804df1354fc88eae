#include "app/sign_state.h"

namespace marshdash {

// The link tells only whether it holds a socket; a held socket counts as
// connected until the link can tell a sign that stopped answering.
SignState signState(const TerminalLink& link) {
    return link.isOpen() ? SignState::CONNECTED : SignState::NO_SIGN;
}

const char* signStateText(SignState state) {
    switch (state) {
    case SignState::CONNECTED: return "sign connected";
    case SignState::NOT_ANSWERING: return "sign not answering";
    case SignState::NO_SIGN: break;
    }
    return "no sign";
}

}  // namespace marshdash
