#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace plim {

// What one read of another application has been told, kept for the length of the read so that
// however many of its steps look at an element, the backend asks that element's role, states,
// name, frame, children and text once. A reader makes one, gives it to the root it starts from
// (AXUIElement::remembering), and closes it when the read ends: every element the read reached
// through that root shares it, and after close() their calls go to the application again, so a
// handle kept past the read never answers from an old look.
//
// What is kept, and how, is the backend's affair (record()); a backend that keeps nothing answers
// every call as before. Thread-safe.
class AXReadMemo {
public:
    AXReadMemo() = default;
    AXReadMemo(const AXReadMemo&) = delete;
    AXReadMemo& operator=(const AXReadMemo&) = delete;

    // Ends the read: what was kept goes, and nothing more is kept.
    void close();
    // Ends the read as close() does, but what was kept goes on in a new memo, for a later read of
    // the same place made moments after (the copy key right after the aim): its handles start
    // from what this read was told. The handles of this read ask afresh from now on.
    std::shared_ptr<AXReadMemo> handOver();
    bool isClosed() const;

    // The backend's record for this read, made by `make` at its first use; null once closed.
    std::shared_ptr<void> record(const std::function<std::shared_ptr<void>()>& make);

private:
    mutable std::mutex m_mutex;
    bool m_closed = false;
    std::shared_ptr<void> m_record;
};

} // namespace plim
