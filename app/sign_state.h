#pragma once
// The signs' states as the window reports them; the one place that asks the
// sign set.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "terminal/sign_set.h"

namespace marshdash {

enum class SignState : uint8_t { CONNECTED, NOT_READING, NOT_ANSWERING, CONNECTING };

// How many signs there are, how many take the frames (one not reading does
// not), and each one's state.
struct SignStatus {
    int32_t count = 0;
    int32_t connected = 0;
    std::array<SignState, MAX_SIGNS> states{};
    std::array<LinkState, MAX_SIGNS> links{};   // read with the states, so the details agree with them

    bool operator==(const SignStatus&) const = default;
};

SignStatus signStatus(const SignSet& signs);

// "sign connected", "sign not reading", "sign not answering", "no sign" (a
// first attempt still under way).
const char* signStateText(SignState state);

// One link's state in a word or two: "connected", "connecting", "not
// reading", "not answering", "given up", "closed".
const char* linkStateText(LinkState link);

// The status bar's text: "no sign set", one sign's state, or "2 of 3 signs
// connected".
std::string signStatusText(const SignStatus& status);

// The same in ever shorter forms for a narrow bar, longest first:
// signStatusText, then "2/4 signs" and "2/4"; one sign's state without the
// word "sign".
std::vector<std::string> signStatusForms(const SignStatus& status);

// One line per sign: "sign 2, 10.0.0.8:2001: not answering", the states
// those of `status` (the links change theirs on threads of their own).
std::string signDetails(const SignSet& signs, const SignStatus& status);

}   // namespace marshdash
