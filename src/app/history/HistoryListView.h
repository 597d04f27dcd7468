#pragma once

#include <QListWidget>

namespace plim {

class ClipboardViewModel;

// The sectioned list of the history window: a heading per day section, then one row per item,
// named for screen readers by the item's title. The selection follows the view model both ways;
// the keyboard stays in the search field and reaches the list through the panel's key map.
class HistoryListView final : public QListWidget {
    Q_OBJECT
public:
    static constexpr int rowIDRole = Qt::UserRole + 1;

    explicit HistoryListView(ClipboardViewModel& model, QWidget* parent = nullptr);

private:
    void rebuild();
    void followSelection();

    ClipboardViewModel& m_model;
    bool m_syncing = false;
};

} // namespace plim
