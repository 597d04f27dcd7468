#pragma once

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace plim {

// The screenshot of a comment's target, taken while the user writes. Whoever captures calls
// `finish` once, on the main thread, with the PNG bytes or none when the capture failed; a save
// waits for it with `whenDone`. Cancelling drops the waiter: a capture still running ends with
// nobody waiting. Main thread.
class CommentScreenshot {
public:
    void finish(std::optional<QByteArray> png)
    {
        if (m_result) {
            return;
        }
        m_result = std::move(png);
        if (auto waiter = std::exchange(m_waiter, {}); waiter && !m_cancelled) {
            waiter(*m_result);
        }
    }

    void cancel()
    {
        m_cancelled = true;
        m_waiter = {};
    }
    bool isCancelled() const { return m_cancelled; }
    bool isDone() const { return m_result.has_value(); }

    // Calls `done` with the result, at once when it is there already.
    void whenDone(std::function<void(const std::optional<QByteArray>&)> done)
    {
        if (m_cancelled) {
            return;
        }
        if (m_result) {
            done(*m_result);
        } else {
            m_waiter = std::move(done);
        }
    }

private:
    std::optional<std::optional<QByteArray>> m_result;
    std::function<void(const std::optional<QByteArray>&)> m_waiter;
    bool m_cancelled = false;
};

} // namespace plim
