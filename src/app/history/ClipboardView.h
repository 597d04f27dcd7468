#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace plim {

class ClipboardViewModel;
class HistoryListView;

// The history window's root: the top bar (search field, item count, filter button), the list or
// the empty state, the footer with the keys that work now, and over them the filter menu and the
// delete-all confirmation while they are open. Every show of the window puts the caret in the
// search field. Reads the view model and calls its operations; writes nothing else.
class ClipboardView final : public QWidget {
    Q_OBJECT
public:
    explicit ClipboardView(ClipboardViewModel& model, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    HistoryListView* list() const { return m_list; }
    // The footer's hints, in the desktop's words ("Ctrl ↵ copy").
    QString footerText() const;
    QString emptyText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placeOverlays();

    ClipboardViewModel& m_model;
    QLineEdit* m_search;
    QLabel* m_count;
    QPushButton* m_filterButton;
    QStackedWidget* m_content;
    HistoryListView* m_list;
    QLabel* m_empty;
    QLabel* m_footer;
    QListWidget* m_filterMenu;
    QWidget* m_confirm;
    QLabel* m_confirmMessage;
    QPushButton* m_confirmCancel;
    QPushButton* m_confirmDelete;
};

} // namespace plim
