#pragma once

#include <functional>
#include <utility>

namespace plim {

// Keeps an observation alive: destroying (or resetting) the token detaches the observer, so a
// callback never reaches an object that is gone. Move-only.
class ObserverToken {
public:
    ObserverToken() = default;
    explicit ObserverToken(std::function<void()> detach)
        : m_detach(std::move(detach))
    {
    }
    ~ObserverToken() { reset(); }

    ObserverToken(ObserverToken&& other) noexcept
        : m_detach(std::exchange(other.m_detach, {}))
    {
    }
    ObserverToken& operator=(ObserverToken&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_detach = std::exchange(other.m_detach, {});
        }
        return *this;
    }
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;

    bool isActive() const { return bool(m_detach); }

    void reset()
    {
        if (auto detach = std::exchange(m_detach, {})) {
            detach();
        }
    }

private:
    std::function<void()> m_detach;
};

} // namespace plim
