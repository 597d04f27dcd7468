/*
 * Lays out the sidebar, a one-pixel line and one settings page side by side, and swaps the page
 * whenever the model reports another tab. The sidebar and this view never call each other: both
 * work through the model. Just one page is current at a time, so a page's own state does not
 * survive a tab change.
 */
#include "app/settings/SettingsView.h"

#include "app/control/AppEnvironment.h"
#include "app/foundation/Theme.h"
#include "app/kit/SettingsPane.h"
#include "app/settings/AboutPane.h"
#include "app/settings/AimKeysPane.h"
#include "app/settings/CommentsPane.h"
#include "app/settings/HistoryPane.h"
#include "app/settings/PlimmingPane.h"
#include "app/settings/PrivacyPane.h"
#include "app/settings/ScrollingPane.h"
#include "app/settings/SettingsModel.h"
#include "app/settings/SettingsSidebar.h"

#include <QHBoxLayout>
#include <QPainter>

namespace plim {

namespace {

class Hairline final : public QWidget {
public:
    Hairline() { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::line().color(*this)); }
};

} // namespace

SettingsView::SettingsView(SettingsModel& model, const KitMotion& motion, const QString& version, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_motion(motion)
    , m_version(version)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar = new SettingsSidebar(m_model, version, this);
    row->addWidget(m_sidebar);
    // Made without a parent; adding it to the layout hands it to this view, which then owns it.
    row->addWidget(new Hairline());
    // Listens to the tab signal and not to the general change signal, so other model changes do
    // not rebuild the page and lose its state.
    connect(&m_model, &SettingsModel::tabChanged, this, &SettingsView::showPane);
    showPane(m_model.tab());
}

void SettingsView::showPane(SettingsTab tab)
{
    if (m_pane) {
        m_pane->hide(); // a page that goes away ends what it was doing (a recording)
        // Deletion waits for the event loop, because the tab change may have started in the old
        // page's own code. Hidden meanwhile, it takes no space in the layout.
        m_pane->deleteLater();
    }
    switch (tab) {
    case SettingsTab::plimming:
        m_pane = new PlimmingPane(m_model.env().settings(), m_motion, this);
        break;
    case SettingsTab::keys:
        m_pane = new AimKeysPane(m_model.shortcuts(), m_motion, this);
        break;
    case SettingsTab::comments:
        m_pane = new CommentsPane(m_model, m_motion, this);
        break;
    case SettingsTab::history:
        m_pane = new HistoryPane(m_model, m_motion, this);
        break;
    case SettingsTab::scrolling:
        m_pane = new ScrollingPane(m_model, m_motion, this);
        break;
    case SettingsTab::privacy:
        m_pane = new PrivacyPane(m_model, m_motion, this);
        break;
    case SettingsTab::about:
        m_pane = new AboutPane(m_model, m_motion, m_version, this);
        break;
    default:
        // Every tab has its pane above; a value outside them still gets a page with a heading.
        m_pane = new SettingsPane(tab, m_motion, this);
        break;
    }
    // The cast relies on the constructor having installed a QHBoxLayout. The stretch of 1 gives
    // the page all the width left by the fixed sidebar and line.
    static_cast<QHBoxLayout*>(layout())->addWidget(m_pane, 1);
    m_pane->show();
}

} // namespace plim
