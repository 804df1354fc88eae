// The healing every kind of sign shares, driven through a kind whose steps
// the test scripts: the pauses between attempts, the lines, an attempt under
// way, and a sign given up.

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/sign_link.h"
#include "tests/support/frames.h"
#include "tests/support/quiet_link.h"
#include "tests/support/wait_until.h"

namespace marshdash {
namespace {

using namespace test;
using Clock = std::chrono::steady_clock;

// A kind of sign in a few lines: each attempt comes to the next outcome of
// its script (the last one over again), each carrying on of one under way
// too; frames are counted, and whether it holds anything.
class ScriptedLink : public SignLink {
public:
    ~ScriptedLink() override { closeLink(); }

    void openLink(std::deque<Attempt> script) {
        closeLink();
        script_ = std::move(script);
        startHealing("scripted");
    }
    using SignLink::lost;
    using SignLink::notReading;
    using SignLink::readingAgain;

    std::vector<Clock::time_point> tried;   // when each attempt started
    int frames = 0;
    bool holding = false;

private:
    Attempt next() {
        const Attempt step = script_.front();
        if (script_.size() > 1) script_.pop_front();
        holding = step.outcome == Attempt::Outcome::UNDER_WAY || step.outcome == Attempt::Outcome::REACHED;
        return step;
    }
    Attempt attempt() override {
        tried.push_back(Clock::now());
        return next();
    }
    Attempt carryOn() override { return next(); }
    void transmit(const DisplayFrame&) override { ++frames; }
    void letGo() override { holding = false; }

    std::deque<Attempt> script_;
};

using QuietScripted = Quiet<ScriptedLink>;

const std::string SIGN = "sign scripted ";

// FIRST_RETRY, doubling: each attempt no sooner than its pause after the one
// before; a lost sign starts again from FIRST_RETRY. One line per change of
// state, and one per reason not yet said while retrying, never one per attempt.
TEST(SignLink, TriesAgainAfterGrowingPausesAndSaysEachReasonOnce) {
    QuietScripted q;
    q.link.openLink({Attempt::failed("not answering (a)"), Attempt::failed("not answering (a)"),
                     Attempt::failed("not answering (b)"), Attempt::reached()});
    EXPECT_EQ(q.link.state(), LinkState::RETRYING);
    EXPECT_FALSE(q.link.holding);
    ASSERT_TRUE(q.reach(LinkState::CONNECTED, 20000));
    ASSERT_EQ(q.link.tried.size(), 4u);
    EXPECT_GE(q.link.tried[1] - q.link.tried[0], FIRST_RETRY);
    EXPECT_GE(q.link.tried[2] - q.link.tried[1], 2 * FIRST_RETRY);
    EXPECT_GE(q.link.tried[3] - q.link.tried[2], std::min<Clock::duration>(4 * FIRST_RETRY, LONGEST_RETRY));

    q.link.openLink({Attempt::reached()});   // opened anew: no pause owed
    q.link.lost("gone");
    EXPECT_FALSE(q.link.holding);
    q.link.tried.clear();
    const auto lostAt = Clock::now();
    // The script repeats its last step: reached again at the first retry.
    ASSERT_TRUE(q.reach(LinkState::CONNECTED, 10000));
    ASSERT_EQ(q.link.tried.size(), 1u);
    EXPECT_GE(q.link.tried[0] - lostAt, FIRST_RETRY);
    EXPECT_EQ(q.lines,
              (std::vector<std::string>{SIGN + "not answering (a); retrying", SIGN + "not answering (b); retrying",
                                        SIGN + "connected", SIGN + "connected", SIGN + "lost (gone); retrying",
                                        SIGN + "connected"}));
}

// An attempt under way is asked again at each check, still connecting, and
// only a reached sign takes frames; a sign not reading takes them too.
TEST(SignLink, AnAttemptUnderWayIsCarriedOnAndOnlyAReachedSignTakesFrames) {
    QuietScripted q;
    q.link.openLink({Attempt::underWay(), Attempt::underWay(), Attempt::reached()});
    EXPECT_EQ(q.link.state(), LinkState::CONNECTING);
    q.link.sendFrame(countingFrame(0, 0));
    EXPECT_EQ(q.link.state(), LinkState::CONNECTING);
    EXPECT_EQ(q.link.frames, 0);
    q.link.sendFrame(countingFrame(0, 0));
    EXPECT_EQ(q.link.state(), LinkState::CONNECTED);
    EXPECT_EQ(q.link.frames, 1);
    EXPECT_EQ(q.link.tried.size(), 1u);
    q.link.notReading("stuck");
    q.link.notReading("stuck");
    q.link.sendFrame(countingFrame(0, 0));
    EXPECT_EQ(q.link.state(), LinkState::NOT_READING);
    EXPECT_EQ(q.link.frames, 2);
    q.link.readingAgain();
    q.link.readingAgain();
    EXPECT_EQ(q.link.state(), LinkState::CONNECTED);
    q.link.closeLink();
    EXPECT_EQ(q.link.state(), LinkState::CLOSED);
    EXPECT_FALSE(q.link.holding);
    q.link.sendFrame(countingFrame(0, 0));
    EXPECT_EQ(q.link.frames, 2);
    EXPECT_EQ(q.lines,
              (std::vector<std::string>{SIGN + "connected", SIGN + "not reading (stuck)", SIGN + "reading again"}));
}

// A sign that can never be reached as configured is given up at once, said
// once and never "retrying", and is not tried again: not while a sign that
// failed beside it has been tried twice.
TEST(SignLink, ASignThatCanNeverBeReachedIsGivenUpAndNotTriedAgain) {
    for (const Attempt::Outcome first : {Attempt::Outcome::IMPOSSIBLE, Attempt::Outcome::UNDER_WAY}) {
        QuietScripted never;
        QuietScripted failing;
        never.link.openLink(
            first == Attempt::Outcome::IMPOSSIBLE
                ? std::deque<Attempt>{Attempt::impossible("has nothing to draw with")}
                : std::deque<Attempt>{Attempt::underWay(), Attempt::impossible("has nothing to draw with")});
        failing.link.openLink({Attempt::failed("not answering")});
        waitUntil([&] { return failing.link.tried.size() >= 2; },
                  [&] {
                      never.link.sendFrame(countingFrame(0, 0));
                      failing.link.sendFrame(countingFrame(0, 0));
                  },
                  10000);
        ASSERT_EQ(failing.link.tried.size(), 2u);
        EXPECT_EQ(never.link.state(), LinkState::GIVEN_UP);
        EXPECT_TRUE(never.link.isOpen());
        EXPECT_FALSE(never.link.holding);
        EXPECT_EQ(never.link.tried.size(), 1u);
        EXPECT_EQ(never.link.frames, 0);
        EXPECT_EQ(never.lines, std::vector<std::string>{SIGN + "has nothing to draw with; not tried again"});
        never.link.closeLink();
        EXPECT_EQ(never.link.state(), LinkState::CLOSED);
    }
}

}   // namespace
}   // namespace marshdash
