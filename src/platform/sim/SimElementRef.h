#pragma once

#include "platform/AXElementRef.h"

#include <cstdint>
#include <functional>

namespace plim::sim {

// The simulated desktop's reference to one of its elements: the desktop it belongs to and the
// element's number there (0 for an element that never existed, such as the application
// element of a process without an application).
class SimElementRef final : public AXElementRef {
public:
    SimElementRef(const void* desktop, std::uint64_t id, std::int32_t pid = 0)
        : m_desktop(desktop)
        , m_id(id)
        , m_pid(pid)
    {
    }

    const void* desktop() const { return m_desktop; }
    std::uint64_t id() const { return m_id; }
    // The process an element without a node was made for.
    std::int32_t pid() const { return m_pid; }

    bool isEqual(const AXElementRef& other) const override
    {
        const auto* sim = dynamic_cast<const SimElementRef*>(&other);
        return sim != nullptr && sim->m_desktop == m_desktop && sim->m_id == m_id && sim->m_pid == m_pid;
    }
    std::size_t hashValue() const override { return std::hash<std::uint64_t>()(m_id) ^ std::size_t(m_pid); }

private:
    const void* m_desktop;
    std::uint64_t m_id;
    std::int32_t m_pid;
};

} // namespace plim::sim
