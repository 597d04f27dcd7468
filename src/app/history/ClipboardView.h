#pragma once

#include "app/kit/KitMotion.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QStackedWidget;

namespace plim {

class AppEnvironment;
class ClipboardViewModel;
class DeleteAllConfirmView;
class FilterButton;
class FilterMenuView;
class HistoryDetailView;
class HistoryEmptyView;
class HistoryFooter;
class HistoryListView;
class KitLabel;
class OverlayFade;

// The history window's root: the top bar (search field, item count, filter button), a hairline,
// the list or the empty state, the footer with the keys that work now, and over them the filter
// menu and the delete-all confirmation while they are open. Every showing of the window (a new
// focus token) puts the caret in the search field. Reads the view model and calls its
// operations; writes nothing else.
class ClipboardView final : public QWidget {
    Q_OBJECT
public:
    ClipboardView(ClipboardViewModel& model, AppEnvironment& env, QWidget* parent = nullptr);
    ~ClipboardView() override;

    QLineEdit* searchField() const { return m_search; }
    HistoryListView* list() const { return m_list; }
    HistoryDetailView* detail() const { return m_detail; }
    HistoryFooter* footer() const { return m_footer; }
    HistoryEmptyView* emptyView() const { return m_empty; }
    FilterButton* filterButton() const { return m_filterButton; }
    FilterMenuView* filterMenu() const { return m_filterMenu; }
    OverlayFade& filterMenuFade() const { return *m_filterMenuFade; }
    DeleteAllConfirmView* confirmation() const { return m_confirm; }
    // The footer's hints, in the desktop's words ("Ctrl+P type"), three spaces apart.
    QString footerText() const;
    // The empty state's title, when it shows; empty while the list shows.
    QString emptyText() const;
    // The item count of the top bar; empty while it is hidden.
    QString countText() const;

    // The magnifier beside the search field.
    const QLabel* magnifier() const { return m_magnifier; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void applySearchInk();
    void placeOverlays();
    QStringList showHistoryCaps() const;

    ClipboardViewModel& m_model;
    AppEnvironment& m_env;
    KitMotion m_motion;
    QLineEdit* m_search;
    QLabel* m_magnifier;
    KitLabel* m_count;
    FilterButton* m_filterButton;
    QStackedWidget* m_content;
    HistoryListView* m_list;
    HistoryDetailView* m_detail = nullptr;
    HistoryEmptyView* m_empty;
    HistoryFooter* m_footer;
    FilterMenuView* m_filterMenu;
    DeleteAllConfirmView* m_confirm;
    std::unique_ptr<OverlayFade> m_filterMenuFade;
    std::unique_ptr<OverlayFade> m_confirmFade;
};

} // namespace plim
