#pragma once

#include <cstdint>
#include <optional>

namespace plim {

// Tells which raw motion events could have moved the pointer beyond the place last handed to the
// handlers of a motion batch. Raw motion carries no position, so each batch reads the pointer
// (QueryPointer); but motion keeps coming while that request travels, and events the server sent
// before it answered are read with the reply and make a batch of their own after it. The server
// numbers every event with the last request of ours it had processed when it sent the event
// (xcb's `full_sequence`): an event numbered before the read was sent before the server read the
// pointer, so the place read already holds its motion and a batch of such events alone moves
// nothing. Sequence numbers wrap; they are compared as the X protocol counts them, by the
// distance between the two.
//
// Main thread only (the event system's).
class X11MotionNews {
public:
    // The pointer was read by request `sequence`, and that place went to the handlers of a batch.
    void placeHandedOver(std::uint32_t sequence) { m_handedOver = sequence; }
    // Whether a motion event numbered `eventSequence` may have moved the pointer since the place
    // last handed over; every event is news until a place has been.
    bool isNews(std::uint32_t eventSequence) const
    {
        return !m_handedOver || std::int32_t(eventSequence - *m_handedOver) >= 0;
    }

private:
    std::optional<std::uint32_t> m_handedOver;
};

} // namespace plim
