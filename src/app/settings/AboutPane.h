#pragma once

#include "app/control/UpdateController.h"
#include "app/foundation/HotkeyAction.h"
#include "app/foundation/KeyCombo.h"
#include "app/foundation/LoginItem.h"
#include "app/kit/SettingsPane.h"

#include <QPointer>

#include <map>
#include <optional>

namespace plim {

class AboutHeaderCard;
class AcknowledgementsSheet;
class HotKeys;
class KitLabel;
class PaperButton;
class SettingsModel;
class SettingsRow;
class SettingsToggleRow;

// The About page: who the program is (logo, name, version of this build), "Getting Started",
// whether it opens at login (the desktop's autostart entry), the privacy page and the
// acknowledgements, and the history database's schema version as a footnote.
//
// The login item's status is read again when the page comes on screen and whenever its window
// becomes active, so a change made in the desktop's own settings shows at once. The schema
// version is the model's, read at its last refresh: drawing never asks the database.
//
// The update controller's part follows its state: while updates are not configured (or no
// controller was handed in) there is neither an update button nor the "Install updates
// automatically" row; otherwise the row shows and the header offers "Check for Updates…" (idle)
// or "Restart to Update to <version>" (an update waits). Main thread; the model must outlive the
// page.
class AboutPane final : public SettingsPane {
    Q_OBJECT
public:
    // "Version 0.1.0 (1bd04e5)"; an empty part reads "?".
    static QString versionLabel(const QString& shortVersion, const QString& build);
    // What the "Open at login" row says under its title: the approval the desktop waits for,
    // else the last failed change, else how the program waits for the user (ending in the
    // history shortcut, named as the user's keyboard names its keys).
    static QString loginDetail(LoginItemStatus status, const std::optional<QString>& error,
        const std::map<HotkeyAction, KeyCombo>& shortcuts, const HotKeys& layout);
    // "Database schema v3"; none without a version.
    static std::optional<QString> schemaFootnote(std::optional<std::int64_t> version);
    // The build this program was made from, as the build recorded it; empty when unknown.
    static QString buildIdentifier();
    // The header's update button for a state: none while not configured.
    static std::optional<QString> updateButtonTitle(const UpdateController::State& state);
    // What the "Install updates automatically" row says under its title, naming the feed's host.
    static QString automaticUpdatesDetail(bool installsAutomatically, const QString& feedHost);

    AboutPane(SettingsModel& model, const KitMotion& motion, const QString& version, QWidget* parent = nullptr);

    AboutHeaderCard* header() const { return m_header; }
    SettingsToggleRow* loginRow() const { return m_loginRow; }
    PaperButton* privacyButton() const { return m_privacy; }
    PaperButton* acknowledgementsButton() const { return m_showAcknowledgements; }
    // The sheet while it is up.
    AcknowledgementsSheet* acknowledgementsSheet() const;
    bool showsAcknowledgements() const;
    KitLabel* schemaLabel() const { return m_schema; }
    // The update button's place in the header (right of "Getting Started") and the update row's
    // place in the "Plim on this Mac" card (below "Open at login", with its divider): empty and
    // hidden while no update controller is handed in.
    QWidget* updateButtonArea() const;
    QWidget* updateRowArea() const { return m_updateRowArea; }
    // "Check for Updates…" (shown while idle) and "Restart to Update to …" (shown while an update
    // waits), in the update button's place.
    PaperButton* checkForUpdatesButton() const { return m_checkForUpdates; }
    PaperButton* restartToUpdateButton() const { return m_restartToUpdate; }
    SettingsToggleRow* automaticUpdatesRow() const { return m_automaticUpdates; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void refreshUpdates();
    // Follows the model's update controller, whichever it is now.
    void bindUpdates();
    void checkForUpdates();
    void showAcknowledgements();

    SettingsModel& m_model;
    AboutHeaderCard* m_header = nullptr;
    SettingsToggleRow* m_loginRow = nullptr;
    QWidget* m_updateRowArea = nullptr;
    PaperButton* m_checkForUpdates = nullptr;
    PaperButton* m_restartToUpdate = nullptr;
    SettingsToggleRow* m_automaticUpdates = nullptr;
    QPointer<UpdateController> m_boundUpdates;
    PaperButton* m_privacy = nullptr;
    PaperButton* m_showAcknowledgements = nullptr;
    KitLabel* m_schema = nullptr;
    QPointer<AcknowledgementsSheet> m_sheet;
    QPointer<QWidget> m_watchedWindow;
};

} // namespace plim
