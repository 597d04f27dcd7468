#include "app/history/ClipboardViewModel.h"

#include "app/control/AppEnvironment.h"
#include "app/foundation/AppSettings.h"
#include "app/foundation/DesktopWords.h"
#include "model/Error.h"
#include "model/HistoryActions.h"
#include "platform/Clock.h"
#include "platform/Permissions.h"
#include "storage/DatabaseConnection.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>

namespace plim {

ClipboardViewModel::ClipboardViewModel(AppEnvironment& env, QObject* parent)
    : QObject(parent)
    , m_env(env)
    , m_log(env.platform().log, QStringLiteral("history"))
    , m_now([&clock = env.platform().clock] { return clock.now(); })
    , m_calendar(Calendar::forLocale(QLocale(), QTimeZone::systemTimeZone()))
    , m_self(std::make_shared<ClipboardViewModel*>(this))
{
    // A burst of stored clips reloads once, and the selection survives when its item is still listed.
    connect(&m_env, &AppEnvironment::historyDidChange, this, [this] { reload(true, SelectionReset::keep); });
}

ClipboardViewModel::~ClipboardViewModel()
{
    *m_self = nullptr;
    m_searchTask.cancel();
}

ClipboardViewModel::SearchOutcome ClipboardViewModel::runSearch(
    const SearchService& service, const QString& query, HistoryFilter filter)
{
    const auto limit = static_cast<int>(fetchLimit(filter, listLimit));
    SearchService::Query request;
    request.text = query;
    request.kind = queryKind(filter);
    // One row beyond the limit tells a history of exactly `limit` matches from a longer one.
    request.limit = limit + 1;
    request.ordering = SearchService::Query::Ordering::relevance;

    SearchOutcome outcome;
    std::vector<ClipSummary> raw;
    try {
        raw = service.search(request);
    } catch (const Error& error) {
        outcome.failure = error.message();
        return outcome;
    }
    QList<ClipSummary> narrowed;
    narrowed.reserve(static_cast<qsizetype>(std::min<std::size_t>(raw.size(), listLimit + 1)));
    for (auto& summary : raw) {
        if (filter == HistoryFilter::all || matches(filter, summary)) {
            narrowed.push_back(std::move(summary));
        }
    }
    outcome.isTruncated = static_cast<qsizetype>(raw.size()) > limit || narrowed.size() > listLimit;
    if (narrowed.size() > listLimit) {
        narrowed.resize(listLimit);
    }
    outcome.items = std::move(narrowed);
    return outcome;
}

// MARK: - State

void ClipboardViewModel::setQuery(const QString& query)
{
    if (query == m_query) {
        return;
    }
    m_query = query;
    emit queryChanged();
    setFocusedStop(std::nullopt);
    reload(true, SelectionReset::top);
}

void ClipboardViewModel::setFilter(HistoryFilter filter)
{
    if (filter == m_filter) {
        return;
    }
    m_filter = filter;
    emit filterChanged();
    reload(false, SelectionReset::top);
}

void ClipboardViewModel::setSelectedID(std::optional<std::int64_t> id)
{
    if (id == m_selectedID) {
        return;
    }
    m_selectedID = id;
    setShowsExactText(false);
    setFocusedStop(std::nullopt);
    emit selectionChanged();
}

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
    repairFocus();
}

void ClipboardViewModel::setFilterMenuPresented(bool presented)
{
    if (presented != m_isFilterMenuPresented) {
        m_isFilterMenuPresented = presented;
        emit modeChanged();
    }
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
    m_pendingReset = std::max(m_pendingReset, reset);
    m_searchTask.cancel();
    const std::uint64_t generation = ++m_generation;
    const QString query = m_query;
    const HistoryFilter filter = m_filter;
    const SearchService* service = &m_env.search();
    Scheduler& scheduler = m_env.platform().scheduler;
    setSearching(true);

    std::weak_ptr<ClipboardViewModel*> weak = m_self;
    auto start = [weak, generation, query, filter, service, &scheduler] {
        scheduler.postBackground([weak, generation, query, filter, service, &scheduler] {
            // A superseded search still runs to its end; only its outcome is dropped.
            SearchOutcome outcome = runSearch(*service, query, filter);
            scheduler.main().post([weak, generation, outcome = std::move(outcome)] {
                const auto self = weak.lock();
                if (!self || !*self || (*self)->m_generation != generation) {
                    return;
                }
                (*self)->applyOutcome(outcome);
            });
        });
    };
    m_searchTask = scheduler.main().postAfter(wait ? searchDelay : 0, std::move(start));
}

void ClipboardViewModel::applyOutcome(const SearchOutcome& outcome)
{
    setSearching(false);
    if (outcome.failure) {
        m_log.error(QStringLiteral("history search failed: %1").arg(*outcome.failure));
    }
    m_searchFailed = outcome.failure.has_value();
    m_results = outcome.items;
    m_isTruncated = outcome.isTruncated;
    rebuildSections();

    const bool trusted = m_env.platform().permissions.isProcessTrusted(Permissions::TrustPrompt::none);
    if (trusted != m_accessibilityTrusted) {
        m_accessibilityTrusted = trusted;
        m_canAutoPaste = m_env.settings().autoPaste() && trusted && m_targetAppName.has_value();
        emit targetChanged();
    }

    const SelectionReset rule = std::exchange(m_pendingReset, SelectionReset::keep);
    std::optional<std::int64_t> target;
    switch (rule) {
    case SelectionReset::keep:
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
    emit resultsChanged();
    setSelectedID(target);
}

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
    m_canAutoPaste = target.has_value() && m_env.settings().autoPaste() && m_accessibilityTrusted;
    emit targetChanged();

    setFocusedStop(std::nullopt);
    setFilterMenuPresented(false);
    setConfirmingDeleteAll(false);
    setShowsExactText(false);

    m_pendingReset = SelectionReset::newest;
    m_hiddenIDs.clear();

    if (!m_query.isEmpty()) {
        setQuery(QString());
    }
    if (m_filter != HistoryFilter::all) {
        setFilter(HistoryFilter::all);
    }
    m_focusToken = QUuid::createUuid();
    emit modeChanged();
    reload(false, SelectionReset::keep);
}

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
    const qsizetype current = m_selectedID ? m_orderedIDs.indexOf(*m_selectedID) : -1;
    const qsizetype next = std::clamp<qsizetype>(current + step, 0, m_orderedIDs.size() - 1);
    setSelectedID(m_orderedIDs.at(next));
}

void ClipboardViewModel::moveFocus(int step)
{
    if (m_isConfirmingDeleteAll) {
        m_confirmIndex = m_confirmIndex == 0 ? 1 : 0;
        emit modeChanged();
        return;
    }
    if (m_isFilterMenuPresented) {
        const int count = static_cast<int>(allCases<HistoryFilter>().size());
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
    if (base < 0) {
        base = std::max<qsizetype>(stops.indexOf(ActionStop::forAction(HistoryAction::paste)), 0);
    }
    setFocusedStop(stops.at(((base + step) % count + count) % count));
}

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

void ClipboardViewModel::repairFocus()
{
    if (!m_showsExactText && m_focusedStop && m_focusedStop->kind == ActionStop::Kind::field) {
        setFocusedStop(ActionStop::exactText());
    }
}

void ClipboardViewModel::activatePrimary()
{
    if (m_isConfirmingDeleteAll) {
        if (m_confirmIndex == 1) {
            confirmDeleteAll();
        } else {
            setConfirmingDeleteAll(false);
        }
        return;
    }
    if (m_isFilterMenuPresented) {
        const auto cases = allCases<HistoryFilter>();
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

QList<ActionStop> ClipboardViewModel::focusStops() const
{
    QList<ActionStop> stops;
    if (!selectedSummary()) {
        return stops;
    }
    // The exact-text switch and the field switches come with the detail pane; until it is there
    // the stops are the send row's buttons.
    for (const HistoryAction action : detailActions()) {
        stops.push_back(ActionStop::forAction(action));
    }
    return stops;
}

void ClipboardViewModel::activateStop(const ActionStop& stop)
{
    if (stop.kind == ActionStop::Kind::action && stop.action) {
        perform(*stop.action);
    }
}

QString ClipboardViewModel::stopLabel(const ActionStop& stop) const
{
    switch (stop.kind) {
    case ActionStop::Kind::field:
        return label(stop.field.value_or(SourceField {})) + QStringLiteral(" — left out");
    case ActionStop::Kind::exactText:
        return m_showsExactText ? QStringLiteral("Show the preview") : QStringLiteral("Show the exact text");
    case ActionStop::Kind::action:
        break;
    }
    const auto summary = selectedSummary();
    return title(stop.action.value_or(HistoryAction::paste), summary && summary->isPinned, m_targetAppName,
        m_canAutoPaste);
}

HistoryActionInput ClipboardViewModel::actionInput() const
{
    HistoryActionInput input;
    input.pastes = m_canAutoPaste;
    input.historyIsEmpty = m_orderedIDs.isEmpty();
    if (const auto summary = selectedSummary()) {
        input.hasSelection = true;
        input.isPinned = summary->isPinned;
        input.hasPlainText = summary->kind == ClipKind::text || summary->kind == ClipKind::url
            || summary->kind == ClipKind::mixed || summary->hasContext;
        if (summary->kind == ClipKind::url) {
            input.link = QUrl(summary->preview);
        }
        input.isFile = summary->kind == ClipKind::file;
    }
    return input;
}

QList<HistoryAction> ClipboardViewModel::availableActions() const { return HistoryActions::available(actionInput()); }

QList<HistoryAction> ClipboardViewModel::detailActions() const
{
    QList<HistoryAction> actions = availableActions();
    actions.removeAll(HistoryAction::deleteAll);
    return actions;
}

bool ClipboardViewModel::canDeleteAll() const { return availableActions().contains(HistoryAction::deleteAll); }

// MARK: - Actions

std::optional<Clip> ClipboardViewModel::loadClip(std::int64_t id, QList<ClipAsset>& assets) const
{
    try {
        auto clip = m_env.repository().clip(id);
        if (clip) {
            const auto stored = m_env.repository().assets(id);
            assets = QList<ClipAsset>(stored.begin(), stored.end());
        }
        return clip;
    } catch (const Error& error) {
        m_log.error(QStringLiteral("history item unreadable: %1").arg(error.message()));
        return std::nullopt;
    }
}

void ClipboardViewModel::perform(HistoryAction action)
{
    setFocusedStop(std::nullopt);
    setFilterMenuPresented(false);
    if (m_isConfirmingDeleteAll) {
        setConfirmingDeleteAll(false);
    }
    if (action == HistoryAction::deleteAll) {
        if (!m_orderedIDs.isEmpty()) {
            setConfirmingDeleteAll(true);
        }
        return;
    }
    const auto summary = selectedSummary();
    if (!summary) {
        return;
    }
    switch (action) {
    case HistoryAction::paste:
    case HistoryAction::copy: {
        QList<ClipAsset> assets;
        const auto clip = loadClip(summary->id, assets);
        if (clip && onPaste) {
            const auto imageText = clip->kind == ClipKind::mixed ? PasteboardWriter::ImageText::stored()
                                                                 : PasteboardWriter::ImageText::none();
            onPaste(*clip, assets, imageText, action == HistoryAction::copy ? Delivery::copy : Delivery::paste);
        }
        return;
    }
    case HistoryAction::pasteTextOnly: {
        QList<ClipAsset> assets;
        const auto clip = loadClip(summary->id, assets);
        if (clip && onPasteText) {
            onPasteText(clip->textContent.value_or(clip->selectedText.value_or(QString())), *clip, Delivery::paste);
        }
        return;
    }
    case HistoryAction::togglePin:
        try {
            m_env.repository().setPinned(summary->id, !summary->isPinned);
        } catch (const Error& error) {
            m_log.error(QStringLiteral("pin failed: %1").arg(error.message()));
        }
        reload(false, SelectionReset::keep);
        return;
    case HistoryAction::delete_:
        m_env.deleteClip(summary->id);
        return;
    case HistoryAction::openLink:
    case HistoryAction::showInFinder:
    case HistoryAction::deleteAll:
        return;
    }
}

void ClipboardViewModel::confirmDeleteAll()
{
    setConfirmingDeleteAll(false);
    commitPendingDelete();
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
        count = m_env.repository().writer()->read([](DatabaseConnection& db) {
            return db.fetchOneInteger(QStringLiteral("SELECT COUNT(*) FROM clips WHERE is_pinned = 0")).value_or(0);
        });
    } catch (const Error& error) {
        m_log.error(QStringLiteral("history count failed: %1").arg(error.message()));
    }
    const bool anyPinned = std::any_of(
        m_results.cbegin(), m_results.cend(), [](const ClipSummary& summary) { return summary.isPinned; });
    QString text = DesktopWords::text(QStringLiteral("Removes %1 %2, their pictures and search entries from this Mac."))
                       .arg(count)
                       .arg(count == 1 ? QStringLiteral("item") : QStringLiteral("items"));
    if (anyPinned) {
        text += QStringLiteral(" Pinned items stay.");
    }
    return text + QStringLiteral(" This can't be undone.");
}

} // namespace plim
