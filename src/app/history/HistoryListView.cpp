#include "app/history/HistoryListView.h"

#include "app/history/ClipboardViewModel.h"
#include "app/history/HistoryRowDelegate.h"
#include "model/ClipTitle.h"
#include "model/HistorySection.h"

namespace plim {

HistoryListView::HistoryListView(ClipboardViewModel& model, ThumbnailLoader* thumbnails, QWidget* parent)
    : QListWidget(parent)
    , m_model(model)
    , m_delegate(new HistoryRowDelegate(thumbnails, this))
{
    setAccessibleName(QStringLiteral("History"));
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(false);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegate(m_delegate);
    viewport()->setAutoFillBackground(false);
    connect(&m_model, &ClipboardViewModel::resultsChanged, this, &HistoryListView::rebuild);
    connect(&m_model, &ClipboardViewModel::selectionChanged, this, &HistoryListView::followSelection);
    connect(&m_model, &ClipboardViewModel::focusTokenChanged, this, [this] { scrollToTop(); });
    connect(this, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* current) {
        if (m_syncing || current == nullptr || !current->data(rowIDRole).isValid()) {
            return;
        }
        m_model.setSelectedID(current->data(rowIDRole).toLongLong());
    });
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item->data(rowIDRole).isValid()) {
            m_model.setSelectedID(item->data(rowIDRole).toLongLong());
            m_model.perform(HistoryAction::paste);
        }
    });
    rebuild();
}

void HistoryListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (isVisible() && isActiveWindow()) {
        QListWidget::currentChanged(current, previous);
        return;
    }
    // Qt's list view tells the accessibility bus that the keyboard focus went to its new current
    // row whether or not the list has the focus. A new copy in the history moves that row while
    // the window is hidden, and every screen reader (and the program's own reading of another
    // application's focus) would then believe the focus sits in this hidden window; the item
    // view's own handling is all that is wanted here.
    QAbstractItemView::currentChanged(current, previous);
}

QString HistoryListView::accessibleLabel(const ClipSummary& summary)
{
    return accessibleLabel(summary, ClipTitle::title(summary));
}

QString HistoryListView::accessibleLabel(const ClipSummary& summary, const QString& title)
{
    QStringList parts { title };
    if (summary.hasContext) {
        parts << QStringLiteral("copied with context");
    }
    if (summary.isPinned) {
        parts << QStringLiteral("pinned");
    }
    if (summary.copyCount > 1) {
        parts << QStringLiteral("copied %1 times").arg(summary.copyCount);
    }
    return parts.join(QStringLiteral(", "));
}

bool HistoryListView::showsThumbnail(const ClipSummary& summary)
{
    return (summary.kind == ClipKind::image || summary.kind == ClipKind::mixed) && summary.thumbnailPath.has_value();
}

void HistoryListView::rebuild()
{
    m_syncing = true;
    clear();
    m_delegate->forgetRequests();
    // Each row is filled before it joins the list: a change to a listed row is a change the view
    // lays out, repaints and tells the accessibility bus about, and a row has eight of them.
    for (const auto& group : m_model.sections()) {
        auto* heading = new QListWidgetItem(title(group.section));
        heading->setFlags(Qt::ItemIsEnabled);
        heading->setData(HistoryRowDelegate::headingRole, true);
        addItem(heading);
        for (const auto& summary : group.items) {
            // Worked out once: finding the first line walks the preview by characters.
            const QString rowTitle = ClipTitle::title(summary);
            auto* row = new QListWidgetItem(rowTitle);
            row->setData(rowIDRole, QVariant::fromValue<qlonglong>(summary.id));
            row->setData(Qt::AccessibleTextRole, accessibleLabel(summary, rowTitle));
            row->setData(Qt::AccessibleDescriptionRole, QStringLiteral("Double-click to paste"));
            row->setData(HistoryRowDelegate::kindRole, int(summary.kind));
            row->setData(HistoryRowDelegate::sourceRole, summary.sourceBundle.value_or(QString()));
            row->setData(HistoryRowDelegate::pinnedRole, summary.isPinned);
            row->setData(HistoryRowDelegate::contextRole, summary.hasContext);
            row->setData(HistoryRowDelegate::copyCountRole, QVariant::fromValue<qlonglong>(summary.copyCount));
            if (showsThumbnail(summary)) {
                row->setData(HistoryRowDelegate::thumbnailRole, *summary.thumbnailPath);
            }
            if (summary.hasContext) {
                row->setToolTip(QStringLiteral("Copied with context"));
            }
            addItem(row);
        }
    }
    m_syncing = false;
    followSelection();
}

void HistoryListView::followSelection()
{
    m_syncing = true;
    const auto selected = m_model.selectedID();
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem* row = item(i);
        if (selected && row->data(rowIDRole).isValid() && row->data(rowIDRole).toLongLong() == *selected) {
            setCurrentItem(row);
            scrollToItem(row, QAbstractItemView::EnsureVisible);
            m_syncing = false;
            return;
        }
    }
    setCurrentItem(nullptr);
    m_syncing = false;
}

void HistoryListView::setApplicationIcons(HistoryRowDelegate::ApplicationIcons icons)
{
    m_delegate->setApplicationIcons(std::move(icons));
    viewport()->update();
}

} // namespace plim
