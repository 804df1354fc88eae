#pragma once
// Every section and key of Settings.ini with its default, in one table:
// reading, writing, the fresh file and the checks on the manual page take
// their names and defaults from here. The keys inside a [SignN] section are
// app/sign_settings.cpp's own table; the section names are here.

#include <cstdint>
#include <string_view>

#include "game/flow.h"
#include "terminal/sign_config.h"

namespace marshdash {

struct SettingKey {
    const char* section;
    const char* name;   // for a numbered key the stem: Name for Name1 .. Name10
    const char* text;   // a text key's default as the file spells it; nullptr for a number
    int32_t number;   // a number key's default
    bool inFreshFile;   // written into a fresh settings file
    bool numbered;   // one key per place, the place's number after the stem
};

namespace setting {

// The first sign: its IPv4 address or host name (the sign simulator on this
// machine), its TCP port, and the milliseconds per game step.
inline constexpr SettingKey IP_ADDRESS{"Settings", "IPAddress", DEFAULT_SIGN_HOST, 0, true, false};
inline constexpr SettingKey IP_PORT{"Settings", "IPPort", nullptr, DEFAULT_TCP_SIGN_PORT, true, false};
inline constexpr SettingKey UPDATE_SPEED{"Settings", "UpdateSpeed", nullptr, static_cast<int32_t>(DEFAULT_TICK_PERIOD),
                                         true,       false};
// Which signs are driven: all, sections or none.
inline constexpr SettingKey SIGNS{"Settings", "Signs", "all", 0, false, false};
// The high score.
inline constexpr SettingKey HIGH_SCORE{"GameInfo", "HighScore", nullptr, 0, false, false};
// The window: the playfield's zoom (without one the first window fits the
// screen), full screen, the status bar shown.
inline constexpr SettingKey ZOOM{"Window", "Zoom", nullptr, 1, false, false};
inline constexpr SettingKey FULL_SCREEN{"Window", "FullScreen", nullptr, 0, false, false};
inline constexpr SettingKey STATUS_BAR{"Window", "StatusBar", nullptr, 1, false, false};
// The sound: muted, and the loudness in per cent.
inline constexpr SettingKey MUTED{"Sound", "Muted", nullptr, 0, false, false};
inline constexpr SettingKey VOLUME{"Sound", "Volume", nullptr, 100, false, false};
// The player's keys, one or two key names for each action.
inline constexpr SettingKey KEY_LEFT{"Keys", "Left", "Left", 0, false, false};
inline constexpr SettingKey KEY_RIGHT{"Keys", "Right", "Right", 0, false, false};
inline constexpr SettingKey KEY_UP{"Keys", "Up", "Up", 0, false, false};
inline constexpr SettingKey KEY_DOWN{"Keys", "Down", "Down", 0, false, false};
inline constexpr SettingKey KEY_START{"Keys", "Start", "Return,Space", 0, false, false};
inline constexpr SettingKey KEY_PAUSE{"Keys", "Pause", "P,Pause", 0, false, false};
// The ten best games, best first: Name1 .. Name10 and so on; an empty place
// has none.
inline constexpr SettingKey BEST_NAME{"HighScores", "Name", "", 0, false, true};
inline constexpr SettingKey BEST_SCORE{"HighScores", "Score", "", 0, false, true};
inline constexpr SettingKey BEST_STAGE{"HighScores", "Stage", "", 0, false, true};
inline constexpr SettingKey BEST_DATE{"HighScores", "Date", "", 0, false, true};

// Signs 2 to MAX_SIGNS: the sections [Sign2] onwards.
inline constexpr const char* SIGN_SECTION_STEM = "Sign";
inline constexpr int FIRST_SIGN_SECTION = 2;

// Every key above, in the order a fresh file has them.
inline constexpr const SettingKey* ALL[] = {
    &IP_ADDRESS, &IP_PORT,   &UPDATE_SPEED, &SIGNS,      &HIGH_SCORE, &ZOOM,      &FULL_SCREEN,
    &STATUS_BAR, &MUTED,     &VOLUME,       &KEY_LEFT,   &KEY_RIGHT,  &KEY_UP,    &KEY_DOWN,
    &KEY_START,  &KEY_PAUSE, &BEST_NAME,    &BEST_SCORE, &BEST_STAGE, &BEST_DATE,
};

}   // namespace setting

}   // namespace marshdash
