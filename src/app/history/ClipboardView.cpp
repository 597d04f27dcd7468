/*
 * Builds the history window's widgets and keeps them in step with the view model. Typing and
 * clicks go to the model; the model's signals come back to refresh(), which reads the whole
 * present state and does not rely on which signal arrived. The stacked widget switches between the
 * list with its detail pane and the empty or failed state. The filter menu and the delete-all
 * question lie outside the layout, over the whole view, so resizeEvent() and refresh() place them
 * by hand.
 */
#include "app/history/ClipboardView.h"

#include "app/control/AppEnvironment.h"
#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/AppSettings.h"
#include "app/foundation/ApplicationIcon.h"
#include "app/foundation/HotkeyAction.h"
#include "app/foundation/KeyCombo.h"
#include "app/foundation/SymbolImage.h"
#include "app/foundation/Theme.h"
#include "app/history/ClipboardViewModel.h"
#include "app/history/OverlayFade.h"
#include "app/kit/PaperCard.h"
#include "effects/EffectsEnvironment.h"
#include "app/history/DeleteAllConfirmView.h"
#include "app/history/FilterButton.h"
#include "app/history/FilterMenuView.h"
#include "app/history/HistoryDetailView.h"
#include "app/history/HistoryEmptyView.h"
#include "app/history/HistoryFooter.h"
#include "app/history/HistoryListView.h"
#include "app/kit/KitLabel.h"
#include "model/HistoryEmptyState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace plim {

namespace {

// A line in the hairline colour: 1 high across, or 1 wide down.
class Hairline final : public QWidget {
public:
    // Fixed in one direction only; the layout stretches the other.
    Hairline(Qt::Orientation orientation, QWidget* parent) : QWidget(parent)
    {
        if (orientation == Qt::Horizontal) {
            setFixedHeight(1);
        } else {
            setFixedWidth(1);
        }
        hideFromAccessibility(*this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The colour is looked up at each paint, so a repaint after a theme change needs no stored
        // value replaced.
        painter.fillRect(rect(), Theme::line().color(*this));
    }
};

} // namespace

// Members are built in the order the header declares them, and the footer needs m_motion ready
// before it. The detail pane is missing from this list because its parent, the row beside the
// list, is only created in the body.
ClipboardView::ClipboardView(ClipboardViewModel& model, AppEnvironment& env, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_env(env)
    , m_motion(env.effects().clock, env.effects().scheduler.main(), env.effects().preferences)
    , m_search(new QLineEdit(this))
    , m_magnifier(new QLabel(this))
    , m_count(new KitLabel(QString(), ThemeFont { 11.5 }, Theme::inkSecondary(), this))
    , m_filterButton(new FilterButton(this))
    , m_content(new QStackedWidget(this))
    , m_list(new HistoryListView(model, &env.thumbnails(), this))
    , m_empty(new HistoryEmptyView(this))
    , m_footer(new HistoryFooter(model, m_motion, this))
    , m_filterMenu(new FilterMenuView(model, this))
    , m_confirm(new DeleteAllConfirmView(model, this))
{
    // Holds the workspace by reference, so the workspace must outlive the list.
    m_list->setApplicationIcons([&workspace = env.platform().workspace](const QString& bundleIdentifier) {
        return applicationIcon(workspace, bundleIdentifier);
    });
    m_filterMenu->hide();
    m_confirm->hide();
    // The menu grows from 97 % about its card's top right corner, under the filter button, as it
    // fades in; the question only fades.
    m_filterMenuFade = std::make_unique<OverlayFade>(*m_filterMenu, m_motion,
        OverlayFade::Scale { 0.97, [menu = m_filterMenu] { return QRectF(menu->card()->geometry()).topRight(); } });
    m_confirmFade = std::make_unique<OverlayFade>(*m_confirm, m_motion);
    hideFromAccessibility(*m_magnifier);
    m_magnifier->setFixedSize(14, 14);
    m_search->setPlaceholderText(QStringLiteral("Search history"));
    m_search->setAccessibleName(QStringLiteral("Search history"));
    m_search->setFrame(false);
    m_search->setFont(Theme::searchFont().font());
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    applySearchInk();

    auto* top = new QHBoxLayout;
    top->setContentsMargins(16, 0, 16, 0);
    top->setSpacing(10);
    top->addWidget(m_magnifier);
    top->addWidget(m_search, 1);
    top->addWidget(m_count);
    top->addWidget(m_filterButton);
    auto* topBar = new QWidget(this);
    topBar->setLayout(top);
    topBar->setFixedHeight(52);

    auto* listAndDetail = new QWidget(this);
    auto* row = new QHBoxLayout(listAndDetail);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_list->setFixedWidth(static_cast<int>(Theme::historyListWidth));
    row->addWidget(m_list);
    row->addWidget(new Hairline(Qt::Vertical, listAndDetail));
    m_detail = new HistoryDetailView(model, env, listAndDetail);
    row->addWidget(m_detail, 1);
    // The list must be the first page: refresh() selects it by index 0.
    m_content->addWidget(listAndDetail);
    m_content->addWidget(m_empty);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(topBar);
    column->addWidget(new Hairline(Qt::Horizontal, this));
    column->addWidget(m_content, 1);
    column->addWidget(m_footer);

    // textEdited fires for the user's edits only, not for setText(), so a query written back from
    // the model does not return to it as a new one.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setQuery(text); });
    connect(m_filterButton, &QAbstractButton::clicked, this, [this] { m_model.toggleFilterMenu(); });
    connect(&m_model, &ClipboardViewModel::queryChanged, this, [this] {
        // setText() moves the caret to the end and clears the field's undo history. While the user
        // types both texts are equal and the field is left alone; it is written when the model
        // changes the query itself, as when a new show clears it.
        if (m_search->text() != m_model.query()) {
            m_search->setText(m_model.query());
        }
    });
    connect(&m_model, &ClipboardViewModel::focusTokenChanged, this,
        [this] { m_search->setFocus(Qt::OtherFocusReason); });
    for (auto signal : { &ClipboardViewModel::resultsChanged, &ClipboardViewModel::selectionChanged,
             &ClipboardViewModel::modeChanged, &ClipboardViewModel::filterChanged,
             &ClipboardViewModel::searchingChanged, &ClipboardViewModel::targetChanged,
             &ClipboardViewModel::pendingDeleteChanged }) {
        // One user action can send several of these in a row. refresh() must therefore stay
        // repeatable: it works from the model's present state alone.
        connect(&m_model, signal, this, &ClipboardView::refresh);
    }
    refresh();
}

QString ClipboardView::footerText() const { return m_footer->hints().join(QStringLiteral("   ")); }

QString ClipboardView::emptyText() const { return m_content->currentWidget() == m_empty ? m_empty->title() : QString(); }

// isVisibleTo() asks whether the label would show if this view did, so the answer also holds
// before the window is on screen.
QString ClipboardView::countText() const { return m_count->isVisibleTo(this) ? m_count->text() : QString(); }

// Read from the settings at each call, so a changed shortcut appears with the next refresh of the
// empty state.
QStringList ClipboardView::showHistoryCaps() const
{
    return KeyCombo::keycaps(m_env.settings().shortcut(HotkeyAction::showHistory), m_env.platform().hotKeys);
}

void ClipboardView::refresh()
{
    const QString count = m_model.countLabel();
    m_count->setText(count);
    m_count->setAccessibleName(count);
    m_count->setVisible(!count.isEmpty());
    m_filterButton->setState(m_model.filter(), m_model.isFilterMenuPresented());

    // A running search counts as listed, so the empty state does not flash up between a key press
    // and its results.
    const bool listed = !m_model.orderedIDs().isEmpty() || m_model.isSearching();
    // Tested first, because a failed search also leaves the list empty. The model keeps the flag
    // until the next outcome, so this message stays while a new attempt runs.
    if (m_model.searchFailed()) {
        // Never an empty history: the history is there, the search did not come back.
        m_empty->setFailure(QStringLiteral("Couldn't search the history"),
            QStringLiteral("Try again, or change the search."));
        m_content->setCurrentWidget(m_empty);
    } else if (listed) {
        m_content->setCurrentIndex(0);
    } else {
        m_empty->setState(HistoryEmptyState::resolve(m_model.query(), m_model.filter()), showHistoryCaps());
        m_content->setCurrentWidget(m_empty);
    }

    m_footer->refresh();
    // Filled and raised only while open; a menu that is closing keeps its last contents. The
    // question is raised after the menu and so lies above it.
    if (m_model.isFilterMenuPresented()) {
        m_filterMenu->refresh();
        m_filterMenu->raise();
    }
    m_filterMenuFade->setShown(m_model.isFilterMenuPresented());
    if (m_model.isConfirmingDeleteAll()) {
        m_confirm->refresh();
        m_confirm->raise();
    }
    m_confirmFade->setShown(m_model.isConfirmingDeleteAll());
    placeOverlays();
}

// Defined here because unique_ptr needs the complete OverlayFade type to delete it. The fades go
// first; the widgets they work on are deleted afterwards by QWidget's own destructor.
ClipboardView::~ClipboardView() = default;

void ClipboardView::applySearchInk()
{
    // The magnifier and the prompt are in the faint ink: the typed text is the bar's only ink.
    const QColor faint = Theme::inkTertiary().color(*this);
    const QIcon glass = SymbolImage::icon(QStringLiteral("magnifyingglass"), faint);
    // Drawn at the screen's pixel ratio to stay sharp; a missing icon leaves the label empty.
    m_magnifier->setPixmap(glass.isNull() ? QPixmap() : glass.pixmap(QSize(14, 14), devicePixelRatioF()));
    QPalette palette = m_search->palette();
    palette.setColor(QPalette::PlaceholderText, faint);
    m_search->setPalette(palette);
}

// The faint colour is stored in the pixmap and the field's palette, so it has to be worked out
// again when the theme changes. applySearchInk() sets the palette of the child field only, so it
// does not trigger this handler again.
void ClipboardView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        applySearchInk();
    }
}

void ClipboardView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

// Both overlays cover the whole view, top bar and footer included.
void ClipboardView::placeOverlays()
{
    m_filterMenu->setGeometry(rect());
    m_confirm->setGeometry(rect());
}

} // namespace plim
