/*
 * Shows the choices as a checklist in a modal dialog and returns the identifiers ticked. The
 * constructor stores each identifier in its row, chosen() collects them from the checked rows, and
 * choose() wraps both in one blocking call. Item changes run chosen() again to decide whether the
 * confirming button is enabled.
 */
#include "app/settings/ExcludedAppPicker.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace plim {

ExcludedAppPicker::ExcludedAppPicker(const std::vector<ExcludedAppChoice>& choices, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    auto* column = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("Copies made in the apps you tick are never recorded."), this);
    note->setWordWrap(true);
    column->addWidget(note);

    m_list = new QListWidget(this);
    m_list->setAccessibleName(QStringLiteral("Applications"));
    for (const ExcludedAppChoice& choice : choices) {
        const QString text = choice.running ? choice.name + QStringLiteral(" \u2014 running") : choice.name;
        auto* item = new QListWidgetItem(text, m_list);
        // chosen() reads this value, not the visible text, so two applications with the same name
        // stay distinct.
        item->setData(Qt::UserRole, choice.bundleID);
        item->setToolTip(choice.bundleID);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // Without a check state the row would show no check box. It is set before itemChanged is
        // connected, so filling the list does not run that handler.
        item->setCheckState(Qt::Unchecked);
    }
    column->addWidget(m_list, 1);

    auto* buttons = new QDialogButtonBox(this);
    m_exclude = buttons->addButton(QStringLiteral("Exclude"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    m_exclude->setDefault(true);
    m_exclude->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Nothing ticked is nothing to confirm.
    connect(m_list, &QListWidget::itemChanged, this, [this] { m_exclude->setEnabled(!chosen().isEmpty()); });
    column->addWidget(buttons);
    resize(420, 480);
}

QStringList ExcludedAppPicker::chosen() const
{
    QStringList ids;
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem* item = m_list->item(row);
        if (item->checkState() == Qt::Checked) {
            ids.append(item->data(Qt::UserRole).toString());
        }
    }
    return ids;
}

std::optional<QStringList> ExcludedAppPicker::choose(const std::vector<ExcludedAppChoice>& choices, QWidget* parent)
{
    ExcludedAppPicker picker(choices, parent);
    // Cancelling gives none rather than an empty list, so a caller can tell the two apart.
    if (picker.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return picker.chosen();
}

} // namespace plim
