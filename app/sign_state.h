#pragma once
// The sign link's state as the window reports it; the one place that asks
// the link.

#include "terminal/link.h"

namespace marshdash {

enum class SignState { CONNECTED, NOT_ANSWERING, NO_SIGN };

SignState signState(const TerminalLink& link);

// "sign connected", "sign not answering", "no sign".
const char* signStateText(SignState state);

}   // namespace marshdash
