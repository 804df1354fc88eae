#pragma once
// Where the simulator reads the game from: a TCP connection it accepts, or a
// serial line. The simulator waits on the source's handle and hands what comes
// to a FrameFeed.

#include <string>

namespace marshdash {

class FrameFeed;

class GameSource {
public:
    virtual ~GameSource() = default;

    // What to wait on now; -1 while there is nothing (a port gone away).
    virtual int handle() const = 0;
    // The handle is ready: take the connection waiting, or read the bytes or the
    // end of them into `feed`.
    virtual void ready(FrameFeed& feed) = 0;
    // Nothing came for a while.
    virtual void idle() {}
    // The run is over: let go of the game.
    virtual void end() {}
    // Where the game is awaited, for the status line.
    virtual std::string description() const = 0;
    // True for a line with no connection: the game is there once its frames come.
    virtual bool gameByFrames() const { return false; }
};

}   // namespace marshdash
