#pragma once
// The sound cues the game asks for: wave files next to the program, by name.
// This is the one list of them; the build reads the names from the lines
// below to know which files the synthesizer renders.

namespace marshdash::cue {

constexpr const char* START = "start.wav";
constexpr const char* HOP = "hop.wav";
constexpr const char* GRIBIT = "gribit.wav";
constexpr const char* DIE = "die.wav";
constexpr const char* HOME = "home.wav";
constexpr const char* GAMEOVER = "gameover.wav";

constexpr const char* ALL[] = {START, HOP, GRIBIT, DIE, HOME, GAMEOVER};

}   // namespace marshdash::cue
