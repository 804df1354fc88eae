#pragma once
// The shared test helpers the window tests use: a scratch program folder, a
// loopback listener standing in for the sign, a host with a clock of our own,
// settings aimed at the listener, the files beside the program, and events processed for a while or until a
// condition holds.

#include "app/locations.h"
#include "tests/support/fake_host.h"
#include "tests/support/listener.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window.h"

using marshdash::test::FakeHost;
using marshdash::test::Listener;
using marshdash::test::settingsFor;
using marshdash::test::spin;
using marshdash::test::spinUntil;
using marshdash::test::TempDir;

// The files of a game started from `dir`: all beside the program, as in the
// build folder.
inline marshdash::FileLocations filesIn(const TempDir& dir) {
    return marshdash::programFolderLocations(dir.program().c_str());
}
