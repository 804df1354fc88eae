#include "app/sign_state.h"

#include <algorithm>

namespace marshdash {

namespace {

// A first attempt still under way shows as no sign until it is answered.
SignState stateOf(LinkState link) {
    switch (link) {
    case LinkState::CONNECTED: return SignState::CONNECTED;
    case LinkState::NOT_READING: return SignState::NOT_READING;
    case LinkState::RETRYING:
    case LinkState::GIVEN_UP: return SignState::NOT_ANSWERING;
    case LinkState::CLOSED:
    case LinkState::CONNECTING: break;
    }
    return SignState::CONNECTING;
}

}   // namespace

const char* linkStateText(LinkState link) {
    switch (link) {
    case LinkState::CONNECTED: return "connected";
    case LinkState::CONNECTING: return "connecting";
    case LinkState::NOT_READING: return "not reading";
    case LinkState::RETRYING: return "not answering";
    case LinkState::GIVEN_UP: return "given up";
    case LinkState::CLOSED: break;
    }
    return "closed";
}

SignStatus signStatus(const SignSet& signs) {
    SignStatus status;
    const size_t count = std::min(signs.size(), static_cast<size_t>(MAX_SIGNS));
    status.count = static_cast<int32_t>(count);
    for (size_t i = 0; i < count; ++i) {
        status.links[i] = signs.state(i);
        status.states[i] = stateOf(status.links[i]);
        status.connected += status.states[i] == SignState::CONNECTED ? 1 : 0;
    }
    return status;
}

const char* signStateText(SignState state) {
    switch (state) {
    case SignState::CONNECTED: return "sign connected";
    case SignState::NOT_READING: return "sign not reading";
    case SignState::NOT_ANSWERING: return "sign not answering";
    case SignState::CONNECTING: break;
    }
    return "no sign";
}

std::string signStatusText(const SignStatus& status) {
    if (status.count == 0) return "no sign set";
    if (status.count == 1) return signStateText(status.states[0]);
    return std::to_string(status.connected) + " of " + std::to_string(status.count) + " signs connected";
}

std::vector<std::string> signStatusForms(const SignStatus& status) {
    if (status.count == 0) return {signStatusText(status), "no sign"};
    if (status.count == 1) {
        const std::string whole = signStatusText(status);
        const std::string word = "sign ";
        return {whole, whole.rfind(word, 0) == 0 ? whole.substr(word.size()) : whole};
    }
    const std::string counts = std::to_string(status.connected) + "/" + std::to_string(status.count);
    return {signStatusText(status), counts + " signs", counts};
}

std::string signDetails(const SignSet& signs, const SignStatus& status) {
    if (status.count == 0) return "No sign is set: the game plays in the window only (Options > Signs).";
    std::string text;
    for (size_t i = 0; i < static_cast<size_t>(status.count); ++i) {
        if (i > 0) text += "\n";
        text += "sign " + std::to_string(i + 1) + ", " + signs.name(i) + ": " + linkStateText(status.links[i]);
    }
    return text;
}

}   // namespace marshdash
