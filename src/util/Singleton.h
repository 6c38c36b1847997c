// tusm: small generic helpers shared by the framework and the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace tusm {

// Base of every framework and game manager. Constructing an object publishes
// it as its class's instance (the last one constructed is the one reached).
// The destructor does not withdraw it: whoever deletes a singleton resets the
// pointer itself with reset_instance().
template <class T>
class singleton {
public:
    virtual ~singleton() = default;

    static T* instance() { return s_instance ? static_cast<T*>(s_instance) : nullptr; }
    static bool has_instance() { return s_instance != nullptr; }
    static void reset_instance() { s_instance = nullptr; }

protected:
    singleton() { s_instance = this; }
    singleton(const singleton&) = delete;
    singleton& operator=(const singleton&) = delete;

private:
    inline static singleton* s_instance = nullptr;
};

// An owning 2-D array stored row by row (index = row * width + column).
template <class T>
class auto_matrix {
public:
    auto_matrix() = default;
    auto_matrix(int32_t width, int32_t height) { resize(width, height); }
    ~auto_matrix() { reset(); }
    auto_matrix(const auto_matrix&) = delete;
    auto_matrix& operator=(const auto_matrix&) = delete;
    auto_matrix(auto_matrix&& o) noexcept
        : m_width(std::exchange(o.m_width, 0)), m_height(std::exchange(o.m_height, 0)),
          m_data(std::exchange(o.m_data, nullptr)) {}
    auto_matrix& operator=(auto_matrix&& o) noexcept {
        if (this != &o) {
            reset();
            m_width = std::exchange(o.m_width, 0);
            m_height = std::exchange(o.m_height, 0);
            m_data = std::exchange(o.m_data, nullptr);
        }
        return *this;
    }

    // Frees the elements and allocates width x height default-constructed ones.
    void resize(int32_t width, int32_t height) {
        reset();
        if (width <= 0 || height <= 0) return;
        m_data = new T[static_cast<size_t>(width) * static_cast<size_t>(height)]();
        m_width = width;
        m_height = height;
    }
    void reset() {
        delete[] m_data;
        m_data = nullptr;
        m_width = m_height = 0;
    }

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t size() const { return m_width * m_height; }
    bool empty() const { return m_data == nullptr; }
    bool contains(int32_t column, int32_t row) const {
        return column >= 0 && row >= 0 && column < m_width && row < m_height;
    }

    T& at(int32_t column, int32_t row) { return m_data[static_cast<size_t>(row) * m_width + column]; }
    const T& at(int32_t column, int32_t row) const {
        return m_data[static_cast<size_t>(row) * m_width + column];
    }
    T& operator[](int32_t index) { return m_data[index]; }
    const T& operator[](int32_t index) const { return m_data[index]; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T* begin() { return m_data; }
    T* end() { return m_data + size(); }

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    T* m_data = nullptr;
};

} // namespace tusm
