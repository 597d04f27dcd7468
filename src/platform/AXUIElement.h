#pragma once

#include "platform/AXElementRef.h"
#include "platform/AXError.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

namespace plim {

class AXReadMemo;

// A handle on an element of another application, as the Accessibility facility hands it out.
//
// Copies of a handle share one messaging time-out: the longest each call on the element waits
// for the other application before it fails with AXError::cannotComplete. The time-out belongs
// to the element, never to the process: two reads on different threads each set their own on
// their own root element. Elements a backend returns from a call (the element at a position, an
// element or list of elements read from an attribute) start with the time-out of the element
// the call was made on, so one time-out set on a root bounds every call of the read that
// started from it.
//
// Equality and hashing follow the element, not the handle: two handles on the same element are
// equal whatever their time-outs. A default-made handle is null; null handles are equal to each
// other only, and every facility call on one fails with AXError::illegalArgument.
//
// Thread-safe: handles may be copied, compared and used from any thread.
class AXUIElement {
public:
    AXUIElement() = default;

    // A new handle on `ref` with its own time-out (0: the backend's default).
    static AXUIElement make(std::shared_ptr<const AXElementRef> ref, double messagingTimeout = 0);

    // A handle on `ref` reached through this element: it starts with this element's time-out and
    // shares its read memo.
    // Backends use it for every element they return from a call.
    AXUIElement derived(std::shared_ptr<const AXElementRef> ref) const;

    bool isNull() const { return m_state == nullptr; }
    const AXElementRef* ref() const { return m_state ? m_state->ref.get() : nullptr; }
    std::shared_ptr<const AXElementRef> sharedRef() const { return m_state ? m_state->ref : nullptr; }
    // The reference as the backend's own type; null when it is another backend's.
    template <typename T> const T* refAs() const { return dynamic_cast<const T*>(ref()); }

    // A handle on the same element, with the same time-out, whose calls and those of every element
    // reached through it are remembered for the read `memo` stands for (see AXReadMemo).
    AXUIElement remembering(std::shared_ptr<AXReadMemo> memo) const;
    // The read this handle's answers are remembered for; null for most handles.
    std::shared_ptr<AXReadMemo> readMemo() const { return m_state ? m_state->memo : nullptr; }

    // Seconds; 0 means the backend's default.
    double messagingTimeout() const { return m_state ? m_state->timeout.load() : 0; }
    // Sets the time-out for this handle and its copies. Negative or not finite: illegalArgument,
    // nothing changes. 0 goes back to the backend's default.
    AXError setMessagingTimeout(double seconds);

    friend bool operator==(const AXUIElement& left, const AXUIElement& right);
    std::size_t hashValue() const;

private:
    struct State {
        std::shared_ptr<const AXElementRef> ref;
        std::atomic<double> timeout { 0 };
        // Set when the handle is made, never changed after.
        std::shared_ptr<AXReadMemo> memo;
    };
    std::shared_ptr<State> m_state;
};

} // namespace plim

template <> struct std::hash<plim::AXUIElement> {
    std::size_t operator()(const plim::AXUIElement& element) const { return element.hashValue(); }
};
