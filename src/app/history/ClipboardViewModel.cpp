/*
 * Holds the state behind the history window and turns user actions into changes of it. reload()
 * searches in the background and applyOutcome(), back on the main thread, replaces the list,
 * settles the selection and starts reading the selected item's detail. That read returns through
 * finishDetailLoad() and applyDetail(), which also runs an action that was waiting for it.
 * Background work gets copies and const services, never the model's fields; results find the model
 * through a weak pointer. prepare() must open each show and windowHidden() end it. A deleted item
 * is first only hidden, and is removed when its undo time ends or something commits it earlier.
 */
#include "app/history/ClipboardViewModel.h"

#include "app/control/AppEnvironment.h"
#include "app/foundation/AppIconProvider.h"
#include "app/foundation/AppSettings.h"
#include "app/foundation/DesktopWords.h"
#include "model/ClipTitle.h"
#include "model/Error.h"
#include "model/HistoryActions.h"
#include "model/HistoryInfo.h"
#include "model/HistoryInfoInput.h"
#include "model/OpenableLink.h"
#include "model/TextHelpers.h"
#include "sources/ContextFormatter.h"
#include "platform/Clock.h"
#include "platform/Permissions.h"
#include "platform/Workspace.h"
#include "search/SearchStopped.h"
#include "storage/DatabaseConnection.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>

namespace plim {

// m_self carries the model's address for posted tasks: they keep a weak_ptr and check both the
// lock and the address, which the destructor sets to null.
ClipboardViewModel::ClipboardViewModel(AppEnvironment& env, QObject* parent)
    : QObject(parent)
    , m_env(env)
    , m_log(env.platform().log, QStringLiteral("history"))
    , m_now([&clock = env.platform().clock] { return clock.now(); })
    , m_calendar(Calendar::forLocale(QLocale(), QTimeZone::systemTimeZone()))
    , m_self(std::make_shared<ClipboardViewModel*>(this))
{
    // A burst of stored clips reloads once, and the selection survives when its item is still
    // listed. A closed window's list is read again by its next show, not after every copy.
    connect(&m_env, &AppEnvironment::historyDidChange, this, [this] {
        if (m_windowShown) {
            // Asks for the delay, so each further change within it replaces the waiting search.
            reload(true, SelectionReset::keep);
        }
    });
}

// A background search is only asked to stop. It uses the search service and not this model, and
// its outcome is dropped because the shared address is already null.
ClipboardViewModel::~ClipboardViewModel()
{
    *m_self = nullptr;
    m_searchTask.cancel();
    m_searchStop.request_stop();
    m_undoTask.cancel();
}

// Runs on a background thread, so it works from its arguments alone. Being stopped gives an empty
// outcome without a failure, which reload() discards; an error gives one with its message.
ClipboardViewModel::SearchOutcome ClipboardViewModel::runSearch(
    const SearchService& service, const QString& query, HistoryFilter filter, const std::stop_token& stop)
{
    const auto limit = static_cast<int>(fetchLimit(filter, listLimit));
    SearchService::Query request;
    request.text = query;
    request.kind = queryKind(filter);
    request.limit = limit;
    request.ordering = SearchService::Query::Ordering::relevance;

    SearchOutcome outcome;
    std::vector<ClipSummary> raw;
    try {
        raw = service.search(request, stop);
    } catch (const SearchStopped&) {
        return outcome;
    } catch (const Error& error) {
        outcome.failure = error.message();
        return outcome;
    }
    QList<ClipSummary> narrowed;
    narrowed.reserve(static_cast<qsizetype>(std::min<std::size_t>(raw.size(), listLimit + 1)));
    for (auto& summary : raw) {
        // The service narrows by the kind that queryKind() gives; whatever else the filter demands
        // is checked here, row by row.
        if (filter == HistoryFilter::all || matches(filter, summary)) {
            narrowed.push_back(std::move(summary));
        }
    }
    // A search that filled its limit may have stopped short: the count then reads "200+".
    outcome.isTruncated = static_cast<qsizetype>(raw.size()) >= limit || narrowed.size() > listLimit;
    // With a listLimit of 200 and 230 matching rows, 200 are kept and the outcome is marked as
    // truncated.
    if (narrowed.size() > listLimit) {
        narrowed.resize(listLimit);
    }
    outcome.items = std::move(narrowed);
    return outcome;
}

// Looks at the first iconPrefetchCount rows, not at that many different applications. Rows from A,
// B, A and one without a source give just A if B is already cached.
QStringList ClipboardViewModel::iconsToPrefetch(const QList<ClipSummary>& results, const AppIconProvider& icons)
{
    QStringList wanted;
    for (qsizetype i = 0; i < std::min<qsizetype>(results.size(), iconPrefetchCount); ++i) {
        const std::optional<QString>& bundle = results[i].sourceBundle;
        if (bundle && !bundle->isEmpty() && !wanted.contains(*bundle) && !icons.isCached(*bundle)) {
            wanted.append(*bundle);
        }
    }
    return wanted;
}

// MARK: - State

void ClipboardViewModel::setQuery(const QString& query)
{
    if (query == m_query) {
        return;
    }
    m_query = query;
    emit queryChanged();
    // Typing takes the keyboard back from the action buttons to the list.
    setFocusedStop(std::nullopt);
    // Waits for a pause in typing, then selects the first row, since the old selection belonged to
    // another query.
    reload(true, SelectionReset::top);
}

void ClipboardViewModel::setFilter(HistoryFilter filter)
{
    if (filter == m_filter) {
        return;
    }
    m_filter = filter;
    emit filterChanged();
    // Picking a filter is a single act, so its search starts without the typing delay.
    reload(false, SelectionReset::top);
}

// Selecting the same item again does nothing; in particular it does not read the detail anew.
// Otherwise the state changes first, then the views are told, then the detail is fetched.
void ClipboardViewModel::setSelectedID(std::optional<std::int64_t> id)
{
    if (id == m_selectedID) {
        return;
    }
    adoptSelection(id);
    emit selectionChanged();
    loadDetail();
}

// Changes the selection without selectionChanged or a detail read, because applyOutcome() has to
// place those in its own order. An action waiting for the former item's detail is dropped, so it
// cannot run after the user has moved on.
void ClipboardViewModel::adoptSelection(std::optional<std::int64_t> id)
{
    m_selectedID = id;
    m_pendingAction.reset();
    setShowsExactText(false);
    setFocusedStop(std::nullopt);
}

// Empty also when an item is selected but not in the visible list, for instance because it is
// hidden by a pending delete.
std::optional<ClipSummary> ClipboardViewModel::selectedSummary() const
{
    if (!m_selectedID) {
        return std::nullopt;
    }
    const auto found = m_summaries.constFind(*m_selectedID);
    if (found == m_summaries.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

// Gives nothing for an empty list, "1 item" for one, "1+ items" for one in a truncated list and
// "200+ items" for 200 in a truncated list.
QString ClipboardViewModel::countLabel() const
{
    if (m_orderedIDs.isEmpty()) {
        return {};
    }
    if (m_orderedIDs.size() == 1 && !m_isTruncated) {
        return QStringLiteral("1 item");
    }
    return QString::number(m_orderedIDs.size()) + (m_isTruncated ? QStringLiteral("+") : QString())
        + QStringLiteral(" items");
}

void ClipboardViewModel::setFocusedStop(std::optional<ActionStop> stop)
{
    if (stop == m_focusedStop) {
        return;
    }
    m_focusedStop = std::move(stop);
    emit modeChanged();
}

void ClipboardViewModel::setShowsExactText(bool on)
{
    if (on != m_showsExactText) {
        m_showsExactText = on;
        emit modeChanged();
    }
    // Runs even without a change, so a focus left on a field switch that no longer shows is always
    // moved.
    repairFocus();
}

void ClipboardViewModel::setFilterMenuPresented(bool presented)
{
    if (presented != m_isFilterMenuPresented) {
        m_isFilterMenuPresented = presented;
        emit modeChanged();
    }
    // Each opening puts the highlight on the filter in force, not on the entry highlighted last
    // time.
    syncFilterIndex();
}

void ClipboardViewModel::setConfirmingDeleteAll(bool confirming)
{
    m_isConfirmingDeleteAll = confirming;
    if (confirming) {
        // A freshly shown confirmation has its cancelling button highlighted.
        m_confirmIndex = 0;
    }
    emit modeChanged();
}

void ClipboardViewModel::setSearching(bool searching)
{
    if (searching != m_isSearching) {
        m_isSearching = searching;
        emit searchingChanged();
    }
}

// MARK: - Search

void ClipboardViewModel::reload(bool wait, SelectionReset reset)
{
    // The greatest rule asked for since the last outcome wins. During prepare() it is newest; the
    // later requests for top and keep must not lower it, which depends on the order of the enum's
    // values.
    m_pendingReset = std::max(m_pendingReset, reset);
    // An older search is shut out in three ways: one still waiting is cancelled, one running is
    // asked to stop, and one whose outcome is already on its way is refused by its generation
    // number. The new stop source is needed because a stop request cannot be taken back.
    m_searchTask.cancel();
    m_searchStop.request_stop();
    m_searchStop = std::stop_source();
    const std::stop_token stop = m_searchStop.get_token();
    const std::uint64_t generation = ++m_generation;
    const QString query = m_query;
    const HistoryFilter filter = m_filter;
    const SearchService* service = &m_env.search();
    Scheduler& scheduler = m_env.platform().scheduler;
    // Set before the delay starts, so the views count the wait as part of the search.
    setSearching(true);

    std::weak_ptr<ClipboardViewModel*> weak = m_self;
    auto start = [weak, generation, query, filter, service, stop, &scheduler] {
        scheduler.postBackground([weak, generation, query, filter, service, stop, &scheduler] {
            // A search superseded while typing goes on no longer than it takes to notice: it
            // would only slow down the one that replaced it. Its outcome is never applied.
            SearchOutcome outcome = runSearch(*service, query, filter, stop);
            if (stop.stop_requested()) {
                return;
            }
            scheduler.main().post([weak, generation, outcome = std::move(outcome)] {
                const auto self = weak.lock();
                if (!self || !*self || (*self)->m_generation != generation) {
                    return;
                }
                (*self)->applyOutcome(outcome);
            });
        });
    };
    // Even without a delay the search starts through the scheduler, so reload() returns before any
    // outcome is applied.
    m_searchTask = scheduler.main().postAfter(wait ? searchDelay : 0, std::move(start));
}

// Takes over the newest search's outcome in a fixed order: results and sections, selection, detail
// request, signals, and last the keys that were waiting for the list.
void ClipboardViewModel::applyOutcome(const SearchOutcome& outcome)
{
    setSearching(false);
    if (outcome.failure) {
        m_log.error(QStringLiteral("history search failed: %1").arg(*outcome.failure));
    }
    // A failed outcome carries no items, so this flag is what tells it from an empty history.
    m_searchFailed = outcome.failure.has_value();
    m_results = outcome.items;
    m_isTruncated = outcome.isTruncated;
    rebuildSections();
    // Posted and not called directly, so fetching icons does not hold up this list. The provider
    // is checked again when the task runs.
    if (m_icons) {
        if (QStringList wanted = iconsToPrefetch(m_results, *m_icons); !wanted.isEmpty()) {
            std::weak_ptr<ClipboardViewModel*> weak = m_self;
            m_env.platform().scheduler.main().post([weak, wanted = std::move(wanted)] {
                if (const auto self = weak.lock(); self && *self && (*self)->m_icons) {
                    (*self)->m_icons->nameAndIcon(wanted);
                }
            });
        }
    }

    // The permission can change while the program runs, so it is asked at each outcome. prepare()
    // works with the answer found here last.
    const bool trusted = m_env.platform().permissions.isProcessTrusted(Permissions::TrustPrompt::none);
    if (trusted != m_accessibilityTrusted) {
        m_accessibilityTrusted = trusted;
        m_canAutoPaste = m_env.settings().autoPaste() && trusted && m_targetAppName.has_value();
        emit targetChanged();
    }

    // Taking the rule also sets it back to keep, so it applies to this outcome only.
    const SelectionReset rule = std::exchange(m_pendingReset, SelectionReset::keep);
    std::optional<std::int64_t> target;
    switch (rule) {
    case SelectionReset::keep:
        // An item that is no longer listed cannot stay selected; the rule then falls through to
        // the first row.
        if (m_selectedID && m_summaries.contains(*m_selectedID)) {
            target = m_selectedID;
            break;
        }
        [[fallthrough]];
    case SelectionReset::top:
        if (!m_orderedIDs.isEmpty()) {
            target = m_orderedIDs.front();
        }
        break;
    case SelectionReset::newest:
        target = newestVisible();
        break;
    }
    // The selection is settled before the new list is announced: views redrawn for the list then
    // show its selected item at once, not a moment without one (the detail pane hidden and the
    // footer's hints rebuilt twice for every key typed).
    const bool moved = target != m_selectedID;
    // Announced only below, after resultsChanged, so a view told of the selection already has the
    // list that contains it.
    if (moved) {
        adoptSelection(target);
    }
    // A new item, or the history changed: the same item is read again. Asked for before the
    // views hear of the list, so the detail pane can wait for it rather than draw twice.
    loadDetail();
    emit resultsChanged();
    if (moved) {
        emit selectionChanged();
    }
    if (std::exchange(m_awaitingList, false)) {
        // One of the steps may close the window, which drops the rest.
        while (!m_waitingKeys.empty()) {
            // Moved out and removed before it runs: a step that closes the window empties the
            // queue, which would destroy a function still being executed in it.
            const std::function<void()> step = std::move(m_waitingKeys.front());
            m_waitingKeys.pop_front();
            step();
        }
    }
}

// Searches by date because the first row need not be the newest copy. Items hidden by a pending
// delete are passed over.
std::optional<std::int64_t> ClipboardViewModel::newestVisible() const
{
    const ClipSummary* best = nullptr;
    for (const auto& summary : m_results) {
        if (m_hiddenIDs.contains(summary.id)) {
            continue;
        }
        // Strictly later only: on equal dates the item that comes first wins.
        if (!best || summary.lastCopiedAt > best->lastCopiedAt) {
            best = &summary;
        }
    }
    return best ? std::optional<std::int64_t>(best->id) : std::nullopt;
}

// Derives the visible summaries, the sections and the key order from m_results without the hidden
// ids. m_results itself stays whole, which lets an undo bring the item back without a new search.
void ClipboardViewModel::rebuildSections()
{
    QList<ClipSummary> visible;
    visible.reserve(m_results.size());
    m_summaries.clear();
    for (const auto& summary : m_results) {
        if (!m_hiddenIDs.contains(summary.id)) {
            visible.push_back(summary);
            m_summaries.insert(summary.id, summary);
        }
    }
    m_sections = HistorySectionGroup::group(visible, m_now(), m_calendar);
    // The ids follow the sections as drawn and not the order of the search, so the arrow keys move
    // to the row seen next.
    m_orderedIDs.clear();
    for (const auto& group : m_sections) {
        for (const auto& item : group.items) {
            m_orderedIDs.push_back(item.id);
        }
    }
}

// MARK: - Keyboard

void ClipboardViewModel::prepare(const std::optional<RunningApplication>& target)
{
    m_targetAppName = target ? target->localizedName : std::nullopt;
    m_targetAppBundle = target ? target->bundleIdentifier : std::nullopt;
    // Pasting needs all three: an application to paste into, the setting and the permission.
    m_canAutoPaste = target.has_value() && m_env.settings().autoPaste() && m_accessibilityTrusted;
    emit targetChanged();

    setFocusedStop(std::nullopt);
    setFilterMenuPresented(false);
    setConfirmingDeleteAll(false);
    setShowsExactText(false);

    m_windowShown = true;
    // Must be set before the query and the filter are cleared below, because each of those asks
    // for a selection of its own through reload().
    m_pendingReset = SelectionReset::newest;
    // Ids hidden during the last show have served their purpose; an item whose deletion failed is
    // listed again.
    m_hiddenIDs.clear();
    m_pendingAction.reset();

    if (!m_query.isEmpty()) {
        setQuery(QString());
    }
    if (m_filter != HistoryFilter::all) {
        setFilter(HistoryFilter::all);
    }
    // A new value for each show; its signal is what moves the caret to the search field.
    m_focusToken = QUuid::createUuid();
    emit focusTokenChanged();
    emit modeChanged();
    // The list on screen is the one of the last show until this reload lands; the newest item
    // it will select is where the user's first arrow key starts.
    m_waitingKeys.clear();
    m_awaitingList = true;
    // Runs even if the query or filter has just started a reload. It replaces that one and skips
    // the typing delay.
    reload(false, SelectionReset::keep);
}

void ClipboardViewModel::windowHidden()
{
    m_windowShown = false;
    // A reload still waiting for the keys to pause (typing, a change of the history) would only
    // read a list nobody sees, and the next show reads it anew: it is dropped, with the outcome
    // of one still under way.
    m_searchTask.cancel();
    m_searchStop.request_stop();
    // Refuses an outcome that has already been posted and that neither the cancel nor the stop
    // request can reach.
    ++m_generation;
    // No outcome will come to clear the flag, so it is cleared here.
    setSearching(false);
}

// Steps queue up only between prepare() and the first outcome, and run in the order pressed; at
// other times they run at once.
void ClipboardViewModel::whenListed(std::function<void()> step)
{
    if (m_awaitingList) {
        m_waitingKeys.push_back(std::move(step));
    } else {
        step();
    }
}

// Also ends the waiting, so no later outcome looks for keys of a show that is over.
void ClipboardViewModel::dropWaitingKeys()
{
    m_waitingKeys.clear();
    m_awaitingList = false;
}

// Up and Down move the list only while nothing else has the keyboard; otherwise they move within
// the open question, menu or row of actions.
void ClipboardViewModel::moveSelection(int step)
{
    if (!m_isConfirmingDeleteAll && !m_isFilterMenuPresented && !m_focusedStop) {
        moveListSelection(step);
    } else {
        moveFocus(step);
    }
}

void ClipboardViewModel::moveListSelection(int step)
{
    if (m_orderedIDs.isEmpty()) {
        return;
    }
    // Without a listed selection the index is -1, so either direction lands on the first row. The
    // ends do not wrap: on the last of 5 rows, a step of +1 gives 5 and is cut back to 4.
    const qsizetype current = m_selectedID ? m_orderedIDs.indexOf(*m_selectedID) : -1;
    const qsizetype next = std::clamp<qsizetype>(current + step, 0, m_orderedIDs.size() - 1);
    setSelectedID(m_orderedIDs.at(next));
}

// Tries the question, then the filter menu, then the focused stop, the same order as
// activatePrimary() and escape(). These three must agree, or a key would act on something other
// than what is on top.
void ClipboardViewModel::moveFocus(int step)
{
    if (m_isConfirmingDeleteAll) {
        // There are two buttons, so either direction goes to the other one.
        m_confirmIndex = m_confirmIndex == 0 ? 1 : 0;
        emit modeChanged();
        return;
    }
    if (m_isFilterMenuPresented) {
        const int count = static_cast<int>(allCases<HistoryFilter>().size());
        // The remainder of a negative number is negative in C++, hence the added count. With 5
        // entries, going up from 0 gives -1, then 4.
        m_filterIndex = ((m_filterIndex + step) % count + count) % count;
        emit modeChanged();
        return;
    }
    if (!m_focusedStop) {
        return;
    }
    const QList<ActionStop> stops = focusStops();
    if (stops.isEmpty()) {
        return;
    }
    const auto count = stops.size();
    qsizetype base = stops.indexOf(*m_focusedStop);
    // The focused stop may have disappeared, say when the item's actions changed. The move then
    // counts from Paste, or from the first stop if Paste is missing too.
    if (base < 0) {
        base = std::max<qsizetype>(stops.indexOf(ActionStop::forAction(HistoryAction::paste)), 0);
    }
    setFocusedStop(stops.at(((base + step) % count + count) % count));
}

// Needs a selected item, as the stops are its actions. The filter menu is closed first because it
// would otherwise take the arrow keys.
void ClipboardViewModel::toggleActionFocus()
{
    if (!selectedSummary()) {
        return;
    }
    setFilterMenuPresented(false);
    setFocusedStop(m_focusedStop ? std::nullopt : std::optional(ActionStop::forAction(HistoryAction::paste)));
}

void ClipboardViewModel::toggleFilterMenu()
{
    setFocusedStop(std::nullopt);
    setFilterMenuPresented(!m_isFilterMenuPresented);
}

// An index outside the menu is pulled to its nearest end, and an unchanged one sends no signal.
void ClipboardViewModel::setFilterIndex(int index)
{
    const int count = static_cast<int>(allCases<HistoryFilter>().size());
    const int clamped = std::clamp(index, 0, count - 1);
    if (clamped != m_filterIndex) {
        m_filterIndex = clamped;
        emit modeChanged();
    }
}

void ClipboardViewModel::syncFilterIndex()
{
    if (!m_isFilterMenuPresented) {
        return;
    }
    const auto cases = allCases<HistoryFilter>();
    const auto found = std::find(cases.begin(), cases.end(), m_filter);
    m_filterIndex = found == cases.end() ? 0 : static_cast<int>(found - cases.begin());
    emit modeChanged();
}

// Switches for single fields exist only while the exact text shows. When it is hidden, the focus
// goes to the switch that hid them.
void ClipboardViewModel::repairFocus()
{
    if (!m_showsExactText && m_focusedStop && m_focusedStop->kind == ActionStop::Kind::field) {
        setFocusedStop(ActionStop::exactText());
    }
}

void ClipboardViewModel::activatePrimary()
{
    if (m_isConfirmingDeleteAll) {
        // Index 1 is the deleting button; any other value only closes the question.
        if (m_confirmIndex == 1) {
            confirmDeleteAll();
        } else {
            setConfirmingDeleteAll(false);
        }
        return;
    }
    if (m_isFilterMenuPresented) {
        const auto cases = allCases<HistoryFilter>();
        // Both ends are limited before the lookup: a negative index becomes 0 and one too large
        // becomes the last entry.
        const auto index = std::min<std::size_t>(static_cast<std::size_t>(std::max(m_filterIndex, 0)), cases.size() - 1);
        setFilterMenuPresented(false);
        setFilter(cases[index]);
        return;
    }
    if (m_focusedStop) {
        activateStop(*m_focusedStop);
        return;
    }
    perform(HistoryAction::paste);
}

// Closes one thing per call, and false tells the caller that nothing was open.
bool ClipboardViewModel::escape()
{
    if (m_isConfirmingDeleteAll) {
        setConfirmingDeleteAll(false);
        return true;
    }
    if (m_isFilterMenuPresented) {
        setFilterMenuPresented(false);
        return true;
    }
    if (m_focusedStop) {
        setFocusedStop(std::nullopt);
        return true;
    }
    return false;
}

// The order of this list is the order in which the arrow keys walk through the stops. It is built
// anew at each call, so a stop held elsewhere may no longer be in it.
QList<ActionStop> ClipboardViewModel::focusStops() const
{
    QList<ActionStop> stops;
    const auto summary = selectedSummary();
    if (!summary) {
        return stops;
    }
    // The exact-text switch, and while the exact text shows the switch of each field it may keep.
    if (summary->hasContext && composedContextText()) {
        stops.push_back(ActionStop::exactText());
        if (m_showsExactText) {
            for (const auto& row : fieldRows()) {
                stops.push_back(ActionStop::forField(row.first));
            }
        }
    }
    for (const HistoryAction action : detailActions()) {
        stops.push_back(ActionStop::forAction(action));
    }
    return stops;
}

void ClipboardViewModel::activateStop(const ActionStop& stop)
{
    switch (stop.kind) {
    case ActionStop::Kind::action:
        if (stop.action) {
            perform(*stop.action);
        }
        return;
    case ActionStop::Kind::field:
        if (const auto current = currentDetail(); current && stop.field) {
            // Asks for the opposite of the present state, so the same key switches a field off and
            // on again.
            toggleField(*stop.field, !current->includedFields.contains(*stop.field));
        }
        return;
    case ActionStop::Kind::exactText:
        if (const auto summary = selectedSummary(); summary && summary->hasContext && composedContextText()) {
            setShowsExactText(!m_showsExactText);
            repairFocus();
        }
        return;
    }
}

QString ClipboardViewModel::stopLabel(const ActionStop& stop) const
{
    switch (stop.kind) {
    case ActionStop::Kind::field: {
        const auto current = currentDetail();
        const bool included = current && stop.field && current->includedFields.contains(*stop.field);
        return label(stop.field.value_or(SourceField {})) + (included ? QStringLiteral(" — included")
                                                                      : QStringLiteral(" — left out"));
    }
    case ActionStop::Kind::exactText:
        return m_showsExactText ? QStringLiteral("Show the preview") : QStringLiteral("Show the exact text");
    case ActionStop::Kind::action:
        break;
    }
    // An action's name can depend on whether the item is pinned and on the application it would be
    // pasted into.
    const auto summary = selectedSummary();
    return title(stop.action.value_or(HistoryAction::paste), summary && summary->isPinned, m_targetAppName,
        m_canAutoPaste);
}

// Collects what decides which actions are offered. Loaded detail is preferred; until it arrives,
// the listed summary stands in.
HistoryActionInput ClipboardViewModel::actionInput() const
{
    HistoryActionInput input;
    input.pastes = m_canAutoPaste;
    input.historyIsEmpty = m_results.isEmpty();
    if (const auto summary = selectedSummary()) {
        const auto current = currentDetail();
        input.hasSelection = true;
        input.isPinned = current ? current->clip.isPinned : summary->isPinned;
        // Before the detail is read, every kind except a picture is taken to have text; the loaded
        // clip then settles it.
        input.hasPlainText = current ? plainText().has_value() : summary->kind != ClipKind::image;
        if (const auto link = linkText(*summary, current ? std::optional<Clip>(current->clip) : std::nullopt)) {
            if (const auto trimmed = trimmedOrNil(*link)) {
                // Strict parsing refuses malformed addresses, so ordinary text does not easily
                // pass for a link.
                const QUrl url(*trimmed, QUrl::StrictMode);
                if (url.isValid()) {
                    input.link = url;
                }
            }
        }
        input.isFile = summary->kind == ClipKind::file;
    }
    return input;
}

QList<HistoryAction> ClipboardViewModel::availableActions() const { return HistoryActions::available(actionInput()); }

// Deleting everything concerns the history and not the selected item, so it gets no place among
// the item's actions.
QList<HistoryAction> ClipboardViewModel::detailActions() const
{
    QList<HistoryAction> actions = availableActions();
    actions.removeAll(HistoryAction::deleteAll);
    return actions;
}

bool ClipboardViewModel::canDeleteAll() const { return availableActions().contains(HistoryAction::deleteAll); }

// MARK: - Actions

void ClipboardViewModel::perform(HistoryAction action)
{
    // An action closes whatever was open, however it was called. The deleteAll branch below opens
    // the question afresh.
    setFocusedStop(std::nullopt);
    setFilterMenuPresented(false);
    if (m_isConfirmingDeleteAll) {
        setConfirmingDeleteAll(false);
    }
    if (action == HistoryAction::deleteAll) {
        // The results, not the rows shown: an item hidden by a pending delete is still history.
        if (!m_results.isEmpty()) {
            setConfirmingDeleteAll(true);
        }
        return;
    }
    // deleteAll is handled above this test because it needs no selected item.
    if (!m_selectedID) {
        return;
    }
    const std::int64_t id = *m_selectedID;
    switch (action) {
    case HistoryAction::paste:
    case HistoryAction::pasteTextOnly:
    case HistoryAction::copy:
    case HistoryAction::openLink:
    case HistoryAction::showInFinder:
        if (const auto current = currentDetail()) {
            deliver(action, *current);
        } else {
            // Carried out when the item's detail arrives (the latest such request only).
            m_pendingAction = std::pair { id, action };
        }
        return;
    case HistoryAction::togglePin: {
        const auto current = currentDetail();
        const auto summary = selectedSummary();
        // The loaded detail is asked first and the list's summary second; what is stored is the
        // opposite of that state.
        const bool pinned = current ? current->clip.isPinned : summary ? summary->isPinned : false;
        try {
            m_env.repository().setPinned(id, !pinned);
        } catch (const Error& error) {
            m_log.error(QStringLiteral("pin failed: %1").arg(error.message()));
        }
        // Pinning can change the order, so the list is read again while the item stays selected.
        // The same reload also refreshes the detail with the new pin state.
        reload(false, SelectionReset::keep);
        return;
    }
    case HistoryAction::delete_:
        deleteWithUndo(id);
        return;
    // Already dealt with above; present so that the switch names each action.
    case HistoryAction::deleteAll:
        return;
    }
}

void ClipboardViewModel::deliver(HistoryAction action, const ClipDetail& detail)
{
    switch (action) {
    case HistoryAction::paste:
        sendClip(detail, false, false);
        return;
    case HistoryAction::pasteTextOnly:
        sendClip(detail, true, false);
        return;
    case HistoryAction::copy:
        sendClip(detail, false, true);
        return;
    case HistoryAction::openLink: {
        // The page an item came from wins over its text.
        const std::optional<QString> link = detail.clip.sourceURL ? detail.clip.sourceURL : detail.clip.textContent;
        if (!link) {
            return;
        }
        const QUrl url(link->trimmed(), QUrl::StrictMode);
        // Only web and mail links leave the program: a file, a script or an unknown scheme in a
        // copied text is never opened for the user.
        if (!url.isValid() || !isOpenableLink(url)) {
            return;
        }
        m_env.platform().workspace.openURL(url);
        if (onClose) {
            onClose();
        }
        return;
    }
    case HistoryAction::showInFinder: {
        // Entries that are not local files are left out, since the file manager is given plain
        // paths.
        std::vector<QString> paths;
        if (const auto payload = detail.clip.structured(); payload && payload->fileURLs) {
            for (const QString& text : *payload->fileURLs) {
                const QUrl url(text);
                if (url.isValid() && url.isLocalFile()) {
                    paths.push_back(url.toLocalFile());
                }
            }
        }
        // The file manager is asked over the session bus; no shell ever sees the names.
        m_env.platform().workspace.activateFileViewerSelecting(paths);
        if (onClose) {
            onClose();
        }
        return;
    }
    // perform() carries these out itself and does not pass them on.
    case HistoryAction::togglePin:
    case HistoryAction::delete_:
    case HistoryAction::deleteAll:
        return;
    }
}

// Chooses the way out: text only, a picture with its text, text composed from the context, or the
// clip as stored. The callbacks may be unset, so each is tested before use.
void ClipboardViewModel::sendClip(const ClipDetail& detail, bool textOnly, bool copy)
{
    const Delivery delivery = copy ? Delivery::copy : Delivery::paste;
    if (textOnly) {
        if (const auto text = plainText()) {
            if (onPasteText) {
                onPasteText(*text, detail.clip, delivery);
            }
        } else {
            m_env.toast().show(
                QStringLiteral("This item has no text"), ToastOverlay::Style::info, m_env.pointerScreenLocation());
        }
        return;
    }
    const auto composed = composedContextText();
    // These kinds go through onPaste even when a text was composed, because onPasteText would lose
    // the picture. The composed text then replaces the stored one beside it.
    if (detail.clip.kind == ClipKind::image || detail.clip.kind == ClipKind::mixed) {
        if (onPaste) {
            onPaste(detail.clip, detail.assets,
                composed ? PasteboardWriter::ImageText::replaced(*composed) : PasteboardWriter::ImageText::stored(),
                delivery);
        }
        return;
    }
    // A clip without a picture goes out as its composed text alone, with the fields the user left
    // switched on.
    if (detail.context && composed) {
        if (onPasteText) {
            onPasteText(*composed, detail.clip, delivery);
        }
        return;
    }
    if (onPaste) {
        onPaste(detail.clip, detail.assets, PasteboardWriter::ImageText::stored(), delivery);
    }
}

// MARK: - Detail

std::optional<QString> ClipDetail::itemText(const Clip& clip)
{
    // What the user had selected comes before the full copied text.
    return clip.selectedText ? clip.selectedText : clip.textContent;
}

// Runs on a background thread and touches only the repository. It gives nothing when the clip is
// gone or cannot be read.
std::optional<ClipDetail> ClipboardViewModel::readDetail(const ClipRepository& repository, std::int64_t id)
{
    std::optional<Clip> clip;
    try {
        clip = repository.clip(id);
    } catch (const Error&) {
        // Read as no clip: the pane falls back to the listed summary.
    }
    if (!clip) {
        return std::nullopt;
    }
    ClipDetail detail;
    detail.clip = *clip;
    try {
        const auto stored = repository.assets(id);
        detail.assets = QList<ClipAsset>(stored.begin(), stored.end());
    } catch (const Error&) {
        // Assets that cannot be read do not cost the pane its text.
        detail.assets.clear();
    }
    if (const auto text = ClipDetail::itemText(detail.clip)) {
        // Counted on the whole text, before the cut for display below.
        if (detail.clip.kind == ClipKind::text || detail.clip.kind == ClipKind::mixed) {
            detail.textStats = TextStats(*text);
        }
        // Cut between user-perceived characters, never inside one.
        const qsizetype kept = graphemePrefixLength(*text, ClipDetail::displayLimit);
        detail.displayText = text->left(kept);
        detail.isTextTruncated = kept < text->size();
    }
    if (const auto payload = detail.clip.structured()) {
        detail.context = payload->context;
    }
    return detail;
}

// m_detail may still belong to the item selected before, until the new one has been read. Asking
// through here keeps an action or a label from using the wrong item's data.
std::optional<ClipDetail> ClipboardViewModel::currentDetail() const
{
    if (m_detail && m_selectedID && m_detail->clip.id == *m_selectedID) {
        return m_detail;
    }
    return std::nullopt;
}

void ClipboardViewModel::loadDetail()
{
    if (!m_selectedID) {
        if (m_detail) {
            m_detail.reset();
            emit detailChanged();
        }
        return;
    }
    // One read runs at a time. Moving over ten rows during a read leads to one more, for the row
    // selected at its end, and not to ten.
    if (m_detailLoading) {
        m_detailWanted = true;
        return;
    }
    m_detailLoading = true;
    const std::int64_t id = *m_selectedID;
    const ClipRepository* repository = &m_env.repository();
    Scheduler& scheduler = m_env.platform().scheduler;
    std::weak_ptr<ClipboardViewModel*> weak = m_self;
    scheduler.postBackground([weak, id, repository, &scheduler] {
        std::optional<ClipDetail> loaded = readDetail(*repository, id);
        scheduler.main().post([weak, id, loaded = std::move(loaded)]() mutable {
            const auto self = weak.lock();
            if (self && *self) {
                (*self)->finishDetailLoad(id, std::move(loaded));
            }
        });
    });
}

void ClipboardViewModel::finishDetailLoad(std::int64_t id, std::optional<ClipDetail> loaded)
{
    // Cleared before loadDetail() is called below, which would otherwise only note the wish again
    // and read nothing.
    m_detailLoading = false;
    if (std::exchange(m_detailWanted, false)) {
        // The selection or the history changed during the read: read again, now.
        loadDetail();
    }
    // Still worth applying after a new read was started: if only the history changed, this is the
    // right item. applyDetail() drops it when the selection has moved.
    applyDetail(id, std::move(loaded));
}

void ClipboardViewModel::applyDetail(std::int64_t id, std::optional<ClipDetail> loaded)
{
    if (!m_selectedID || *m_selectedID != id) {
        return; // the user has moved on
    }
    // The clip could not be read, so no detail is shown; a waiting action is not run.
    if (!loaded) {
        m_detail.reset();
        emit detailChanged();
        return;
    }
    // A reload of the same item keeps the fields the user switched off.
    loaded->includedFields = m_detail && m_detail->clip.id == id ? m_detail->includedFields : allSourceFields();
    m_detail = std::move(loaded);
    emit detailChanged();
    // Comes after m_detail is set, so that perform() finds the detail and does not queue the
    // action again. The request is cleared first, so it runs once.
    if (m_pendingAction && m_pendingAction->first == id) {
        const HistoryAction action = m_pendingAction->second;
        m_pendingAction.reset();
        perform(action);
    }
}

// The choice lives in the loaded detail and is read when the context text is composed, so it
// changes what a paste sends as well as what the pane shows. Nothing is stored with the clip.
void ClipboardViewModel::toggleField(SourceField field, bool included)
{
    if (!m_detail) {
        return;
    }
    if (included) {
        m_detail->includedFields.insert(field);
    } else {
        m_detail->includedFields.erase(field);
    }
    emit detailChanged();
}

QList<SourceField> ClipboardViewModel::includableFields(const SourceContext& context) const
{
    QList<SourceField> fields = m_env.formatter().availableFields(context);
    // The selection is left out of the list, so it gets no switch.
    fields.removeAll(SourceField::selection);
    return fields;
}

QList<std::pair<SourceField, QString>> ClipboardViewModel::fieldRows() const
{
    QList<std::pair<SourceField, QString>> rows;
    const auto current = currentDetail();
    if (!current || !current->context) {
        return rows;
    }
    for (const SourceField field : includableFields(*current->context)) {
        // A field without a value gets no row, and so no stop for the keyboard either.
        if (const auto value = m_env.formatter().value(field, *current->context)) {
            rows.push_back({ field, *value });
        }
    }
    return rows;
}

std::optional<QString> ClipboardViewModel::composedContextText() const
{
    const auto current = currentDetail();
    if (!current || !current->context) {
        return std::nullopt;
    }
    return m_env.formatter().format(*current->context, current->includedFields);
}

// Tries the captured context first, then the selected text, then what the clip's kind offers. An
// empty result means the item has no text, which disables or refuses the text-only paste.
std::optional<QString> ClipboardViewModel::plainText() const
{
    const auto current = currentDetail();
    if (!current) {
        return std::nullopt;
    }
    if (current->context) {
        if (auto text = ContextFormatter::plainText(*current->context, false)) {
            return text;
        }
    }
    const Clip& clip = current->clip;
    if (clip.selectedText) {
        if (auto trimmed = trimmedOrNil(*clip.selectedText)) {
            return trimmed;
        }
    }
    // Blank text counts as none, but other text is returned untrimmed, unlike the selected text
    // above.
    const auto notBlank = [](const std::optional<QString>& text) -> std::optional<QString> {
        return text && trimmedOrNil(*text) ? text : std::nullopt;
    };
    switch (clip.kind) {
    case ClipKind::image:
        return std::nullopt;
    // An address is normally in the text; the source address stands in when that is missing or
    // blank.
    case ClipKind::url:
        if (auto text = notBlank(clip.textContent)) {
            return text;
        }
        return notBlank(clip.sourceURL);
    case ClipKind::file: {
        QStringList paths;
        if (const auto payload = clip.structured(); payload && payload->fileURLs) {
            for (const QString& text : *payload->fileURLs) {
                const QUrl url(text);
                if (url.isValid() && !url.isEmpty()) {
                    paths << (url.isLocalFile() ? url.toLocalFile() : url.path());
                }
            }
        }
        if (!paths.isEmpty()) {
            return paths.join(u'\n');
        }
        return notBlank(clip.textContent);
    }
    case ClipKind::text:
    case ClipKind::mixed:
        return notBlank(clip.textContent);
    }
    return std::nullopt;
}

// Gathers each value from the most detailed source that has it: the context, then the loaded clip,
// then the listed summary. The rows can therefore be shown before the detail arrives and fill up
// afterwards.
QList<HistoryInfoRow> ClipboardViewModel::infoRows() const
{
    const auto item = selectedSummary();
    if (!item) {
        return {};
    }
    const auto current = currentDetail();
    const std::optional<Clip> clip = current ? std::optional<Clip>(current->clip) : std::nullopt;
    const std::optional<SourceContext> context = current ? current->context : std::nullopt;
    HistoryInfoInput input;
    input.kind = item->kind;
    input.hasContext = item->hasContext;
    input.contentType = context ? context->contentType : std::nullopt;
    input.appName = context ? context->appName : std::nullopt;
    if (!input.appName && m_icons) {
        // The application's own name from its desktop entry; no stand-in for one not installed.
        if (const QString name = m_icons->displayName(item->sourceBundle, QString()); !name.isEmpty()) {
            input.appName = name;
        }
    }
    // Without a context, the source title is taken as the application's name; with one, it may
    // serve as the document's name below.
    if (!input.appName && !item->hasContext) {
        input.appName = item->sourceTitle;
    }
    input.document = context && context->documentTitle ? context->documentTitle
        : context && context->windowTitle               ? context->windowTitle
                                                        : std::nullopt;
    // Skipped when it equals the application's name, which would otherwise appear twice.
    if (!input.document && item->hasContext && item->sourceTitle && item->sourceTitle != input.appName) {
        input.document = item->sourceTitle;
    }
    if (context && context->url) {
        input.url = context->url->toString();
    } else {
        input.url = clip && clip->sourceURL ? clip->sourceURL : item->sourceURL;
    }
    input.element = context && context->elementSelector ? context->elementSelector
        : clip                                           ? clip->selector
                                                         : std::nullopt;
    input.stats = current ? current->textStats : std::nullopt;
    input.copyCount = clip ? clip->copyCount : item->copyCount;
    input.firstCopied = clip ? clip->createdAt : item->createdAt;
    input.lastCopied = clip ? clip->lastCopiedAt : item->lastCopiedAt;
    return HistoryInfo::rows(input, m_now(), m_calendar, QLocale());
}

std::optional<ClipAsset> ClipboardViewModel::originalAsset() const
{
    if (const auto current = currentDetail()) {
        for (const ClipAsset& asset : current->assets) {
            if (asset.role == ClipAsset::Role::original) {
                return asset;
            }
        }
    }
    return std::nullopt;
}

// For a copied address the item itself is the link, with the text and at last the preview as
// fallbacks. For other kinds only the source address counts, so their text is never taken for a
// link here.
std::optional<QString> ClipboardViewModel::linkText(const ClipSummary& item, const std::optional<Clip>& clip)
{
    const std::optional<QString> clipURL = clip ? clip->sourceURL : std::nullopt;
    if (item.kind == ClipKind::url) {
        if (clipURL) {
            return clipURL;
        }
        if (clip && clip->textContent) {
            return clip->textContent;
        }
        if (item.sourceURL) {
            return item.sourceURL;
        }
        return item.preview;
    }
    return clipURL ? clipURL : item.sourceURL;
}

void ClipboardViewModel::confirmDeleteAll()
{
    setConfirmingDeleteAll(false);
    // Finishes a waiting delete first. A pinned item the user had deleted would otherwise be kept
    // by the clearing, and its undo would still be on offer.
    commitPendingDelete();
    // Read before the clearing, as the list may change with it.
    const bool anyPinned = std::any_of(
        m_results.cbegin(), m_results.cend(), [](const ClipSummary& summary) { return summary.isPinned; });
    m_env.clearHistory(ClipRepository::PinnedClips::excluded);
    m_env.toast().show(anyPinned ? QStringLiteral("History deleted — pinned items kept") : QStringLiteral("History deleted"),
        ToastOverlay::Style::info, m_env.pointerScreenLocation());
}

QString ClipboardViewModel::deleteAllMessage() const
{
    std::int64_t count = 0;
    try {
        // Counted in the database because m_results holds only what matches the query and filter,
        // up to the limit.
        count = m_env.repository().writer()->read([](DatabaseConnection& db) {
            return db.fetchOneInteger(QStringLiteral("SELECT COUNT(*) FROM clips WHERE is_pinned = 0")).value_or(0);
        });
    } catch (const Error& error) {
        m_log.error(QStringLiteral("history count failed: %1").arg(error.message()));
    }
    const bool anyPinned = std::any_of(
        m_results.cbegin(), m_results.cend(), [](const ClipSummary& summary) { return summary.isPinned; });
    // A count of 1 reads "Removes 1 item", 12 reads "Removes 12 items".
    QString text = DesktopWords::text(QStringLiteral("Removes %1 %2, their pictures and search entries from this Mac."))
                       .arg(count)
                       .arg(count == 1 ? QStringLiteral("item") : QStringLiteral("items"));
    if (anyPinned) {
        text += QStringLiteral(" Pinned items stay.");
    }
    return text + QStringLiteral(" This can't be undone.");
}

// MARK: - Delete with undo

std::optional<std::int64_t> ClipboardViewModel::neighbourID(std::int64_t id) const
{
    // In the list 7, 8, 9 the neighbour of 8 is 9, and that of 9 is 8. An item alone in the list
    // has none.
    const qsizetype at = m_orderedIDs.indexOf(id);
    if (at < 0) {
        return std::nullopt;
    }
    if (at + 1 < m_orderedIDs.size()) {
        return m_orderedIDs[at + 1];
    }
    if (at > 0) {
        return m_orderedIDs[at - 1];
    }
    return std::nullopt;
}

void ClipboardViewModel::deleteWithUndo(std::int64_t id)
{
    // Only one item waits for undo: an earlier one goes now.
    commitPendingDelete();
    // The title and the neighbour are looked up while the item is still listed; rebuildSections()
    // below takes it out of both places.
    const auto listed = m_summaries.constFind(id);
    const QString itemTitle = listed != m_summaries.cend() ? ClipTitle::title(*listed) : QStringLiteral("item");
    const auto neighbour = neighbourID(id);
    m_hiddenIDs.insert(id);
    m_pendingDelete = PendingDelete { id, itemTitle };
    rebuildSections();
    emit resultsChanged();
    emit pendingDeleteChanged();
    // Selected after the rebuild, so the views already have the list without the deleted item.
    setSelectedID(neighbour);

    m_undoTask.cancel();
    std::weak_ptr<ClipboardViewModel*> weak = m_self;
    // Commits when the undo time runs out. The task does nothing if the model is gone by then.
    m_undoTask = m_env.platform().scheduler.main().postAfter(undoWindow, [weak] {
        const auto self = weak.lock();
        if (self && *self) {
            (*self)->commitPendingDelete();
        }
    });
}

// Nothing has left the storage yet, so showing the id again is all it takes to restore the item.
void ClipboardViewModel::undoDelete()
{
    if (!m_pendingDelete) {
        return;
    }
    m_undoTask.cancel();
    m_undoTask = TaskHandle();
    const std::int64_t id = m_pendingDelete->id;
    m_pendingDelete.reset();
    m_hiddenIDs.remove(id);
    rebuildSections();
    emit resultsChanged();
    emit pendingDeleteChanged();
    // Comes after the rebuild, since the item has to be listed again before its summary can be
    // found.
    setSelectedID(id);
}

// Does nothing when no delete is waiting, so callers need not check. Closing the window, another
// delete, deleting everything and the undo timer all come here.
void ClipboardViewModel::commitPendingDelete()
{
    m_undoTask.cancel();
    m_undoTask = TaskHandle();
    if (!m_pendingDelete) {
        return;
    }
    const std::int64_t id = m_pendingDelete->id;
    // Forgotten before the clip is removed, so a call made in between finds nothing left to
    // commit.
    m_pendingDelete.reset();
    emit pendingDeleteChanged();
    // Removes the row and the files no other clip uses; a failure is told by its own toast. The
    // item stays hidden until the next showing either way.
    m_env.deleteClip(id);
}

} // namespace plim
