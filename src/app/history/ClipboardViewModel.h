#pragma once

#include "app/history/ActionStop.h"
#include "app/history/ClipDetail.h"
#include "app/history/Delivery.h"
#include "app/history/PendingDelete.h"
#include "clipboard/PasteboardWriter.h"
#include "model/Calendar.h"
#include "model/Clip.h"
#include "model/ClipAsset.h"
#include "model/ClipSummary.h"
#include "model/Date.h"
#include "model/HistoryAction.h"
#include "model/HistoryActionInput.h"
#include "model/HistoryFilter.h"
#include "model/HistoryInfoRow.h"
#include "model/HistorySectionGroup.h"
#include "platform/Log.h"
#include "platform/RunningApplication.h"
#include "platform/Scheduler.h"
#include "search/SearchService.h"
#include "storage/ClipRepository.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace plim {

class AppIconProvider;

class AppEnvironment;

// The one state object behind the history window: the query and filter, the debounced search
// that runs off the main thread, the results grouped into day sections, the selection, and the
// keyboard modes (list, detail focus, filter menu, delete-all confirmation). Views observe its
// signals and call its operations; they never touch storage themselves.
//
// A search that fills its limit counts as cut off ("200+"); a failed search is logged and shown
// as a failure (searchFailed), never as an empty history. Each outcome warms the icon cache for
// the source applications of the first results, so the rows do not each wait for one.
//
// Main thread only. Searches run on the scheduler's background pool and come back to the main
// queue; an outcome that a newer reload superseded, or that arrives after the view model is gone,
// is dropped.
class ClipboardViewModel final : public QObject {
    Q_OBJECT
public:
    static constexpr double searchDelay = 0.08;
    static constexpr int listLimit = 200;
    static constexpr int narrowedFetchLimit = 1000;
    static constexpr int iconPrefetchCount = 60;
    // How long a deleted item can be brought back.
    static constexpr double undoWindow = 6;

    // The selection rule a reload asks for; a stronger one wins until an outcome is applied.
    enum class SelectionReset { keep = 0, top = 1, newest = 2 };

    struct SearchOutcome {
        QList<ClipSummary> items; // at most listLimit
        bool isTruncated = false;
        std::optional<QString> failure; // why the search failed; items is empty then
    };

    explicit ClipboardViewModel(AppEnvironment& env, QObject* parent = nullptr);
    ~ClipboardViewModel() override;

    // The icon cache each search outcome warms; none leaves the icons to be looked up when
    // drawn. It must outlive the view model.
    void setIconProvider(AppIconProvider* icons) { m_icons = icons; }
    // The source applications whose icons an outcome looks up ahead: of the first
    // `iconPrefetchCount` results, hidden ones included, each identifier once, in order, leaving
    // out those the cache already holds or knows no application for.
    static QStringList iconsToPrefetch(const QList<ClipSummary>& results, const AppIconProvider& icons);

    AppEnvironment& environment() const { return m_env; }

    // The search of one reload, off the main thread: touches only its arguments. A search
    // stopped through `stop` answers an empty outcome, which is never applied.
    static SearchOutcome runSearch(const SearchService& service, const QString& query, HistoryFilter filter,
        const std::stop_token& stop = {});

    // State.
    const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    HistoryFilter filter() const { return m_filter; }
    void setFilter(HistoryFilter filter);
    const QList<HistorySectionGroup>& sections() const { return m_sections; }
    const QList<std::int64_t>& orderedIDs() const { return m_orderedIDs; }
    const QList<ClipSummary>& results() const { return m_results; }
    std::optional<std::int64_t> selectedID() const { return m_selectedID; }
    void setSelectedID(std::optional<std::int64_t> id);
    std::optional<ClipSummary> selectedSummary() const;
    bool isTruncated() const { return m_isTruncated; }
    bool isSearching() const { return m_isSearching; }
    bool searchFailed() const { return m_searchFailed; }
    QString countLabel() const;
    const QUuid& focusToken() const { return m_focusToken; }
    const QSet<std::int64_t>& hiddenIDs() const { return m_hiddenIDs; }

    // The selected item in full. `detail` is the last one loaded; currentDetail() only while it is
    // the selected item's, and every reader goes through it, so a previous selection's detail is
    // never shown or acted on. Loads run off the main thread and the newest selection wins.
    const std::optional<ClipDetail>& detail() const { return m_detail; }
    std::optional<ClipDetail> currentDetail() const;
    void loadDetail();
    // Whether a read of the selected item's detail is under way (a detailChanged will follow).
    bool isDetailLoading() const { return m_selectedID.has_value() && m_detailLoading; }
    // The off-main-thread part of a load: the clip, its assets and its text work. None when the
    // clip cannot be read (or is gone).
    static std::optional<ClipDetail> readDetail(const ClipRepository& repository, std::int64_t id);
    // Keeps or drops one context field from what pasting the item sends.
    void toggleField(SourceField field, bool included);
    QList<SourceField> includableFields(const SourceContext& context) const;
    QList<std::pair<SourceField, QString>> fieldRows() const;
    // The context text pasting sends: the context with the fields the user keeps.
    std::optional<QString> composedContextText() const;
    // The text that pasting text only sends.
    std::optional<QString> plainText() const;
    static std::optional<QString> linkText(const ClipSummary& item, const std::optional<Clip>& clip);
    // The label/value rows of the source header and the trail ("Source", "Document", …).
    QList<HistoryInfoRow> infoRows() const;
    // The first asset of the current detail that is the clip's original picture.
    std::optional<ClipAsset> originalAsset() const;
    // The action waiting for its item's detail, if any.
    const std::optional<std::pair<std::int64_t, HistoryAction>>& pendingAction() const { return m_pendingAction; }

    // Keyboard modes.
    const std::optional<ActionStop>& focusedStop() const { return m_focusedStop; }
    void setFocusedStop(std::optional<ActionStop> stop);
    bool showsExactText() const { return m_showsExactText; }
    void setShowsExactText(bool on);
    bool isFilterMenuPresented() const { return m_isFilterMenuPresented; }
    void setFilterMenuPresented(bool presented);
    int filterIndex() const { return m_filterIndex; }
    // The filter row that Return would choose (the pointer's), kept in the menu's range.
    void setFilterIndex(int index);
    bool isConfirmingDeleteAll() const { return m_isConfirmingDeleteAll; }
    void setConfirmingDeleteAll(bool confirming);
    int confirmIndex() const { return m_confirmIndex; }

    // The application that receives a paste.
    const std::optional<QString>& targetAppName() const { return m_targetAppName; }
    // The desktop identifier of the application a paste goes to, when it has one.
    const std::optional<QString>& targetAppBundle() const { return m_targetAppBundle; }
    bool canAutoPaste() const { return m_canAutoPaste; }

    // Clock and calendar of the day sections; tests pin them.
    void setNow(std::function<Date()> now) { m_now = std::move(now); }
    void setCalendar(Calendar calendar) { m_calendar = std::move(calendar); }

    // Outlets the panel controller sets: hide the window, send a whole clip, send a text.
    std::function<void()> onClose;
    std::function<void(const Clip&, const QList<ClipAsset>&, const PasteboardWriter::ImageText&, Delivery)> onPaste;
    std::function<void(const QString&, const Clip&, Delivery)> onPasteText;

    // Operations.
    void reload(bool wait, SelectionReset reset);
    // A new showing of the window: its state reset and its list read once. From then until
    // windowHidden, every change of the history reloads the list; while the window is closed the
    // model stays idle (nothing is searched for a list nobody sees), since the next show reads
    // the list anew anyway.
    void prepare(const std::optional<RunningApplication>& target);
    void windowHidden();
    bool isWindowShown() const { return m_windowShown; }
    // Keys pressed after a show and before that show's list has arrived are meant for the list
    // the user is about to see: until it is applied they wait, then run in the order pressed.
    // Otherwise the step runs at once. A hide drops what still waits.
    void whenListed(std::function<void()> step);
    bool isAwaitingList() const { return m_awaitingList; }
    void dropWaitingKeys();
    void moveSelection(int step);
    void moveFocus(int step);
    void toggleActionFocus();
    void toggleFilterMenu();
    void activatePrimary();
    bool escape();
    QList<ActionStop> focusStops() const;
    void activateStop(const ActionStop& stop);
    QString stopLabel(const ActionStop& stop) const;
    HistoryActionInput actionInput() const;
    QList<HistoryAction> availableActions() const;
    QList<HistoryAction> detailActions() const;
    bool canDeleteAll() const;
    void perform(HistoryAction action);
    void confirmDeleteAll();
    // What the delete-all confirmation says: the count is of the unpinned clips in the store,
    // which is what confirmDeleteAll removes, whatever the search and filter list.
    QString deleteAllMessage() const;

    // Delete with undo: the item is hidden at once and its neighbour selected; it leaves the store
    // (with the files no other clip uses) when the undo window ends, when another item is deleted,
    // when the whole history is cleared or when the window hides. Undo brings it back selected.
    const std::optional<PendingDelete>& pendingDelete() const { return m_pendingDelete; }
    void deleteWithUndo(std::int64_t id);
    void undoDelete();
    void commitPendingDelete();
    // The item after `id` in the list, else the one before it; none when `id` is alone or absent.
    std::optional<std::int64_t> neighbourID(std::int64_t id) const;

signals:
    void queryChanged();
    void filterChanged();
    void resultsChanged();
    void selectionChanged();
    void searchingChanged();
    void modeChanged();
    void targetChanged();
    // A new showing of the window: the search field takes the caret, the list goes to its top.
    void focusTokenChanged();
    void pendingDeleteChanged();
    void detailChanged();

private:
    void applyOutcome(const SearchOutcome& outcome);
    // What choosing `id` resets (a waiting action, the exact text, the focused stop), without
    // telling the views or loading its detail.
    void adoptSelection(std::optional<std::int64_t> id);
    void rebuildSections();
    void moveListSelection(int step);
    void syncFilterIndex();
    void repairFocus();
    void setSearching(bool searching);
    std::optional<std::int64_t> newestVisible() const;
    void finishDetailLoad(std::int64_t id, std::optional<ClipDetail> loaded);
    void applyDetail(std::int64_t id, std::optional<ClipDetail> loaded);
    void deliver(HistoryAction action, const ClipDetail& detail);
    void sendClip(const ClipDetail& detail, bool textOnly, bool copy);

    AppEnvironment& m_env;
    Logger m_log;
    QString m_query;
    HistoryFilter m_filter = HistoryFilter::all;
    QList<HistorySectionGroup> m_sections;
    std::optional<std::int64_t> m_selectedID;
    bool m_showsExactText = false;
    std::optional<ActionStop> m_focusedStop;
    bool m_isFilterMenuPresented = false;
    int m_filterIndex = 0;
    bool m_isConfirmingDeleteAll = false;
    int m_confirmIndex = 0;
    bool m_isTruncated = false;
    AppIconProvider* m_icons = nullptr;
    std::optional<QString> m_targetAppName;
    std::optional<QString> m_targetAppBundle;
    bool m_canAutoPaste = false;
    bool m_isSearching = false;
    bool m_windowShown = false;
    bool m_searchFailed = false;
    QUuid m_focusToken = QUuid::createUuid();
    QList<ClipSummary> m_results;
    QList<std::int64_t> m_orderedIDs;
    QHash<std::int64_t, ClipSummary> m_summaries;
    QSet<std::int64_t> m_hiddenIDs;
    TaskHandle m_searchTask;
    std::optional<PendingDelete> m_pendingDelete;
    std::optional<ClipDetail> m_detail;
    // One detail read at a time: selections made while it runs (a held arrow key) only ask for
    // one more read, of whatever is selected when it ends.
    bool m_detailLoading = false;
    bool m_detailWanted = false;
    std::optional<std::pair<std::int64_t, HistoryAction>> m_pendingAction;
    TaskHandle m_undoTask;
    std::uint64_t m_generation = 0;
    // Stops the search of the last reload, whether it has begun or not, once a newer one takes
    // its place or the window hides.
    std::stop_source m_searchStop;
    SelectionReset m_pendingReset = SelectionReset::keep;
    bool m_awaitingList = false;
    std::deque<std::function<void()>> m_waitingKeys;
    std::function<Date()> m_now;
    Calendar m_calendar;
    bool m_accessibilityTrusted = true;
    // Work posted to other queues checks this before touching the view model.
    std::shared_ptr<ClipboardViewModel*> m_self;
};

} // namespace plim
