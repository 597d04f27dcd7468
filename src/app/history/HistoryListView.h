#pragma once

#include "app/history/HistoryRowDelegate.h"
#include "model/ClipSummary.h"

#include <QListView>

#include <cstdint>

namespace plim {

class ClipboardViewModel;
class ThumbnailLoader;

// The sectioned list of the history window: a heading per day section, then one row per item
// (drawn by HistoryRowDelegate), each read by screen readers as its title and its marks. The
// selection follows the view model both ways; the keyboard stays in the search field and reaches
// the list through the panel's key map. A single click selects, a double click pastes. Each new
// showing of the window (a new focus token) starts at the top. Its current row is told to
// assistive technologies as the focus only while its window is shown and active: the list follows
// every copy even while the window is hidden.
//
// The rows are the view model's sections as they stand: a new outcome replaces them all at once
// (one reset, not a change per row), and what a row shows is worked out only when something asks
// for it (the view for the rows it paints, a screen reader for the rows it reads).
class HistoryListView final : public QListView {
    Q_OBJECT
public:
    static constexpr int rowIDRole = Qt::UserRole + 1;
    // The vertical scroll bar's width; the rows keep clear of it.
    static constexpr int scrollBarWidth = 10;

    HistoryListView(ClipboardViewModel& model, ThumbnailLoader* thumbnails, QWidget* parent = nullptr);
    ~HistoryListView() override;

    // What assistive technologies read for a row: the title, then "copied with context",
    // "pinned" and "copied N times" where they apply, joined by ", ".
    static QString accessibleLabel(const ClipSummary& summary);
    // The same, for a row whose title is known already.
    static QString accessibleLabel(const ClipSummary& summary, const QString& title);
    // Whether the row shows a picture chip: a picture (or picture with text) with a thumbnail.
    static bool showsThumbnail(const ClipSummary& summary);
    // Where rows find their source application's icon.
    void setApplicationIcons(HistoryRowDelegate::ApplicationIcons icons);

    // The lines of the list, headings included.
    int count() const;
    // The line of the item `id`; invalid when it is not listed.
    QModelIndex indexOf(std::int64_t id) const;

protected:
    void changeEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    class Rows;

    void rebuild();
    void styleScrollBar();
    void followSelection();

    ClipboardViewModel& m_model;
    Rows* m_rows;
    HistoryRowDelegate* m_delegate;
    bool m_syncing = false;
};

} // namespace plim
