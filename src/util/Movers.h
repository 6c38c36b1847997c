// Movers: time processes that glide a value from where it is to a target.
#pragma once

#include <cstdint>

#include "util/TimeProcess.h"

struct MoverPoint {
    float x = 0;
    float y = 0;
};

// Moves a point in a straight line; integrates its velocity step by step.
class Mover2d : public ravk::time_process<float> {
public:
    MoverPoint velocity;
    MoverPoint target;
    MoverPoint start;
    MoverPoint position;
    MoverPoint acceleration;

    virtual ~Mover2d() = default;

    // Straight move over duration; with accel != 0 the move accelerates along
    // the line (toward the target for accel > 0).
    void MoveTo(float x, float y, float duration, float accel);
    // The same with the duration solved from a start speed; an unreachable
    // target leaves the mover as it was. A move to where the mover stands
    // arrives at once: nothing starts, a running move stops (its listener
    // hears the stop), velocity and acceleration stay as they were.
    void MoveToWithSpeed(float x, float y, float speed, float accel);
    // Constant velocity; acceleration is left as it was.
    void MoveToLinear(float x, float y, float duration);
    void MoveToLinearAtSpeed(float x, float y, float speed);

    void SetPosition(float x, float y) { position = {x, y}; }

protected:
    void step(float dt) override;
    void on_stop() override;
};

// Evaluates start + velocity t + acceleration t^2 / 2 from its start each step.
class RapidMover2d : public Mover2d {
protected:
    void step(float dt) override;
};

namespace ravk {

// Moves one float linearly.
class mover1d : public time_process<float> {
public:
    float value = 0;
    float startValue = 0;
    float targetValue = 0;
    float speed = 0;

    virtual void reset();
    void move_to(float target, float duration);

protected:
    void step(float dt) override;
    void on_end() override;
};

// Walks a float through a caller-owned array of points, one equal share of
// its duration per point, optionally looping. The current value is
// segment.value.
class path_mover1d : public time_process<float>, public time_process_listener<float> {
public:
    mover1d segment;
    uint32_t pointCount = 0;
    uint32_t pointIndex = 0;
    const float* points = nullptr;
    uint32_t reserved = 0;

    path_mover1d();
    virtual ~path_mover1d();

    virtual void reset();
    float value() const { return segment.value; }

    void advance(float dt) override;
    void on_event(int32_t code, time_process<float>* process) override;

protected:
    void on_start() override;
    void on_stop() override;
    void on_pause() override;
    void on_resume() override;
};

} // namespace ravk
