/*
 * Builds the status values of scroll reversal and turns them into log text. Each factory starts
 * from the default object, whose case is stopped, and fills in just the field that belongs to its
 * case, so equality never compares leftovers of another case.
 */
#include "mouse/ScrollEventTapStatus.h"

namespace plim {

ScrollEventTapStatus ScrollEventTapStatus::stopped()
{
    return {};
}

ScrollEventTapStatus ScrollEventTapStatus::running(std::vector<ScrollDeviceNote> notes)
{
    ScrollEventTapStatus status;
    status.m_case = Case::running;
    status.m_notes = std::move(notes);
    return status;
}

ScrollEventTapStatus ScrollEventTapStatus::unavailable(Cause cause)
{
    ScrollEventTapStatus status;
    status.m_case = Case::unavailable;
    status.m_cause = cause;
    return status;
}

ScrollEventTapStatus ScrollEventTapStatus::failed(QString reason)
{
    ScrollEventTapStatus status;
    status.m_case = Case::failed;
    status.m_reason = std::move(reason);
    return status;
}

ScrollEventTapStatus ScrollEventTapStatus::refusedBy(const QString& deviceName)
{
    // Goes through `failed`, so a device named Mouse gives the reason "Device refused the change
    // (Mouse)", which `description` prefixes with "failed: ".
    return failed(QStringLiteral("Device refused the change (") + deviceName + QLatin1Char(')'));
}

QString ScrollEventTapStatus::description() const
{
    switch (m_case) {
    case Case::stopped:
        return QStringLiteral("stopped");
    case Case::running: {
        QString text = QStringLiteral("running");
        for (const ScrollDeviceNote& note : m_notes) {
            // Notes are appended in stored order, so one such note for a device named Pad gives
            // "running; both axes of Pad".
            text += note.kind == ScrollDeviceNote::Kind::reversedBothAxes
                ? QStringLiteral("; both axes of %1").arg(note.deviceName)
                : QStringLiteral("; %1 left unchanged").arg(note.deviceName);
        }
        return text;
    }
    case Case::unavailable:
        return m_cause == Cause::noInputExtension ? QStringLiteral("unavailable (no input extension)")
                                                  : QStringLiteral("unavailable (no reversible device)");
    case Case::failed:
        return QStringLiteral("failed: ") + m_reason;
    }
    // Reached only if the case holds a value outside the enumeration.
    return {};
}

} // namespace plim
