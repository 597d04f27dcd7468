#pragma once

#include "app/kit/SettingsPane.h"
#include "security/Permission.h"

#include <array>

namespace plim {

class KitLabel;
class PaperButton;
class SettingsModel;
class StatusPill;

// The Privacy page: one card per permission with its live state and, while it is missing, a
// button to the permission guide; and where the data lives, with a button that shows the folder.
// Its words are true of this desktop: the program sees every key pressed (to notice the aim key)
// and never logs or stores one. Each opening reads the permissions again.
// Main thread; the model must outlive the page.
class PrivacyPane final : public SettingsPane {
    Q_OBJECT
public:
    PrivacyPane(SettingsModel& model, const KitMotion& motion, QWidget* parent = nullptr);

    static QString accessibilityExplanation(bool asksAppsToCopy);
    // "Accessibility, required, off".
    static QString cardLabel(Permission permission, bool granted);

    QWidget* card(Permission permission) const { return m_cards[index(permission)]; }
    StatusPill* pill(Permission permission) const { return m_pills[index(permission)]; }
    PaperButton* setUpButton(Permission permission) const { return m_setUp[index(permission)]; }
    KitLabel* explanation(Permission permission) const { return m_explanations[index(permission)]; }
    KitLabel* folderLabel() const { return m_folder; }
    PaperButton* revealButton() const { return m_reveal; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    static std::size_t index(Permission permission) { return permission == Permission::accessibility ? 0 : 1; }
    void refresh();

    SettingsModel& m_model;
    std::array<QWidget*, 2> m_cards {};
    std::array<StatusPill*, 2> m_pills {};
    std::array<PaperButton*, 2> m_setUp {};
    std::array<KitLabel*, 2> m_explanations {};
    KitLabel* m_folder = nullptr;
    PaperButton* m_reveal = nullptr;
};

} // namespace plim
