#pragma once

#include "mouse/ScrollDeviceNote.h"

#include <QString>

#include <optional>
#include <vector>

namespace plim {

// What scroll reversal is doing, as the settings window and the menu bar show it:
// - `stopped`: reversal is off;
// - `running`: the devices the preferences ask for are reversed (and new ones are as they come),
//   with a note for each device where the driver allowed only something else;
// - `unavailable`: nothing can be reversed, for one of two causes: the X server has no input
//   extension to set devices with (reversal stays off until it is switched on again), or no device
//   the preferences ask for has a scroll direction to set (reversal waits for one to be plugged in);
// - `failed`: a device refused the change; every device was put back and reversal stopped. The
//   reason names the device and is shown to the user.
// Two statuses are equal when all of it is equal.
class ScrollEventTapStatus {
public:
    enum class Case { stopped, running, unavailable, failed };
    enum class Cause { noInputExtension, noReversibleDevice };

    static ScrollEventTapStatus stopped();
    static ScrollEventTapStatus running(std::vector<ScrollDeviceNote> notes = {});
    static ScrollEventTapStatus unavailable(Cause cause);
    // The reason for a device that refused: "Device refused the change (" + its name + ")".
    static ScrollEventTapStatus failed(QString reason);
    static ScrollEventTapStatus refusedBy(const QString& deviceName);

    Case kind() const { return m_case; }
    // For `unavailable`.
    std::optional<Cause> cause() const { return m_cause; }
    // For `failed`; empty otherwise.
    const QString& reason() const { return m_reason; }
    // For `running`, in the order of the devices; empty otherwise.
    const std::vector<ScrollDeviceNote>& notes() const { return m_notes; }

    // A short line for the log: "running", "unavailable (no reversible device)", "failed: …".
    QString description() const;

    bool operator==(const ScrollEventTapStatus&) const = default;

private:
    ScrollEventTapStatus() = default;

    Case m_case = Case::stopped;
    std::optional<Cause> m_cause;
    QString m_reason;
    std::vector<ScrollDeviceNote> m_notes;
};

} // namespace plim
