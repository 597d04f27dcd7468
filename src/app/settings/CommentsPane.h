#pragma once

#include "app/kit/SettingsPane.h"

namespace plim {

class BigKeycapRow;
class PaperButton;
class SettingsModel;
class SettingsRow;
class SettingsToggleRow;

// The Comments page: the shortcut that starts a comment (shown here, changed on the Aim & Keys
// page, followed at once), where comment sessions are kept with a button that shows the folder
// in the file manager, and whether Copy all and Export include comments marked done (stored
// under "comments.includeDoneInExport", on when never set). Main thread; the model must outlive
// the page.
class CommentsPane final : public SettingsPane {
    Q_OBJECT
public:
    static constexpr const char* includeDoneKey = "comments.includeDoneInExport";

    CommentsPane(SettingsModel& model, const KitMotion& motion, QWidget* parent = nullptr);

    // The comment shortcut's key caps: the aim modifier's, then the comment key's name.
    QStringList shortcutKeycaps() const;
    // The folder with the user's home written "~".
    static QString abbreviatedPath(const QString& path, const QString& home);

    QWidget* shortcutBox() const { return m_shortcutBox; }
    SettingsRow* folderRow() const { return m_folderRow; }
    PaperButton* revealButton() const { return m_reveal; }
    SettingsToggleRow* includeDoneRow() const { return m_includeDone; }

private:
    void refresh();
    void reveal();

    SettingsModel& m_model;
    QWidget* m_shortcutBox = nullptr;
    BigKeycapRow* m_keycaps = nullptr;
    SettingsRow* m_folderRow = nullptr;
    PaperButton* m_reveal = nullptr;
    SettingsToggleRow* m_includeDone = nullptr;
};

} // namespace plim
