/*
 * Sets up moves of a 2-D point or a float from where it stands to a target, then evaluates them as
 * the time process runs. Each move call records start, target and velocity and hands the duration
 * to time_process start. Each tick, step moves the value, and the stop or end handler snaps it
 * onto the target. path_mover1d chains one mover1d segment from point to point by listening for
 * that segment's stop events.
 */
#include "util/Movers.h"

#include <cmath>

void Mover2d::MoveTo(float x, float y, float duration, float accel) {
    target = {x, y};
    start = position;
    const float dx = target.x - start.x;
    const float dy = target.y - start.y;
    // The start velocity is reduced by accel times duration over two so the distance still comes
    // out exact. For example, 100 units in 2 with accel 10 gives velocity 40, and 40*2 + 10*4/2 =
    // 100.
    velocity = {dx / duration, dy / duration};
    if (accel == 0) {
        acceleration = {0, 0};
    } else {
        const float length = std::sqrt(dx * dx + dy * dy);
        acceleration = {accel * dx / length, accel * dy / length};
        velocity.x -= acceleration.x * duration / 2;
        velocity.y -= acceleration.y * duration / 2;
    }
    ravk::time_process<float>::start(duration);
}

void Mover2d::MoveToWithSpeed(float x, float y, float speed, float accel) {
    const float dx = x - position.x;
    const float dy = y - position.y;
    if (dx == 0 && dy == 0) {
        // Nothing to cover: the mover is there at once, and a move still
        // running ends here. Velocity and acceleration keep the direction of
        // the last move.
        target = {x, y};
        start = position;
        if (is_running())
            stop();
        else
            position = target;
        return;
    }
    const float length = std::sqrt(dx * dx + dy * dy);
    float t;
    if (accel == 0) {
        t = length / std::fabs(speed);
    } else {
        // Solves length = speed t + accel t^2 / 2 for t. A negative d means a deceleration halts
        // short of the target. With length 100, speed 10 and accel 2, t is about 6.18.
        const float d = 2 * accel * length + speed * speed;
        if (d < 0) return;
        if (d == 0) {
            t = -speed / accel;
        } else {
            t = (std::sqrt(d) - speed) / accel;
            // Switches to the other root when the first one is negative.
            if (t < 0) t = (-speed - std::sqrt(d)) / accel;
        }
    }
    MoveTo(x, y, t, accel);
}

void Mover2d::MoveToLinear(float x, float y, float duration) {
    target = {x, y};
    start = position;
    velocity = {(target.x - start.x) / duration, (target.y - start.y) / duration};
    ravk::time_process<float>::start(duration);
}

void Mover2d::MoveToLinearAtSpeed(float x, float y, float speed) {
    const float dx = x - position.x;
    const float dy = y - position.y;
    // The duration is the distance over the speed's magnitude: 30 across and 40 down at speed 10
    // takes 5.
    MoveToLinear(x, y, std::sqrt(dx * dx + dy * dy) / std::fabs(speed));
}

void Mover2d::step(float dt) {
    position.x += velocity.x * dt;
    position.y += velocity.y * dt;
    notify(EVENT_STEP);
}

void Mover2d::on_stop() {
    position = target;
    notify(EVENT_STOP);
}

void RapidMover2d::step(float) {
    // Uses elapsed instead of summing dt, so the position follows the closed form without drift.
    const float t = elapsed;
    position.x = start.x + velocity.x * t + acceleration.x * t * t / 2;
    position.y = start.y + velocity.y * t + acceleration.y * t * t / 2;
    notify(EVENT_STEP);
}

namespace ravk {

void mover1d::reset() {
    value = startValue = targetValue = speed = 0;
}

void mover1d::move_to(float target, float d) {
    startValue = value;
    targetValue = target;
    speed = (target - startValue) / d;
    start(d);
}

void mover1d::step(float) {
    // Listeners hear the step before value is updated, so they read the previous tick's value.
    notify(EVENT_STEP);
    value = speed * elapsed + startValue;
}

void mover1d::on_end() {
    value = targetValue;
    flags |= FLAG_END;
    notify(EVENT_END);
}

path_mover1d::path_mover1d() { reset(); }

path_mover1d::~path_mover1d() = default;

void path_mover1d::reset() {
    segment.reset();
    points = nullptr;
    pointCount = pointIndex = reserved = 0;
}

void path_mover1d::advance(float dt) {
    segment.advance(dt);
    time_process<float>::advance(dt);
}

void path_mover1d::on_event(int32_t code, time_process<float>* process) {
    // Reacts only when its own segment has stopped at its end.
    if (process != &segment || code != EVENT_STOP || !segment.at_end()) return;
    if (points == nullptr || pointCount == 0) return;
    ++pointIndex;
    if (pointIndex >= pointCount) {
        // Past the last point, a non-looping path leaves the segment stopped, and a looping one
        // wraps to point 0.
        if (!is_looping()) return;
        pointIndex = 0;
    }
    const float oldDuration = segment.duration;
    const float oldElapsed = segment.elapsed;
    segment.move_to(points[pointIndex], oldDuration);
    // Carries the overshoot into the next segment: with duration 0.5 and 0.6 elapsed, the next
    // segment starts at 0.1.
    segment.elapsed = oldElapsed - oldDuration;
}

void path_mover1d::on_start() {
    segment.listener = this;
    pointIndex = 0;
    // A 2-second path over 4 points spends 0.5 on each, and the first segment starts from the
    // segment's current value.
    if (points != nullptr && pointCount > 0)
        segment.move_to(points[0], duration / static_cast<float>(pointCount));
    notify(EVENT_START);
}

void path_mover1d::on_stop() {
    notify(EVENT_STOP);
    segment.stop();
}

void path_mover1d::on_pause() {
    notify(EVENT_PAUSE);
    if (segment.is_running()) segment.pause();
}

void path_mover1d::on_resume() {
    notify(EVENT_RESUME);
    if (segment.is_running() && segment.is_paused()) segment.resume();
}

} // namespace ravk
