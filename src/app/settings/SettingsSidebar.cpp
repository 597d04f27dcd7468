/*
 * Builds the settings window's left column and keeps its rows in step with the model. Clicks and
 * arrow keys do not touch the rows: they set the model's tab, and the model's change signal then
 * runs a refresh that pushes the selection and a newly computed badge into each row. Badges are
 * worked out from the model on every refresh and not stored here, so the model stays the one
 * source of what is shown.
 */
#include "app/settings/SettingsSidebar.h"

#include "app/control/AppEnvironment.h"
#include "app/foundation/PlimLogoView.h"
#include "app/foundation/Theme.h"
#include "app/kit/KitLabel.h"
#include "app/settings/SettingsModel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace plim {

// The rows must be in m_rows before the refresh at the end, because refresh follows each pointer
// without a null check.
SettingsSidebar::SettingsSidebar(SettingsModel& model, QString version, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setFixedWidth(width);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Settings sections"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(18, 50, 18, 18);
    headerRow->setSpacing(10);
    headerRow->addWidget(new PlimLogoView(30, header));
    auto* names = new QVBoxLayout();
    names->setSpacing(0);
    names->addWidget(new KitLabel(QStringLiteral("Plim"), ThemeFont { 15, ThemeFont::Weight::semibold }, Theme::ink(), header));
    names->addWidget(new KitLabel(QStringLiteral("Settings"), ThemeFont { 11.5 }, Theme::inkSecondary(), header));
    headerRow->addLayout(names);
    headerRow->addStretch(1);
    header->setAccessibleName(QStringLiteral("Plim Settings"));
    column->addWidget(header);

    auto* list = new QVBoxLayout();
    list->setContentsMargins(10, 0, 10, 0);
    list->setSpacing(2);
    // m_rows has seven slots and is indexed by position in allSettingsTabs, so the two sizes must
    // stay equal: a longer list would write past the array, a shorter one would leave null rows
    // for refresh to follow.
    for (std::size_t index = 0; index < allSettingsTabs.size(); ++index) {
        const SettingsTab tab = allSettingsTabs[index];
        auto* row = new SidebarRow(tab, this);
        connect(row, &QAbstractButton::clicked, this, [this, tab] { m_model.setTab(tab); });
        m_rows[index] = row;
        list->addWidget(row);
    }
    column->addLayout(list);
    column->addStretch(1);

    auto* footer = new KitLabel(versionLabel(version), ThemeFont { 11, ThemeFont::Weight::regular, ThemeFont::Design::monospaced },
        Theme::inkTertiary(), this);
    footer->setContentsMargins(20, 0, 20, 16);
    column->addWidget(footer);

    connect(&m_model, &SettingsModel::changed, this, &SettingsSidebar::refresh);
    refresh();
}

// At most one badge per tab. The switch has no default, so a new tab needs its own case to get a
// badge; a value outside the cases falls through to no badge.
std::optional<SidebarRow::Badge> SettingsSidebar::badge(SettingsTab tab, SettingsModel& model)
{
    switch (tab) {
    case SettingsTab::keys:
        if (model.shortcuts().needsAttention()) {
            return SidebarRow::Attention { QStringLiteral("A shortcut needs a look") };
        }
        return std::nullopt;
    case SettingsTab::history:
        if (model.clipCount() >= 1) {
            return SidebarRow::Count { model.clipCount() };
        }
        return std::nullopt;
    case SettingsTab::scrolling: {
        const ScrollEventTapStatus status = model.scrollStatus();
        // A failure is reported whether or not reverse scrolling is switched on; being
        // unavailable, tested next, counts only while the user has it enabled.
        if (status.kind() == ScrollEventTapStatus::Case::failed) {
            return SidebarRow::Attention { QStringLiteral("Reverse scrolling stopped") };
        }
        if (status.kind() == ScrollEventTapStatus::Case::unavailable && model.scrollPreferences().isEnabled) {
            return SidebarRow::Attention { status.cause() == ScrollEventTapStatus::Cause::noReversibleDevice
                    ? QStringLiteral("No device to reverse")
                    : QStringLiteral("Reverse scrolling unavailable") };
        }
        return std::nullopt;
    }
    case SettingsTab::privacy:
        if (model.env().permissions().accessibility() != PermissionStatus::granted) {
            return SidebarRow::Attention { QStringLiteral("Accessibility is off") };
        }
        return std::nullopt;
    case SettingsTab::plimming:
    case SettingsTab::comments:
    case SettingsTab::about:
        return std::nullopt;
    }
    return std::nullopt;
}

QString SettingsSidebar::versionLabel(const QString& version)
{
    return QStringLiteral("Plim ") + (version.isEmpty() ? QStringLiteral("?") : version);
}

// Gives null for a tab that has no row, so callers must check.
SidebarRow* SettingsSidebar::row(SettingsTab tab) const
{
    for (SidebarRow* row : m_rows) {
        if (row->tab() == tab) {
            return row;
        }
    }
    return nullptr;
}

void SettingsSidebar::moveSelection(int step)
{
    const auto found = std::find(allSettingsTabs.begin(), allSettingsTabs.end(), m_model.tab());
    if (found == allSettingsTabs.end()) {
        return;
    }
    // Signed arithmetic lets a step off the top show up as -1. With seven tabs, stepping down from
    // the last gives 6 + 1 = 7, which is also refused, so the selection stays put at both ends.
    const auto index = std::distance(allSettingsTabs.begin(), found) + step;
    if (index < 0 || index >= std::ssize(allSettingsTabs)) {
        return;
    }
    m_model.setTab(allSettingsTabs[std::size_t(index)]);
}

// The rows refuse focus, so arrow keys arrive here. Up and Down count as handled even at the ends
// of the list; other keys go to QWidget, which lets them travel on to the parent.
void SettingsSidebar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up) {
        moveSelection(-1);
    } else if (event->key() == Qt::Key_Down) {
        moveSelection(1);
    } else {
        QWidget::keyPressEvent(event);
    }
}

void SettingsSidebar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor fill = Theme::panelFill().color(*this);
    fill.setAlphaF(0.72f);
    // The paper goes down first because the panel fill is translucent: the result is 72 percent
    // fill over 28 percent paper.
    painter.fillRect(rect(), Theme::paper().color(*this));
    painter.fillRect(rect(), fill);
}

// Runs on every model change, whatever changed. That stays cheap because the row setters return
// early when their value is the same.
void SettingsSidebar::refresh()
{
    for (SidebarRow* row : m_rows) {
        row->setSelected(row->tab() == m_model.tab());
        row->setBadge(badge(row->tab(), m_model));
    }
}

} // namespace plim
