/*
 * Makes, compares and hashes handles on elements. Copies share one State, so a time-out set
 * through one reaches the others, while make, derived and remembering each allocate a new State
 * whose later time-out changes stay apart.
 */
#include "platform/AXUIElement.h"

#include "platform/AXReadMemo.h"

#include <cmath>

namespace plim {

AXUIElement AXUIElement::make(std::shared_ptr<const AXElementRef> ref, double messagingTimeout)
{
    AXUIElement element;
    if (ref == nullptr) {
        return element;
    }
    element.m_state = std::make_shared<State>();
    element.m_state->ref = std::move(ref);
    // A negative, infinite or NaN time-out quietly becomes 0 here, where setMessagingTimeout
    // refuses it with an error.
    element.m_state->timeout.store(
        std::isfinite(messagingTimeout) && messagingTimeout > 0 ? messagingTimeout : 0);
    return element;
}

AXUIElement AXUIElement::derived(std::shared_ptr<const AXElementRef> ref) const
{
    AXUIElement element = make(std::move(ref), messagingTimeout());
    if (!element.isNull() && m_state) {
        // The memo is a plain pointer without a lock, so it is set only before the handle is
        // returned.
        element.m_state->memo = m_state->memo;
    }
    return element;
}

AXUIElement AXUIElement::remembering(std::shared_ptr<AXReadMemo> memo) const
{
    AXUIElement element = make(sharedRef(), messagingTimeout());
    if (!element.isNull()) {
        element.m_state->memo = std::move(memo);
    }
    return element;
}

AXError AXUIElement::setMessagingTimeout(double seconds)
{
    if (m_state == nullptr || !std::isfinite(seconds) || seconds < 0) {
        return AXError::illegalArgument;
    }
    m_state->timeout.store(seconds);
    return AXError::success;
}

bool operator==(const AXUIElement& left, const AXUIElement& right)
{
    const AXElementRef* a = left.ref();
    const AXElementRef* b = right.ref();
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    return a == b || a->isEqual(*b);
}

std::size_t AXUIElement::hashValue() const
{
    const AXElementRef* r = ref();
    // Null handles compare equal, so they must share one hash.
    return r ? r->hashValue() : 0;
}

} // namespace plim
