#pragma once

#include "platform/sim/SimAccessibilityCall.h"

#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

namespace plim::sim {

// Every call the simulated accessibility interface answered, in order. Thread-safe.
class SimCallLog {
public:
    void append(SimAccessibilityCall call);
    void clear();

    std::vector<SimAccessibilityCall> calls() const;
    std::vector<SimAccessibilityCall> callsOn(const QString& element) const;
    std::vector<SimAccessibilityCall> calls(SimAccessibilityCall::Operation operation) const;
    // The attributes any read asked of the element (single, batch, counted, ranged or
    // parameterised), in the order first asked.
    QStringList attributesAsked(const QString& element) const;
    // How many reads of the element asked for the attribute (a batch read counts once).
    std::size_t readCount(const QString& element, const QString& attribute) const;
    // Calls that reached the interface other than element creation and the trust check.
    std::size_t elementCallCount() const;

private:
    mutable std::mutex m_mutex;
    std::vector<SimAccessibilityCall> m_calls;
};

} // namespace plim::sim
