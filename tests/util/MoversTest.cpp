/*
 * Tests movers built on the time process: linear and accelerated 2D moves, durations solved from
 * speed and acceleration, zero-length moves, a 1D mover's step events, and path movers that step
 * through a point array. Recorder collects every event code a mover sends and, on step events
 * (code 4), samples the watched 1D mover's value.
 */
#include <gtest/gtest.h>

#include <vector>

#include "util/Movers.h"

namespace {

struct Recorder : ravk::time_process_listener<float> {
    std::vector<int> events;
    std::vector<float> valuesAtStep;
    ravk::mover1d* watch = nullptr;
    void on_event(int32_t code, ravk::time_process<float>*) override {
        events.push_back(code);
        // Code 4 is sent on each advance; here the value is sampled at that moment.
        if (code == 4 && watch) valuesAtStep.push_back(watch->value);
    }
};

TEST(Mover2d, LinearStepsEndExactlyOnTarget) {
    Mover2d m;
    m.MoveTo(10, 0, 2, 0);
    // A distance of 10 over a duration of 2 in steps of 0.5 moves 2.5 per step, ending exactly on
    // 10.
    const float expected[] = {2.5f, 5, 7.5f, 10};
    for (float x : expected) {
        m.advance(0.5f);
        EXPECT_FLOAT_EQ(m.position.x, x);
    }
    EXPECT_FALSE(m.is_running());
    EXPECT_FLOAT_EQ(m.position.y, 0);
}

TEST(RapidMover2d, AcceleratedClosedForm) {
    RapidMover2d m;
    // The fourth argument becomes the acceleration, and the start velocity is solved so the move
    // covers 10 in 2: v*2 + 0.5*4*2*2 = 10 gives v = 1. Then x(1) = 1 + 2 = 3 and x(2) = 2 + 8 =
    // 10.
    m.MoveTo(10, 0, 2, 4);
    EXPECT_FLOAT_EQ(m.acceleration.x, 4);
    EXPECT_FLOAT_EQ(m.velocity.x, 1);
    m.advance(1);
    EXPECT_FLOAT_EQ(m.position.x, 3);
    m.advance(1);
    EXPECT_FLOAT_EQ(m.position.x, 10);
}

TEST(Mover2d, SpeedSolvedDurations) {
    Mover2d m;
    // Starting at speed 1 with acceleration -1 goes at most 1*1/(2*1) = 0.5 before stopping, which
    // is short of 10, so no move starts and the duration is 0.
    m.MoveToWithSpeed(10, 0, 1, -1); // unreachable
    EXPECT_FALSE(m.is_running());
    EXPECT_FLOAT_EQ(m.duration, 0);
    // From rest with acceleration 5: 10 = 0.5*5*t*t gives t = 2.
    m.MoveToWithSpeed(10, 0, 0, 5);
    EXPECT_FLOAT_EQ(m.duration, 2);
    Mover2d n;
    // The distance to (3, 4) is 5; the speed's sign is ignored here, so 5 / 5 gives a duration of
    // 1.
    n.MoveToLinearAtSpeed(3, 4, -5);
    EXPECT_FLOAT_EQ(n.duration, 1);
    n.advance(1);
    EXPECT_FLOAT_EQ(n.position.x, 3);
    EXPECT_FLOAT_EQ(n.position.y, 4);
}

// A move to where the mover already stands arrives at once, whatever the
// speed and acceleration: nothing starts (not even with the duration of an
// earlier move), velocity and acceleration keep the earlier move's direction,
// and a move still running stops there with its stop event.
TEST(Mover2d, ZeroLengthMoveArrivesAtOnce) {
    struct Case {
        float speed, accel;
    };
    // The cases cover zero, positive and negative acceleration, zero speed and negative speed.
    const Case cases[] = {{0.5f, 0}, {0.5f, 0.01f}, {0.5f, -0.01f}, {0, 0}, {0, 0.01f}, {-0.5f, 0}};
    for (const Case& c : cases) {
        for (bool running : {false, true}) {
            for (bool rapid : {false, true}) {
                RapidMover2d rapidMover;
                Mover2d plainMover;
                // Each case runs once through each class, both reached through the Mover2d
                // reference.
                Mover2d& m = rapid ? static_cast<Mover2d&>(rapidMover) : plainMover;
                Recorder r;
                m.listener = &r;
                m.MoveToWithSpeed(30, 40, 1, 0);  // an earlier move: 50 long, 50 time units
                // Advancing 20 leaves the 50-unit move running; advancing 60 passes its end.
                m.advance(running ? 20 : 60);
                ASSERT_EQ(m.is_running(), running);
                const MoverPoint at = m.position, velocity = m.velocity, accel = m.acceleration;
                r.events.clear();
                m.MoveToWithSpeed(at.x, at.y, c.speed, c.accel);
                SCOPED_TRACE(testing::Message() << "speed " << c.speed << " accel " << c.accel << " running "
                                                << running << " rapid " << rapid);
                EXPECT_FALSE(m.is_running());
                // Only a move that was still running sends an event, and that event is the single
                // stop code 1.
                EXPECT_EQ(r.events, running ? std::vector<int>{1} : std::vector<int>{});
                EXPECT_FLOAT_EQ(m.position.x, at.x);
                EXPECT_FLOAT_EQ(m.position.y, at.y);
                EXPECT_FLOAT_EQ(m.target.x, at.x);
                EXPECT_FLOAT_EQ(m.target.y, at.y);
                EXPECT_FLOAT_EQ(m.velocity.x, velocity.x);
                EXPECT_FLOAT_EQ(m.velocity.y, velocity.y);
                EXPECT_FLOAT_EQ(m.acceleration.x, accel.x);
                EXPECT_FLOAT_EQ(m.acceleration.y, accel.y);
                m.advance(5);
                EXPECT_FLOAT_EQ(m.position.x, at.x);
                EXPECT_FLOAT_EQ(m.position.y, at.y);
            }
        }
    }
}

TEST(Mover1d, StepEventSeesPreviousValue) {
    ravk::mover1d m;
    Recorder r;
    r.watch = &m;
    m.listener = &r;
    m.move_to(10, 2);
    m.advance(1);
    m.advance(0.5f);
    // The step event runs before the value is updated: the first advance records 0 and sets 5, and
    // the second records 5 and sets 7.5.
    EXPECT_EQ(r.valuesAtStep, (std::vector<float>{0, 5}));
    EXPECT_FLOAT_EQ(m.value, 7.5f);
    m.advance(1);
    EXPECT_FLOAT_EQ(m.value, 10);
}

TEST(PathMover1d, WalksThePointsAndStops) {
    const float points[] = {10, 20, 30};
    ravk::path_mover1d p;
    p.points = points;
    p.pointCount = 3;
    // With 3 points, each segment gets 3 / 3 = 1 time unit. The first segment runs from the start
    // value 0 to 10, so each whole-unit advance lands on the next point.
    p.start(3);
    p.advance(1);
    EXPECT_FLOAT_EQ(p.value(), 10);
    p.advance(1);
    EXPECT_FLOAT_EQ(p.value(), 20);
    p.advance(1);
    EXPECT_FLOAT_EQ(p.value(), 30);
    EXPECT_FALSE(p.is_running());
    EXPECT_FALSE(p.segment.is_running());
}

TEST(PathMover1d, PauseAndResumeCarryTheSegment) {
    const float points[] = {10, 20};
    ravk::path_mover1d p;
    Recorder r;
    p.listener = &r;
    p.points = points;
    p.pointCount = 2;
    p.start(2);
    p.advance(0.5f);
    // With duration 2 over 2 points, each segment lasts 1, so after 0.5 the value is halfway from
    // 0 to 10.
    EXPECT_FLOAT_EQ(p.value(), 5);
    p.pause();
    EXPECT_TRUE(p.segment.is_paused());
    p.advance(0.25f);
    EXPECT_FLOAT_EQ(p.value(), 5);
    p.resume();
    p.advance(0.25f);
    EXPECT_FLOAT_EQ(p.value(), 7.5f);
    // The listener sees the path's own events: 0 and 2 for start, 4 for the step, 5 for pause, 6
    // for resume and 4 for the next step. The paused advance sends nothing.
    EXPECT_EQ(r.events, (std::vector<int>{0, 2, 4, 5, 6, 4}));
}

TEST(PathMover1d, LoopCarriesOvershootIntoNextSegment) {
    const float points[] = {10, 20};
    ravk::path_mover1d p;
    p.points = points;
    p.pointCount = 2;
    p.set_loop(true);
    p.start(2);
    p.advance(1.5f); // segment 0 ends at 1, the overshoot 0.5 goes to segment 1
    EXPECT_EQ(p.pointIndex, 1u);
    EXPECT_FLOAT_EQ(p.segment.elapsed, 0.5f);
    // Segment 1 reaches 1.5 against a segment length of 1, so the loop wraps back to point 0
    // rather than stopping.
    p.advance(1.0f); // past the path's end: loops back toward point 0
    EXPECT_TRUE(p.is_running());
    EXPECT_EQ(p.pointIndex, 0u);
}

} // namespace
