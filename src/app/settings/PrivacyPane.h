#pragma once

#include "app/control/UpdateController.h"
#include "app/kit/SettingsPane.h"
#include "security/Permission.h"

#include <QPointer>

#include <array>

namespace plim {

class KitLabel;
class PaperButton;
class SettingsModel;
class StatusPill;

// The Privacy page: one card per permission with its live state and, while it is missing, a
// button to the permission guide; and where the data lives, with a button that shows the folder.
// Its words are true of this desktop: the program sees every key pressed (to notice the aim key)
// and never logs or stores one. Each opening reads the permissions again. While updates are
// configured a note names the one server the program connects to, the update feed's host, and
// whether updates install by themselves. Main thread; the model must outlive the page.
class PrivacyPane final : public SettingsPane {
    Q_OBJECT
public:
    PrivacyPane(SettingsModel& model, const KitMotion& motion, QWidget* parent = nullptr);

    static QString accessibilityExplanation(bool asksAppsToCopy);
    // "Accessibility, required, off".
    // `canWithhold`: whether the desktop has the permission at all (X11 has none for the screen).
    static QString cardLabel(Permission permission, bool granted, bool canWithhold = true);
    // The screen's card where the desktop cannot withhold it: what is true here.
    static inline const QString screenPicturesTitle = QStringLiteral("Screen pictures");
    static inline const QString screenPicturesExplanation = QStringLiteral(
        "This desktop lets programs see the screen, so pictures need no permission. Plim takes one only "
        "of what is outlined, only when you press the picture key.");
    // The note on the update check, as plain text; the page sets the host in bold.
    static QString updateNote(bool installsAutomatically, const QString& feedHost);

    QWidget* card(Permission permission) const { return m_cards[index(permission)]; }
    StatusPill* pill(Permission permission) const { return m_pills[index(permission)]; }
    PaperButton* setUpButton(Permission permission) const { return m_setUp[index(permission)]; }
    KitLabel* explanation(Permission permission) const { return m_explanations[index(permission)]; }
    KitLabel* folderLabel() const { return m_folder; }
    PaperButton* revealButton() const { return m_reveal; }
    // The note on the update check; hidden while updates are not configured.
    KitLabel* updateNoteLabel() const { return m_updateNote; }
    PaperButton* privacyPolicyButton() const { return m_privacyPolicy; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    static std::size_t index(Permission permission) { return permission == Permission::accessibility ? 0 : 1; }
    void refresh();
    void refreshUpdateNote();
    // Follows the model's update controller, whichever it is now.
    void bindUpdates();

    SettingsModel& m_model;
    std::array<QWidget*, 2> m_cards {};
    std::array<StatusPill*, 2> m_pills {};
    std::array<PaperButton*, 2> m_setUp {};
    std::array<KitLabel*, 2> m_explanations {};
    KitLabel* m_folder = nullptr;
    PaperButton* m_reveal = nullptr;
    KitLabel* m_updateNote = nullptr;
    PaperButton* m_privacyPolicy = nullptr;
    QPointer<UpdateController> m_boundUpdates;
};

} // namespace plim
