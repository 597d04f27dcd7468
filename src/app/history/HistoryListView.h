#pragma once

#include "app/history/HistoryRowDelegate.h"
#include "model/ClipSummary.h"

#include <QListWidget>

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
class HistoryListView final : public QListWidget {
    Q_OBJECT
public:
    static constexpr int rowIDRole = Qt::UserRole + 1;

    HistoryListView(ClipboardViewModel& model, ThumbnailLoader* thumbnails, QWidget* parent = nullptr);

    // What assistive technologies read for a row: the title, then "copied with context",
    // "pinned" and "copied N times" where they apply, joined by ", ".
    static QString accessibleLabel(const ClipSummary& summary);
    // The same, for a row whose title is known already.
    static QString accessibleLabel(const ClipSummary& summary, const QString& title);
    // Whether the row shows a picture chip: a picture (or picture with text) with a thumbnail.
    static bool showsThumbnail(const ClipSummary& summary);
    // Where rows find their source application's icon.
    void setApplicationIcons(HistoryRowDelegate::ApplicationIcons icons);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void rebuild();
    void followSelection();

    ClipboardViewModel& m_model;
    HistoryRowDelegate* m_delegate;
    bool m_syncing = false;
};

} // namespace plim
