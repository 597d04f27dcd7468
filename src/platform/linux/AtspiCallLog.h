#pragma once

#include "platform/linux/AtspiCallRecord.h"

#include <mutex>
#include <vector>

namespace plim {

// Every call the accessibility backend sent to an application, in order, so that a test can check
// what was and was not asked of an object (a password field's text, above all). Thread-safe.
class AtspiCallLog {
public:
    void append(AtspiCallRecord record);
    void clear();
    std::vector<AtspiCallRecord> calls() const;
    // The calls made on one object.
    std::vector<AtspiCallRecord> callsOn(const QString& busName, const QString& path) const;

private:
    mutable std::mutex m_mutex;
    std::vector<AtspiCallRecord> m_calls;
};

} // namespace plim
