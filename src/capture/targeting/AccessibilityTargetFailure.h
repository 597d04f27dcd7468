#pragma once

#include "model/Error.h"

namespace plim::AccessibilityTarget {

// The only failure of an observation at a point or over a region.
class Failure : public Error {
public:
    enum class Reason {
        notTrusted, // this process is not trusted for accessibility
    };

    explicit Failure(Reason reason)
        : Error(QStringLiteral("This process is not trusted for accessibility."))
        , m_reason(reason)
    {
    }

    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

} // namespace plim::AccessibilityTarget
