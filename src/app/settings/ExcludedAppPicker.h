#pragma once

#include "app/settings/ExcludedAppChoices.h"

#include <QDialog>

#include <optional>

class QListWidget;
class QPushButton;

namespace plim {

// The chooser behind "Add App…": the running and installed applications in one list (running
// ones marked), several may be ticked, and "Exclude" confirms. Application-modal, over the
// settings window. Main thread.
class ExcludedAppPicker final : public QDialog {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Exclude Apps");

    ExcludedAppPicker(const std::vector<ExcludedAppChoice>& choices, QWidget* parent = nullptr);

    // The identifiers ticked, in the list's order.
    QStringList chosen() const;
    QListWidget* list() const { return m_list; }
    QPushButton* excludeButton() const { return m_exclude; }

    // Shows the chooser and waits for the user; none when cancelled or closed.
    static std::optional<QStringList> choose(const std::vector<ExcludedAppChoice>& choices, QWidget* parent);

private:
    QListWidget* m_list = nullptr;
    QPushButton* m_exclude = nullptr;
};

} // namespace plim
