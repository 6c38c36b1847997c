// ravk: timed processes advanced by their owner every frame, and the
// broadcast list of listeners used for notices.
#pragma once

#include <cstdint>
#include <vector>

#include "util/PooledList.h"

namespace ravk {

template <class T>
class time_process;

// Told of every event of the processes it listens to; tells them apart by
// the pointer.
template <class T>
class time_process_listener {
public:
    virtual void on_event(int32_t code, time_process<T>* process) = 0;

protected:
    ~time_process_listener() = default;
};

// A clock that runs for a duration and reports its life to one listener.
template <class T>
class time_process {
public:
    enum : uint8_t { FLAG_RUNNING = 1, FLAG_PAUSED = 2, FLAG_LOOP = 4, FLAG_END = 8 };
    enum : int32_t {
        EVENT_START = 0,
        EVENT_STOP = 1,
        EVENT_RESTART = 2,
        EVENT_END = 3,
        EVENT_STEP = 4,
        EVENT_PAUSE = 5,
        EVENT_RESUME = 6
    };

    T elapsed = 0;
    T duration = 0;
    uint8_t flags = 0;
    time_process_listener<T>* listener = nullptr;

    virtual void advance(T dt) {
        if (!(flags & FLAG_RUNNING) || (flags & FLAG_PAUSED)) return;
        elapsed += dt;
        step(dt);
        if (elapsed >= duration) {
            on_end();
            if (flags & FLAG_LOOP) {
                elapsed -= duration;
                on_restart();
            } else {
                stop();
            }
        }
    }

    bool start(T d) {
        if (d > 0) duration = d;
        if (duration <= 0) return false;
        flags = static_cast<uint8_t>((flags | FLAG_RUNNING) & ~FLAG_PAUSED);
        elapsed = 0;
        on_start();
        on_restart();
        return true;
    }
    // Starts part-way through: the clock begins at the given elapsed time.
    // The restart event comes only when that is (nearly) the beginning.
    bool start_from(T d, T startElapsed) {
        if (d > 0) duration = d;
        if (duration <= 0) return false;
        flags = static_cast<uint8_t>((flags | FLAG_RUNNING) & ~FLAG_PAUSED);
        elapsed = startElapsed;
        on_start();
        if (startElapsed <= static_cast<T>(0.0001)) on_restart();
        return true;
    }
    void pause() {
        if (!(flags & FLAG_RUNNING)) return;
        flags |= FLAG_PAUSED;
        on_pause();
    }
    void resume() {
        if (!(flags & FLAG_RUNNING) || !(flags & FLAG_PAUSED)) return;
        flags &= static_cast<uint8_t>(~FLAG_PAUSED);
        on_resume();
    }
    void stop() {
        if (!(flags & FLAG_RUNNING)) return;
        if (flags & FLAG_PAUSED) {
            flags &= static_cast<uint8_t>(~FLAG_PAUSED);
            on_resume();
        }
        flags &= static_cast<uint8_t>(~FLAG_RUNNING);
        on_stop();
    }

    bool is_running() const { return (flags & FLAG_RUNNING) != 0; }
    bool is_paused() const { return (flags & FLAG_PAUSED) != 0; }
    bool is_looping() const { return (flags & FLAG_LOOP) != 0; }
    bool at_end() const { return (flags & FLAG_END) != 0; }
    void set_loop(bool loop) {
        if (loop)
            flags |= FLAG_LOOP;
        else
            flags &= static_cast<uint8_t>(~FLAG_LOOP);
    }
    void set_listener(time_process_listener<T>* l) { listener = l; }

protected:
    virtual void step(T) { notify(EVENT_STEP); }
    virtual void on_start() { notify(EVENT_START); }
    virtual void on_stop() { notify(EVENT_STOP); }
    virtual void on_restart() {
        flags &= static_cast<uint8_t>(~FLAG_END);
        notify(EVENT_RESTART);
    }
    virtual void on_end() {
        flags |= FLAG_END;
        notify(EVENT_END);
    }
    virtual void on_pause() { notify(EVENT_PAUSE); }
    virtual void on_resume() { notify(EVENT_RESUME); }

    void notify(int32_t code) {
        if (listener != nullptr) listener->on_event(code, this);
    }
};

// A time process that turns its clock into a frame index.
template <class T>
class frame_animation : public time_process<T> {
public:
    uint32_t frameCount = 0;
    int32_t currentFrame = 0;
    T frameRate = 0;

    virtual ~frame_animation() = default;

protected:
    void step(T) override {
        currentFrame = static_cast<int32_t>(frameRate * this->elapsed);
    }
    void on_start() override {
        frameRate = static_cast<T>(frameCount) / this->duration;
        currentFrame = 0;
        this->notify(time_process<T>::EVENT_START);
    }
    void on_end() override {
        currentFrame = static_cast<int32_t>(frameCount) - 1;
        this->flags |= time_process<T>::FLAG_END;
        this->notify(time_process<T>::EVENT_END);
    }
};

// Receives broadcast notices; the meaning of code, value and extra is the
// sender's.
class listener {
public:
    virtual void receive(void* sender, int32_t code, int32_t value, int32_t extra) = 0;

protected:
    ~listener() = default;
};

// A broadcast list of listeners, in the order added (not owned).
class messenger {
public:
    messenger() = default;
    messenger(const messenger&) = delete;
    messenger& operator=(const messenger&) = delete;
    ~messenger() { clear(); }

    bool add_listener(listener* l) {
        if (m_listeners.contains(l)) return false;
        m_listeners.push_back(l);
        return true;
    }
    bool remove_listener(listener* l) {
        for (auto* n = m_listeners.first_node(); n != nullptr; n = n->next) {
            if (n->payload == l) {
                end_broadcasts_at(n);
                m_listeners.erase(n);
                return true;
            }
        }
        return false;
    }

    // Front to back. A listener added during the broadcast is told in it; a
    // listener that removes itself ends the broadcast. The broadcast keeps
    // its own place, so a removed node is never read again whatever the
    // pool does with it.
    void send(void* sender, int32_t code, int32_t value, int32_t extra) {
        const size_t mine = m_cursors.size();
        m_cursors.push_back(m_listeners.first_node());
        struct pop_on_exit {
            std::vector<node*>& cursors;
            ~pop_on_exit() { cursors.pop_back(); }
        } pop{m_cursors};
        while (m_cursors[mine] != nullptr) {
            node* n = m_cursors[mine];
            n->payload->receive(sender, code, value, extra);
            if (m_cursors[mine] == n) m_cursors[mine] = n->next;
        }
    }
    void clear() {
        end_broadcasts_at(nullptr);
        m_listeners.clear();
    }
    int32_t listener_count() const { return m_listeners.size(); }

private:
    using node = pooled_list<listener*>::node;

    // Ends every broadcast standing on n (on any node when n is null).
    void end_broadcasts_at(node* n) {
        for (node*& cursor : m_cursors)
            if (n == nullptr || cursor == n) cursor = nullptr;
    }

    pooled_list<listener*> m_listeners;
    // The node each broadcast in progress is at, outermost first.
    std::vector<node*> m_cursors;
};

} // namespace ravk
