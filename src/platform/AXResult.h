#pragma once

#include "platform/AXError.h"

#include <cassert>
#include <optional>
#include <utility>

namespace plim {

// The outcome of one Accessibility call: a value, or the error the call failed with (never
// AXError::success).
template <typename T> class AXResult {
public:
    AXResult(T value)
        : m_value(std::move(value))
    {
    }
    AXResult(AXError error)
        : m_error(error == AXError::success ? AXError::failure : error)
    {
    }

    bool ok() const { return m_value.has_value(); }
    // AXError::success when the call succeeded.
    AXError error() const { return m_error; }
    // Only when ok().
    const T& value() const&
    {
        assert(ok());
        return *m_value;
    }
    T&& value() &&
    {
        assert(ok());
        return std::move(*m_value);
    }
    const T* operator->() const { return &value(); }
    // The value, or nothing when the call failed.
    std::optional<T> toOptional() const& { return m_value; }
    std::optional<T> toOptional() && { return std::move(m_value); }

private:
    std::optional<T> m_value;
    AXError m_error = AXError::success;
};

} // namespace plim
