#pragma once

#include "platform/linux/AtspiCallRecord.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

namespace plim {

// The calls the accessibility backend sent to applications, in order, for tests that check what
// was and was not asked of an object (a password field's text, above all). Off until a test starts
// recording: the program never keeps what it asked. While recording it holds at most `capacity`
// calls, the oldest going first, so even a test that forgets to stop keeps a bounded log; how many
// went that way is told by dropped(). Thread-safe.
class AtspiCallLog {
public:
    static constexpr std::size_t defaultCapacity = 20000;

    // Starts afresh: the calls recorded before and the count of dropped ones are forgotten.
    void startRecording(std::size_t capacity = defaultCapacity);
    void stopRecording();
    bool isRecording() const;

    // Keeps the call when recording; does nothing otherwise.
    void append(AtspiCallRecord record);
    void clear();
    std::vector<AtspiCallRecord> calls() const;
    // The calls made on one object.
    std::vector<AtspiCallRecord> callsOn(const QString& busName, const QString& path) const;
    // Calls that came in while the log was full and pushed out older ones.
    std::size_t dropped() const;

private:
    mutable std::mutex m_mutex;
    // Read without the lock, so a program that never records pays no lock per call.
    std::atomic<bool> m_recording = false;
    std::size_t m_capacity = 0;
    std::size_t m_dropped = 0;
    std::deque<AtspiCallRecord> m_calls;
};

} // namespace plim
