#pragma once

#include "app/kit/SettingsPane.h"
#include "clipboard/HistoryRecording.h"
#include "storage/ClipRepository.h"

#include <QColor>
#include <QLocale>

#include <array>
#include <functional>
#include <optional>

class QComboBox;
class QSpinBox;

namespace plim {

class AppSettings;
class KitLabel;
class KitSwitch;
class PaperButton;
class SettingsModel;
class SettingsToggleRow;
class StatusPill;

// The History page: recording on or off, what is kept against the limits and the limits
// themselves (only the values the store accepts can be chosen), the applications never recorded
// (removed with their chip, added with "Add App…", or the built-in list restored), whether
// choosing an item pastes it, pruning to the limits now, and clearing the history after a
// confirmation, off the main thread. Each opening reads the counts again.
// Main thread; the model must outlive the page.
class HistoryPane final : public SettingsPane {
    Q_OBJECT
public:
    // Asks whether to clear and what: none when the user cancels.
    using ConfirmClear = std::function<std::optional<ClipRepository::PinnedClips>(QWidget* parent)>;

    HistoryPane(SettingsModel& model, const KitMotion& motion, QWidget* parent = nullptr);

    // The words and figures of the page.
    static QString recordingTitle(HistoryRecording recording);
    static QString recordingDescription(HistoryRecording recording, const QString& historyShortcut);
    static QString dayUnit(int days);
    static QString clipCount(std::int64_t count, const QLocale& locale = QLocale());
    // Multiples of 1,024: "512 MB", "1 GB", "2.5 GB".
    static QString byteSize(std::int64_t bytes, const QLocale& locale = QLocale());
    // The share of a card's bar to fill: 0 to 1, 0 for none or not a number.
    static double meterFill(std::optional<double> meter);
    // How wide the filled part of a bar `width` wide is: at least 5 when anything is kept.
    static double meterWidth(double fill, double width);
    // Amber past 90 %.
    static bool meterWarns(double fill);

    // Replaced by tests; the page's own asks with a dialog.
    ConfirmClear confirmClear;

    KitSwitch* recordingSwitch() const { return m_switch; }
    KitLabel* recordingTitleLabel() const { return m_title; }
    KitLabel* recordingDescriptionLabel() const { return m_description; }
    StatusPill* recordingPill() const { return m_pill; }
    QSpinBox* daysStepper() const { return m_days; }
    QSpinBox* itemsStepper() const { return m_items; }
    QComboBox* mediaLimit() const { return m_media; }
    KitLabel* daysValue() const { return m_daysValue; }
    KitLabel* itemsValue() const { return m_itemsValue; }
    KitLabel* mediaValue() const { return m_mediaValue; }
    QWidget* chips() const { return m_chips; }
    PaperButton* addAppButton() const { return m_addApp; }
    PaperButton* restoreAppsButton() const { return m_restoreApps; }
    SettingsToggleRow* autoPasteRow() const { return m_autoPaste; }
    PaperButton* applyNowButton() const { return m_applyNow; }
    PaperButton* clearButton() const { return m_clear; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void rebuildChips();
    void askToClear();

    SettingsModel& m_model;
    AppSettings& m_settings;
    QStringList m_shownChips;
    KitSwitch* m_switch = nullptr;
    QWidget* m_badge = nullptr;
    KitLabel* m_title = nullptr;
    KitLabel* m_description = nullptr;
    StatusPill* m_pill = nullptr;
    QWidget* m_pillBox = nullptr;
    QSpinBox* m_days = nullptr;
    QSpinBox* m_items = nullptr;
    QComboBox* m_media = nullptr;
    KitLabel* m_daysValue = nullptr;
    KitLabel* m_daysUnit = nullptr;
    KitLabel* m_itemsValue = nullptr;
    KitLabel* m_itemsOf = nullptr;
    KitLabel* m_mediaValue = nullptr;
    std::array<QWidget*, 3> m_bars {};
    QWidget* m_chips = nullptr;
    PaperButton* m_addApp = nullptr;
    PaperButton* m_restoreApps = nullptr;
    SettingsToggleRow* m_autoPaste = nullptr;
    PaperButton* m_applyNow = nullptr;
    PaperButton* m_clear = nullptr;
};

} // namespace plim
