/*
 * Tests the time process through the event codes it sends its listener. Start sends 0 then 2, each
 * advance sends 4, reaching the end sends 3, stop sends 1, pause sends 5, and leaving a pause
 * sends 6. Also tests frame_animation's frame index, and messenger broadcasts in which listeners
 * add or remove listeners, reuse freed pooled nodes, or clear the list while a broadcast is
 * running.
 */
#include <gtest/gtest.h>

#include <vector>

#include "util/TimeProcess.h"

namespace {

struct Recorder : ravk::time_process_listener<float> {
    std::vector<int> events;
    void on_event(int32_t code, ravk::time_process<float>*) override { events.push_back(code); }
};

using Events = std::vector<int>;

TEST(TimeProcess, StartZeroOnFreshProcessFailsQuietly) {
    ravk::time_process<float> p;
    Recorder r;
    p.listener = &r;
    // With no stored duration, start(0) returns false, sends nothing and leaves the flags at 0.
    EXPECT_FALSE(p.start(0));
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(p.flags, 0);
}

TEST(TimeProcess, NaturalEndWithoutLoop) {
    ravk::time_process<float> p;
    Recorder r;
    p.listener = &r;
    ASSERT_TRUE(p.start(2));
    for (int i = 0; i < 4; ++i) p.advance(0.5f);
    // Each of the four advances sends 4. The fourth reaches 2.0, so 3 and then 1 follow, and the
    // flags become 8.
    EXPECT_EQ(r.events, (Events{0, 2, 4, 4, 4, 4, 3, 1}));
    EXPECT_FLOAT_EQ(p.elapsed, 2);
    EXPECT_EQ(p.flags, 8);
    // Restart with the stored duration clears the end flag.
    EXPECT_TRUE(p.start(0));
    EXPECT_EQ(p.flags, 1);
}

TEST(TimeProcess, LoopWrapsOncePerAdvance) {
    ravk::time_process<float> p;
    Recorder r;
    p.listener = &r;
    p.set_loop(true);
    p.start(1);
    p.advance(1.5f);
    // 1.5 passes the duration of 1: step 4, end 3, then restart 2, carrying the elapsed time over
    // as 1.5 - 1 = 0.5.
    EXPECT_EQ(r.events, (Events{0, 2, 4, 3, 2}));
    EXPECT_FLOAT_EQ(p.elapsed, 0.5f);
    r.events.clear();
    // Only one duration is subtracted per advance: 0.5 + 2.5 - 1 = 2.0.
    p.advance(2.5f); // 3.0: one wrap only, elapsed stays above the duration
    EXPECT_EQ(r.events, (Events{4, 3, 2}));
    EXPECT_FLOAT_EQ(p.elapsed, 2.0f);
}

TEST(TimeProcess, PauseResumeStopTransitions) {
    ravk::time_process<float> p;
    Recorder r;
    p.listener = &r;
    p.pause(); // stopped: nothing
    p.start(5);
    p.resume(); // running, not paused: nothing
    p.pause();
    p.pause(); // tells the listener again
    p.advance(1); // paused: nothing
    p.stop();
    // Start gives 0 and 2, each pause gives 5 and stop gives 6 then 1. Neither the earlier pause
    // nor the resume sends anything.
    EXPECT_EQ(r.events, (Events{0, 2, 5, 5, 6, 1}));
    EXPECT_FALSE(p.is_running());
    EXPECT_FALSE(p.is_paused());
    EXPECT_FLOAT_EQ(p.elapsed, 0);
}

TEST(FrameAnimation, FrameIndexFollowsTheClock) {
    ravk::frame_animation<float> a;
    a.frameCount = 10;
    a.start(2);
    a.advance(1.0f);
    // The frame follows the fraction of the duration: 1/2 * 10 = 5, and 1.9/2 * 10 = 9.5 gives 9.
    // Past the end it stays on the last frame, 9.
    EXPECT_EQ(a.currentFrame, 5);
    a.advance(0.9f);
    EXPECT_EQ(a.currentFrame, 9);
    a.advance(0.5f);
    EXPECT_EQ(a.currentFrame, 9);
    EXPECT_FALSE(a.is_running());
    EXPECT_TRUE(a.at_end());
}

struct Counter : ravk::listener {
    ravk::messenger* m = nullptr;
    std::vector<int>* log = nullptr;
    int id = 0;
    bool removeSelf = false;
    Counter* addOther = nullptr;
    void receive(void*, int32_t code, int32_t, int32_t) override {
        // Each log entry records who was told and what: id * 100 + code.
        log->push_back(id * 100 + code);
        if (addOther) {
            m->add_listener(addOther);
            addOther = nullptr;
        }
        if (removeSelf) m->remove_listener(this);
    }
};

TEST(Messenger, AddRemoveAndBroadcastOrder) {
    ravk::messenger m;
    std::vector<int> log;
    Counter a, b, c;
    for (Counter* x : {&a, &b, &c}) {
        x->m = &m;
        x->log = &log;
    }
    a.id = 1, b.id = 2, c.id = 3;
    EXPECT_TRUE(m.add_listener(&a));
    // A duplicate add and a removal of a listener that is not in the list both return false.
    EXPECT_FALSE(m.add_listener(&a));
    EXPECT_FALSE(m.remove_listener(&c));
    // c is added during the broadcast, after b, and is still told in that same broadcast.
    a.addOther = &c; // added during the broadcast: told in it
    m.add_listener(&b);
    m.send(nullptr, 7, 0, 0);
    EXPECT_EQ(log, (std::vector<int>{107, 207, 307}));
    log.clear();
    b.removeSelf = true; // ends the broadcast
    m.send(nullptr, 1, 0, 0);
    // b removing itself stops the broadcast, so c is not told; a and c remain.
    EXPECT_EQ(log, (std::vector<int>{101, 201}));
    EXPECT_EQ(m.listener_count(), 2);
}

// Removes itself from one messenger and at once fills the node it freed (the
// listener pool is shared) with listeners of another.
struct Mover : ravk::listener {
    ravk::messenger* from = nullptr;
    ravk::messenger* to = nullptr;
    std::vector<ravk::listener*> moved;
    std::vector<int>* log = nullptr;
    void receive(void*, int32_t code, int32_t, int32_t) override {
        log->push_back(code);
        if (from == nullptr) return;
        from->remove_listener(this);
        for (ravk::listener* l : moved) to->add_listener(l);
        from = nullptr;
    }
};

TEST(Messenger, SelfRemovalEndsTheBroadcastEvenWhenItsNodeIsReusedAtOnce) {
    std::vector<int> log;
    ravk::messenger first, second;
    Counter after, otherA, otherB;
    for (Counter* x : {&after, &otherA, &otherB}) {
        x->m = &first;
        x->log = &log;
    }
    after.id = 9, otherA.id = 5, otherB.id = 6;
    Mover mover;
    mover.log = &log;
    mover.from = &first;
    mover.to = &second;
    mover.moved = {&otherA, &otherB};
    first.add_listener(&mover);
    first.add_listener(&after);
    first.send(nullptr, 1, 0, 0);
    // The mover's freed node is taken at once by the second messenger's listeners. The broadcast
    // still stops, and it does not follow that node into the other list.
    EXPECT_EQ(log, (std::vector<int>{1})); // nobody of either list after the mover
    log.clear();
    first.send(nullptr, 2, 0, 0);
    second.send(nullptr, 3, 0, 0);
    // Afterwards first holds only "after" (902), and second holds otherA and otherB (503, 603).
    EXPECT_EQ(log, (std::vector<int>{902, 503, 603}));
}

struct Clearer : ravk::listener {
    ravk::messenger* m = nullptr;
    int told = 0;
    void receive(void*, int32_t, int32_t, int32_t) override {
        ++told;
        if (m != nullptr) {
            ravk::messenger* target = m;
            m = nullptr;
            // m is cleared before the nested send, so a's nested call does not recurse again.
            target->send(nullptr, 0, 0, 0); // nested broadcast of the same list
            target->clear();
        }
    }
};

TEST(Messenger, ClearDuringANestedBroadcastEndsEveryBroadcast) {
    ravk::messenger m;
    Clearer a, b;
    a.m = &m;
    m.add_listener(&a);
    m.add_listener(&b);
    m.send(nullptr, 1, 0, 0);
    // The outer send tells a. a's nested send tells a, and then b. a's clear then ends the outer
    // broadcast before it reaches b.
    EXPECT_EQ(a.told, 2); // outer, then nested
    EXPECT_EQ(b.told, 1); // nested only: the clear ended the outer broadcast
    EXPECT_EQ(m.listener_count(), 0);
}

} // namespace
