/*
 * Shows the view model's sections as one flat list of lines and keeps the current row and the
 * model's selection in step. New results go through rebuild, which resets Rows and then calls
 * followSelection; a row made current in the view goes the other way, through currentChanged to
 * setSelectedID. m_syncing marks the changes that come from the model, so that they aren't sent
 * back to it. The delegate and assistive technologies read the lines through the roles of
 * Rows::data.
 */
#include "app/history/HistoryListView.h"

#include "app/foundation/Theme.h"
#include "app/foundation/ThemeColor.h"
#include "app/history/ClipboardViewModel.h"
#include "app/history/HistoryRowDelegate.h"
#include "model/ClipTitle.h"
#include "model/HistorySection.h"

#include <QAbstractListModel>
#include <QEvent>
#include <QHash>
#include <QScrollBar>

#include <optional>
#include <vector>

namespace plim {

// The list's lines over the view model's sections. A row's title (which walks the preview by
// characters) is found the first time it is asked for and kept until the next reset.
class HistoryListView::Rows final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Two groups of two items and one item become five lines: heading 0, items 1 and 2, heading 3,
    // item 4. Indexes taken before the reset no longer hold.
    void reset(const QList<HistorySectionGroup>& sections)
    {
        beginResetModel();
        m_lines.clear();
        m_rowOf.clear();
        for (const HistorySectionGroup& group : sections) {
            m_lines.push_back(Line { group.section, std::nullopt, {} });
            for (const ClipSummary& summary : group.items) {
                // Stored before the line is appended, while the size still equals the line's own
                // number. Should an id come twice, the later line wins.
                m_rowOf.insert(summary.id, int(m_lines.size()));
                m_lines.push_back(Line { group.section, summary, {} });
            }
        }
        endResetModel();
    }

    // Gives -1 for an id that isn't listed; line numbers count the headings too.
    int rowOf(std::int64_t id) const { return m_rowOf.value(id, -1); }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat list: lines have no children, so a valid parent has no rows.
        return parent.isValid() ? 0 : int(m_lines.size());
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid()) {
            return Qt::NoItemFlags;
        }
        const Line& line = m_lines[std::size_t(index.row())];
        // A heading stays enabled but can't be selected, so a click on it doesn't select it as an
        // item.
        return line.summary ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(m_lines.size())) {
            return {};
        }
        const Line& line = m_lines[std::size_t(index.row())];
        // A heading answers only two roles. The empty value it gives for rowIDRole is how the
        // double click and currentChanged tell it from an item.
        if (!line.summary) {
            switch (role) {
            case Qt::DisplayRole:
                return title(line.section);
            case HistoryRowDelegate::headingRole:
                return true;
            default:
                return {};
            }
        }
        const ClipSummary& summary = *line.summary;
        switch (role) {
        case Qt::DisplayRole:
            return titleOf(line);
        case Qt::AccessibleTextRole:
            return accessibleLabel(summary, titleOf(line));
        case Qt::AccessibleDescriptionRole:
            return QStringLiteral("Double-click to paste");
        case Qt::ToolTipRole:
            return summary.hasContext ? QVariant(QStringLiteral("Copied with context")) : QVariant();
        case rowIDRole:
            return QVariant::fromValue<qlonglong>(summary.id);
        case HistoryRowDelegate::kindRole:
            return int(summary.kind);
        case HistoryRowDelegate::sourceRole:
            // An item without a source gives an empty string, which the delegate takes as "no
            // application icon to look up".
            return summary.sourceBundle.value_or(QString());
        case HistoryRowDelegate::pinnedRole:
            return summary.isPinned;
        case HistoryRowDelegate::contextRole:
            return summary.hasContext;
        case HistoryRowDelegate::copyCountRole:
            return QVariant::fromValue<qlonglong>(summary.copyCount);
        case HistoryRowDelegate::thumbnailRole:
            // showsThumbnail has checked that the path is there, so it can be read here. The
            // delegate draws a chip only when this value is valid.
            return showsThumbnail(summary) ? QVariant(*summary.thumbnailPath) : QVariant();
        default:
            return {};
        }
    }

private:
    struct Line {
        HistorySection section; // a heading's own, or the section a row sits in
        std::optional<ClipSummary> summary; // none for a heading
        // Mutable because it is filled in from data(), which is const.
        mutable std::optional<QString> title;
    };

    // Only for item lines: a heading has no summary to read. The reference lasts until the next
    // reset.
    static const QString& titleOf(const Line& line)
    {
        if (!line.title) {
            line.title = ClipTitle::title(*line.summary);
        }
        return *line.title;
    }

    std::vector<Line> m_lines;
    QHash<std::int64_t, int> m_rowOf;
};

HistoryListView::HistoryListView(ClipboardViewModel& model, ThumbnailLoader* thumbnails, QWidget* parent)
    : QListView(parent)
    , m_model(model)
    , m_rows(new Rows(this))
    , m_delegate(new HistoryRowDelegate(thumbnails, this))
{
    setAccessibleName(QStringLiteral("History"));
    setFocusPolicy(Qt::NoFocus);
    // Must come before the first rebuild: the view has no selection model until it has a model,
    // and followSelection uses it.
    setModel(m_rows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Headings and item rows differ in height, so the view may not take one line's size for all of
    // them.
    setUniformItemSizes(false);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows are as wide as the list: nothing to scroll sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(m_delegate);
    styleScrollBar();
    viewport()->setAutoFillBackground(false);
    connect(&m_model, &ClipboardViewModel::resultsChanged, this, &HistoryListView::rebuild);
    connect(&m_model, &ClipboardViewModel::selectionChanged, this, &HistoryListView::followSelection);
    connect(&m_model, &ClipboardViewModel::focusTokenChanged, this, [this] { scrollToTop(); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // A heading has no id, so a double click on it does nothing. The selection is set first
        // because perform is given only the action, not the item.
        if (const QVariant id = index.data(rowIDRole); id.isValid()) {
            m_model.setSelectedID(id.toLongLong());
            m_model.perform(HistoryAction::paste);
        }
    });
    rebuild();
}

HistoryListView::~HistoryListView() = default;

void HistoryListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (isVisible() && isActiveWindow()) {
        QListView::currentChanged(current, previous);
    } else {
        // Qt's list view tells the accessibility bus that the keyboard focus went to its new
        // current row whether or not the list has the focus. A new copy in the history moves
        // that row while the window is hidden, and every screen reader (and the program's own
        // reading of another application's focus) would then believe the focus sits in this
        // hidden window; the item view's own handling is all that is wanted here.
        QAbstractItemView::currentChanged(current, previous);
    }
    // Passes on the user's own moves only. While m_syncing is set the change came from the model,
    // and during a reset it says nothing about what the user chose. A heading made current has no
    // id and leaves the model's selection as it was.
    if (!m_syncing && current.isValid()) {
        if (const QVariant id = current.data(rowIDRole); id.isValid()) {
            m_model.setSelectedID(id.toLongLong());
        }
    }
}

QString HistoryListView::accessibleLabel(const ClipSummary& summary)
{
    // Works the title out afresh; rows of the list use the overload below with their kept title.
    return accessibleLabel(summary, ClipTitle::title(summary));
}

QString HistoryListView::accessibleLabel(const ClipSummary& summary, const QString& title)
{
    // A pinned item titled "Notes" and copied 3 times reads "Notes, pinned, copied 3 times"; a
    // single copy isn't mentioned.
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

int HistoryListView::count() const { return m_rows->rowCount(); }

QModelIndex HistoryListView::indexOf(std::int64_t id) const
{
    const int row = m_rows->rowOf(id);
    return row < 0 ? QModelIndex() : m_rows->index(row);
}

void HistoryListView::rebuild()
{
    // Covers the reset, which drops the current row. The flag is a plain bool that followSelection
    // clears when it ends, so followSelection is called after this stretch and not within it.
    m_syncing = true;
    m_delegate->forgetRequests();
    m_rows->reset(m_model.sections());
    m_syncing = false;
    followSelection();
}

void HistoryListView::followSelection()
{
    m_syncing = true;
    const auto selected = m_model.selectedID();
    // Nothing selected and a selected id that isn't listed end the same way: an invalid index, and
    // so no current row. The model's own selectedID isn't touched.
    const QModelIndex row = selected ? indexOf(*selected) : QModelIndex();
    if (row.isValid()) {
        setCurrentIndex(row);
        // Scrolls only as far as needed, so a row already in full view doesn't move the list.
        scrollTo(row, QAbstractItemView::EnsureVisible);
    } else {
        // The current row and the selection are separate states in Qt; clearing one would leave
        // the other behind.
        selectionModel()->clearCurrentIndex();
        clearSelection();
    }
    m_syncing = false;
}

void HistoryListView::changeEvent(QEvent* event)
{
    QListView::changeEvent(event);
    // The style sheet holds colours worked out from the old palette, so it has to be written anew.
    if (event->type() == QEvent::PaletteChange) {
        styleScrollBar();
    }
}

void HistoryListView::styleScrollBar()
{
    // A thin rounded thumb on a clear track and no arrow buttons, as the desktop's own lists
    // show; in the look's secondary ink, a little stronger under the pointer.
    const Appearance appearance = appearanceOf(palette());
    QColor thumb = Theme::inkSecondary().color(appearance);
    QColor hovered = thumb;
    thumb.setAlphaF(0.45f);
    hovered.setAlphaF(0.7f);
    // Alpha is written on the scale of 0 to 255: 0.45 becomes 115.
    const auto rgba = [](const QColor& color) {
        return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(color.red())
            .arg(color.green())
            .arg(color.blue())
            .arg(color.alpha());
    };
    // With a width of 10 and a margin of 2 on each side the thumb is 6 wide, and the radius (10 -
    // 4) / 2 = 3 makes its ends half circles. The 4 in that sum is the two margins: change them
    // together.
    const QString sheet = QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: %1px; margin: 0; border: none; }"
        "QScrollBar::handle:vertical { background: %2; border-radius: %3px; min-height: 28px; margin: 2px; }"
        "QScrollBar::handle:vertical:hover, QScrollBar::handle:vertical:pressed { background: %4; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; background: none; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
                              .arg(scrollBarWidth)
                              .arg(rgba(thumb))
                              .arg((scrollBarWidth - 4) / 2)
                              .arg(rgba(hovered));
    // Setting a sheet makes Qt style the scroll bar again, so an unchanged one is left alone.
    if (verticalScrollBar()->styleSheet() != sheet) {
        verticalScrollBar()->setStyleSheet(sheet);
    }
}

void HistoryListView::setApplicationIcons(HistoryRowDelegate::ApplicationIcons icons)
{
    m_delegate->setApplicationIcons(std::move(icons));
    // Asks for a repaint, so that the visible rows look their icons up through the new function.
    viewport()->update();
}

} // namespace plim
