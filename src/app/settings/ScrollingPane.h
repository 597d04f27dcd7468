#pragma once

#include "app/kit/SettingsPane.h"
#include "app/kit/StatusPill.h"
#include "mouse/DeviceProfile.h"
#include "mouse/ScrollEventTapStatus.h"
#include "mouse/ScrollPreferences.h"

#include <array>
#include <functional>
#include <optional>

namespace plim {

class ChoiceTile;
class KitLabel;
class KitSwitch;
class SettingsModel;
class SettingsRow;

// The Scrolling page: reversal on or off with the tap's status in words, which devices and which
// axes are reversed (each device tile saying which way content will move), and a page to try it
// on. Every control writes the whole preferences through the model, which stores them and hands
// them to the tap at once. Main thread; the model must outlive the page.
class ScrollingPane final : public SettingsPane {
    Q_OBJECT
public:
    struct StatusWords {
        QString detail;
        QString pill;
        StatusPill::Tone tone;
        bool operator==(const StatusWords&) const = default;
    };
    // What the "Reverse scrolling" row says for a status, true to what the tap can do here.
    static StatusWords statusWords(const ScrollEventTapStatus& status);
    // Which way content moves when the device is scrolled down: the desktop's own direction,
    // turned over when this device's vertical scrolling is reversed.
    static bool contentMovesDown(bool naturalScrolling, const ScrollPreferences& preferences, DeviceProfile device);
    static QString deviceDetail(DeviceProfile device, bool movesDown);
    static QString tryItLine(int number);

    // The desktop's own natural scrolling for a device, read from the desktop's settings; none
    // when the desktop does not say (then natural scrolling is assumed).
    std::function<std::optional<bool>(DeviceProfile)> naturalScrolling;

    ScrollingPane(SettingsModel& model, const KitMotion& motion, QWidget* parent = nullptr);

    KitSwitch* reverseSwitch() const { return m_switch; }
    SettingsRow* reverseRow() const { return m_row; }
    StatusPill* statusPill() const { return m_pill; }
    const std::array<ChoiceTile*, 2>& deviceTiles() const { return m_devices; }
    const std::array<ChoiceTile*, 2>& axisTiles() const { return m_axes; }
    QWidget* tryItArea() const { return m_tryIt; }

private:
    void refresh();
    void change(const std::function<void(ScrollPreferences&)>& edit);

    SettingsModel& m_model;
    KitSwitch* m_switch = nullptr;
    SettingsRow* m_row = nullptr;
    StatusPill* m_pill = nullptr;
    QWidget* m_deviceRow = nullptr;
    QWidget* m_axisRow = nullptr;
    std::array<ChoiceTile*, 2> m_devices {};
    std::array<ChoiceTile*, 2> m_axes {};
    QWidget* m_tryIt = nullptr;
};

} // namespace plim
