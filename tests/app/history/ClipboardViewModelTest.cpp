/*
 * Exercises the history window's view model without a window: searching, grouping into sections,
 * selection, keyboard focus, menus and deletion. A test stores clips, calls prepare() as a show of
 * the window would, and lets settle() or advance() bring the list in. Typing and history changes
 * lead to a new search that ends in resultsChanged, so several tests count that signal to prove
 * how often the list was read. The tests share the fixture's model, environment and simulated
 * time, and some of them move the time by hand to reach a given moment.
 */
#include "HistoryWindowFixture.h"

#include "app/foundation/AppIconProvider.h"
#include "app/foundation/DesktopApplicationDirectory.h"
#include "storage/DatabaseConnection.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace plim::test {
namespace {

class ClipboardViewModelTest : public ::testing::Test, public HistoryWindowFixture { };

TEST_F(ClipboardViewModelTest, TypingSearchesOnceTheKeysPauseFor80Milliseconds)
{
    add(QStringLiteral("apple pie"), now.addingSeconds(-60));
    add(QStringLiteral("banana bread"), now.addingSeconds(-30));
    model->prepare(std::nullopt);
    settle();
    ASSERT_EQ(model->orderedIDs().size(), 2);

    // Counts from here on; the search made by prepare() has already settled and is not included.
    int applied = 0;
    // What the views redrawn for the new list find selected: its first item already, never a
    // moment without a selection (the detail pane would hide and show again at every key).
    std::optional<ClipSummary> selectedWhenListed;
    // The selection is read inside the signal, at the moment a view would redraw. Reading it after
    // the wait would miss a selection that was filled in only later.
    QObject::connect(model.get(), &ClipboardViewModel::resultsChanged, [&] {
        ++applied;
        selectedWhenListed = model->selectedSummary();
    });
    // Each key restarts the pause. When the loop ends, 90 ms have passed since "a" but only 30 ms
    // since "app", so a timer started by the first key and left running would have searched by
    // now.
    for (const auto* text : { "a", "ap", "app" }) {
        model->setQuery(QString::fromLatin1(text));
        advance(0.03);
    }
    EXPECT_EQ(applied, 0) << "a search ran before the keys paused";
    EXPECT_TRUE(model->isSearching());
    // Brings the time since the last key to 90 ms, past the pause of 80: one search, for the final
    // text only.
    advance(0.06);
    ASSERT_EQ(applied, 1);
    EXPECT_FALSE(model->isSearching());
    ASSERT_EQ(model->results().size(), 1);
    EXPECT_EQ(model->results().front().preview, QStringLiteral("apple pie"));
    EXPECT_EQ(model->selectedID(), model->orderedIDs().front());
    ASSERT_TRUE(selectedWhenListed.has_value());
    EXPECT_EQ(selectedWhenListed->preview, QStringLiteral("apple pie"));

    // The same text again starts nothing.
    model->setQuery(QStringLiteral("app"));
    advance(1);
    EXPECT_EQ(applied, 1);
}

TEST_F(ClipboardViewModelTest, SectionsFollowTheCalendarAcrossMidnight)
{
    now = Date::fromMilliseconds(1'797'206'430'000); // Monday 14 December 2026, 00:00:30 UTC
    // 40 seconds back is 23:59:50 on the day before, while the next clip, 20 seconds back, is
    // 00:00:10 today. Sections made by age instead of by date would put the two together.
    const auto lastNight = add(QStringLiteral("last night"), now.addingSeconds(-40));
    const auto justNow = add(QStringLiteral("just now"), now.addingSeconds(-20));
    const auto lastWeek = add(QStringLiteral("last week"), now.addingSeconds(-6 * 86400));
    // Old enough for the last section, but pinning takes it out of the dated ones and puts it at
    // the head of the list.
    const auto pinned = add(QStringLiteral("pinned long ago"), now.addingSeconds(-40 * 86400));
    env->repository().setPinned(pinned, true);
    model->prepare(std::nullopt);
    settle();

    QStringList sections;
    for (const auto& group : model->sections()) {
        sections << group.id();
    }
    EXPECT_EQ(sections, (QStringList { "pinned", "today", "yesterday", "earlier" }));
    EXPECT_EQ(model->orderedIDs(), (QList<std::int64_t> { pinned, justNow, lastNight, lastWeek }));

    // An hour later, the same rows regroup when the history changes.
    now = now.addingSeconds(3600);
    emit env->historyDidChange();
    advance(0.1);
    // Index 1 is the section after the pinned one. At 01:00:30 it is still the same day, so the
    // clip stays in "today" and leads it.
    EXPECT_EQ(model->sections().at(1).items.front().id, justNow);
}

struct LimitCase {
    const char* name;
    HistoryFilter filter;
    int textClips;
    int linkClips;
    // How many rows the list must hold once the filter is applied, which may be fewer than the
    // clips stored.
    qsizetype listed;
    bool truncated;
    const char* countLabel;
};

class ClipboardViewModelLimitTest : public ::testing::TestWithParam<LimitCase>, public HistoryWindowFixture { };

// Fills the history, shows it unfiltered, then sets the filter, so the filtered list comes from a
// change made in an open window.
TEST_P(ClipboardViewModelLimitTest, ListsAtMost200AndAFullListCountsAsCut)
{
    const LimitCase& c = GetParam();
    addNotes(c.textClips);
    for (int i = 0; i < c.linkClips; ++i) {
        add(QStringLiteral("https://example.org/%1").arg(i), now.addingSeconds(-10 - i), ClipKind::url);
    }
    model->prepare(std::nullopt);
    settle();
    // Applied after the first list has been read. With 250 notes that list was already cut, so the
    // filtered one must come from a new search and not from picking among the 200 rows at hand.
    model->setFilter(c.filter);
    settle();
    EXPECT_EQ(model->orderedIDs().size(), c.listed);
    EXPECT_EQ(model->isTruncated(), c.truncated);
    EXPECT_EQ(model->countLabel(), QString::fromUtf8(c.countLabel));
    EXPECT_FALSE(model->searchFailed());
}

// A list of exactly 200 is reported as cut although nothing is missing, while 199 is not: reaching
// the limit is what counts. The label follows: "200+ items" when cut, the plain number otherwise,
// "1 item" in the singular, and no text at all for an empty list.
INSTANTIATE_TEST_SUITE_P(Filters, ClipboardViewModelLimitTest,
    ::testing::Values(LimitCase { "AllExactly200", HistoryFilter::all, 200, 0, 200, true, "200+ items" },
        LimitCase { "All199", HistoryFilter::all, 199, 0, 199, false, "199 items" },
        LimitCase { "All201", HistoryFilter::all, 201, 0, 200, true, "200+ items" },
        LimitCase { "TextNarrowedPast200", HistoryFilter::text, 250, 3, 200, true, "200+ items" },
        LimitCase { "LinksAmongText", HistoryFilter::links, 20, 3, 3, false, "3 items" },
        LimitCase { "OneImageNone", HistoryFilter::images, 5, 0, 0, false, "" },
        LimitCase { "OneLink", HistoryFilter::links, 5, 1, 1, false, "1 item" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClipboardViewModelTest, AFailedSearchIsLoggedAndShownAsAFailureNotAnEmptyHistory)
{
    add(QStringLiteral("kept safe"), now.addingSeconds(-5));
    // With its table renamed, a search for text fails in the database, while the clip itself stays
    // stored and can still be listed.
    env->repository().writer()->write([](DatabaseConnection& db) {
        db.execute(QStringLiteral("ALTER TABLE clip_fts RENAME TO clip_fts_gone"));
    });
    model->prepare(std::nullopt);
    model->setQuery(QStringLiteral("kept"));
    advance(0.1);
    EXPECT_TRUE(model->searchFailed());
    EXPECT_TRUE(model->orderedIDs().isEmpty());
    EXPECT_TRUE(logged(QStringLiteral("history search failed")));

    // An empty query lists the history without needing the renamed table, so the list comes back
    // and the failure flag has to be cleared with it.
    model->setQuery(QString());
    advance(0.1);
    EXPECT_FALSE(model->searchFailed());
    EXPECT_EQ(model->orderedIDs().size(), 1);
}

// Each outcome looks up ahead the icons of the first 60 results' applications, each once, and
// none the cache already answered.
TEST_F(ClipboardViewModelTest, IconsOfTheFirstResultsAreLookedUpAhead)
{
    // Makes a result that carries nothing but its source. A missing source and an empty one are
    // separate cases below, and neither may lead to a lookup.
    const auto summary = [](std::optional<QString> bundle) {
        ClipSummary item;
        item.sourceBundle = std::move(bundle);
        return item;
    };
    QList<ClipSummary> many;
    // Ten more than the limit, each from a different application, so the cut at 60 cannot be
    // confused with the removal of duplicates.
    for (int i = 0; i < 70; ++i) {
        many.append(summary(QStringLiteral("app.%1").arg(i)));
    }
    struct Case {
        const char* name;
        QList<ClipSummary> results;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        { "each once, in order", { summary(QStringLiteral("b")), summary(QStringLiteral("a")), summary(QStringLiteral("b")) },
            { QStringLiteral("b"), QStringLiteral("a") } },
        { "none without a source", { summary(std::nullopt), summary(QString()), summary(QStringLiteral("c")) },
            { QStringLiteral("c") } },
        { "the first 60 only", many, [&] {
             QStringList first;
             for (int i = 0; i < 60; ++i) {
                 first << QStringLiteral("app.%1").arg(i);
             }
             return first;
         }() },
    };
    // The braces matter: with QStringList() in their place, C++ would read the line as the
    // declaration of a function.
    DesktopApplicationDirectory applications(QStringList {});
    AppIconProvider icons(applications, fixture.sim->scheduler());
    for (const Case& c : cases) {
        // The provider has not looked anything up yet, so these lists depend on the results alone.
        EXPECT_EQ(ClipboardViewModel::iconsToPrefetch(c.results, icons), c.expected) << c.name;
    }

    // Through a search: the editor's icon is asked for once, then known.
    add(QStringLiteral("from the editor"), now.addingSeconds(-5));
    model->setIconProvider(&icons);
    model->prepare(std::nullopt);
    settle();
    advance(0.1);
    EXPECT_TRUE(icons.isCached(StartupFixture::editorBundle));
    // The same results that needed the icon before now ask for none, because the provider already
    // has the answer.
    EXPECT_TRUE(ClipboardViewModel::iconsToPrefetch(model->results(), icons).isEmpty());
    // The provider is local to this test and the model belongs to the fixture, which outlives it,
    // so the model must let go of the pointer before the provider is destroyed.
    model->setIconProvider(nullptr);
}

TEST_F(ClipboardViewModelTest, AShowClearsQueryAndFilterAndSelectsTheNewestCopy)
{
    const auto older = add(QStringLiteral("older"), now.addingSeconds(-100));
    const auto newest = add(QStringLiteral("newest"), now.addingSeconds(-1));
    add(QStringLiteral("https://example.org"), now.addingSeconds(-50), ClipKind::url);
    env->repository().setPinned(older, true);
    model->prepare(std::nullopt);
    settle();
    model->setFilter(HistoryFilter::links);
    model->setQuery(QStringLiteral("example"));
    advance(0.1);
    // Confirms that query and filter really narrow the list, so that the three rows after the next
    // show prove that both were cleared.
    ASSERT_EQ(model->orderedIDs().size(), 1);

    model->prepare(std::nullopt);
    advance(0.1);
    EXPECT_TRUE(model->query().isEmpty());
    EXPECT_EQ(model->filter(), HistoryFilter::all);
    EXPECT_EQ(model->orderedIDs().size(), 3);
    // The pinned item heads the list, but the show selects what was copied last.
    EXPECT_EQ(model->orderedIDs().front(), older);
    EXPECT_EQ(model->selectedID(), newest);
}

TEST_F(ClipboardViewModelTest, AHistoryChangeKeepsTheSelectionWhileItsItemIsListed)
{
    const auto first = add(QStringLiteral("first"), now.addingSeconds(-100));
    const auto second = add(QStringLiteral("second"), now.addingSeconds(-50));
    model->prepare(std::nullopt);
    settle();
    // Chosen because it is neither the newest clip nor the head of the list, so a selection that
    // was reset by the new search would be noticed.
    model->setSelectedID(first);
    add(QStringLiteral("third"), now.addingSeconds(-1));
    emit env->historyDidChange();
    advance(0.1);
    EXPECT_EQ(model->orderedIDs().size(), 3);
    EXPECT_EQ(model->selectedID(), first);

    env->deleteClip(first);
    advance(0.1);
    // With the selected clip gone the selection goes to the head of the list, which is "third",
    // and not to the neighbouring "second".
    EXPECT_EQ(model->selectedID(), model->orderedIDs().front());
    EXPECT_NE(model->selectedID(), second);
}

// Copies made while the window is closed search nothing; the next show reads the list once.
TEST_F(ClipboardViewModelTest, AClosedWindowsListIsReadOnceByItsNextShow)
{
    add(QStringLiteral("first"), now.addingSeconds(-100));
    model->prepare(std::nullopt);
    settle();
    ASSERT_EQ(model->orderedIDs().size(), 1);
    int applied = 0;
    QObject::connect(model.get(), &ClipboardViewModel::resultsChanged, [&] { ++applied; });

    // Typed just before the window closed: the search waiting for the keys to pause is dropped.
    model->setQuery(QStringLiteral("fir"));
    // Hiding comes within the pause after typing, so the search is still waiting and has to be
    // cancelled.
    model->windowHidden();
    EXPECT_FALSE(model->isSearching());
    const auto second = add(QStringLiteral("second"), now.addingSeconds(-10));
    emit env->historyDidChange();
    add(QStringLiteral("third"), now.addingSeconds(-5));
    emit env->historyDidChange();
    advance(1);
    EXPECT_EQ(applied, 0) << "a closed window's list was searched";
    EXPECT_FALSE(model->isSearching());
    // The closed window keeps its old list as it was, although two clips have been added since.
    EXPECT_EQ(model->orderedIDs().size(), 1);

    model->prepare(std::nullopt);
    EXPECT_TRUE(model->isWindowShown());
    advance(1);
    // Two changes were announced while the window was closed, yet they cost a single search when
    // it is shown again.
    EXPECT_EQ(applied, 1) << "a show reads its list once";
    EXPECT_EQ(model->orderedIDs().size(), 3);

    // Shown, the list follows the history again.
    env->deleteClip(second);
    advance(1);
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(model->orderedIDs().size(), 2);
}

TEST_F(ClipboardViewModelTest, ArrowsWalkTheListWithoutWrapping)
{
    addNotes(3);
    model->prepare(std::nullopt);
    settle();
    const auto ids = model->orderedIDs();
    ASSERT_EQ(ids.size(), 3);
    // Starts from no selection, where a step down must pick the first row instead of skipping it.
    model->setSelectedID(std::nullopt);
    model->moveSelection(+1);
    EXPECT_EQ(model->selectedID(), ids[0]);
    model->moveSelection(-1);
    EXPECT_EQ(model->selectedID(), ids[0]);
    model->moveSelection(+1);
    model->moveSelection(+1);
    // One step more than the list has: from row 0 the first two reach row 2, and the third must
    // stay there.
    model->moveSelection(+1);
    EXPECT_EQ(model->selectedID(), ids[2]);
}

TEST_F(ClipboardViewModelTest, KeyboardWalksTheActionsFilterMenuAndConfirmation)
{
    const auto link = add(QStringLiteral("https://example.org"), now.addingSeconds(-1), ClipKind::url);
    // Passing a target application is what makes automatic pasting possible and puts its name on
    // the paste button.
    model->prepare(RunningApplication { 7, QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor") });
    settle();
    ASSERT_EQ(model->selectedID(), link);
    EXPECT_TRUE(model->canAutoPaste());

    // Command-K jumps to the paste button; the stops wrap.
    model->toggleActionFocus();
    ASSERT_EQ(model->focusedStop(), ActionStop::forAction(HistoryAction::paste));
    EXPECT_EQ(model->stopLabel(*model->focusedStop()), QStringLiteral("Paste to Text Editor"));
    const auto stops = model->focusStops();
    // A link clip has one stop for each of its actions, opening the link among them.
    EXPECT_EQ(stops.size(), model->detailActions().size());
    EXPECT_TRUE(stops.contains(ActionStop::forAction(HistoryAction::openLink)));
    // The paste action is the first stop, so one step back wraps to the last. While an action has
    // the focus, moveSelection() and moveFocus() walk the same stops.
    model->moveSelection(-1);
    EXPECT_EQ(model->focusedStop(), stops.back());
    model->moveFocus(+1);
    EXPECT_EQ(model->focusedStop(), stops.front());
    model->toggleActionFocus();
    EXPECT_FALSE(model->focusedStop());

    // The filter menu opens on the filter in force and wraps.
    model->toggleFilterMenu();
    EXPECT_TRUE(model->isFilterMenuPresented());
    EXPECT_EQ(model->filterIndex(), 0);
    model->moveSelection(-1);
    EXPECT_EQ(model->filterIndex(), 5);
    // From 0 the first step back wrapped to 5, the last of six entries; this one goes to 4, the
    // links filter, which Return then puts in force.
    model->moveSelection(-1);
    model->activatePrimary();
    EXPECT_FALSE(model->isFilterMenuPresented());
    EXPECT_EQ(model->filter(), HistoryFilter::links);
    settle();
    EXPECT_EQ(model->orderedIDs(), (QList<std::int64_t> { link }));

    // Any arrow swaps the confirmation's buttons; Return on Cancel only closes it.
    model->perform(HistoryAction::deleteAll);
    ASSERT_TRUE(model->isConfirmingDeleteAll());
    // The question opens on Cancel, index 0, so that an unthinking Return deletes nothing.
    EXPECT_EQ(model->confirmIndex(), 0);
    model->moveSelection(+1);
    EXPECT_EQ(model->confirmIndex(), 1);
    // Back from 1 to 0, so the Return that follows falls on Cancel and the one clip must still be
    // stored.
    model->moveFocus(-1);
    model->activatePrimary();
    EXPECT_FALSE(model->isConfirmingDeleteAll());
    EXPECT_EQ(env->repository().count(), 1);

    // Escape closes one thing per press, then tells the window to hide.
    model->toggleFilterMenu();
    model->perform(HistoryAction::deleteAll);
    // Asking the question closes the menu, so the first Escape below has only the question to
    // close.
    EXPECT_FALSE(model->isFilterMenuPresented());
    EXPECT_TRUE(model->escape());
    model->toggleActionFocus();
    EXPECT_TRUE(model->escape());
    EXPECT_FALSE(model->focusedStop());
    // False means that nothing was left to close; that is the caller's cue to hide the window.
    EXPECT_FALSE(model->escape());
}

TEST_F(ClipboardViewModelTest, ReturnSendsTheSelectedClipAndTheTitleSaysCopyWithoutATarget)
{
    const auto id = add(QStringLiteral("send me"), now.addingSeconds(-1));
    std::vector<std::pair<std::int64_t, Delivery>> sent;
    // The callbacks are replaced by recorders, so the test sees what the model would send without
    // touching a clipboard.
    model->onPaste = [&](const Clip& clip, const QList<ClipAsset>&, const PasteboardWriter::ImageText&,
                         Delivery delivery) { sent.emplace_back(clip.id, delivery); };
    QString sentText;
    model->onPasteText = [&](const QString& text, const Clip&, Delivery) { sentText = text; };
    model->prepare(std::nullopt);
    settle();
    EXPECT_EQ(model->stopLabel(ActionStop::forAction(HistoryAction::paste)), QStringLiteral("Copy"));
    // With no application to paste into, the main action already reads "Copy", and a separate copy
    // button would only repeat it.
    EXPECT_FALSE(model->detailActions().contains(HistoryAction::copy));
    // The title has changed but the delivery has not: Return still sends Delivery::paste, as the
    // recorded pair shows.
    model->activatePrimary();
    model->perform(HistoryAction::copy);
    model->perform(HistoryAction::pasteTextOnly);
    // Two entries for three actions: the text-only paste goes through onPasteText and must not
    // reach onPaste as well.
    EXPECT_EQ(sent, (std::vector<std::pair<std::int64_t, Delivery>> { { id, Delivery::paste }, { id, Delivery::copy } }));
    EXPECT_EQ(sentText, QStringLiteral("send me"));
}

TEST_F(ClipboardViewModelTest, DeleteAllCountsWhatItDeletesNotWhatTheFilterLists)
{
    addNotes(5);
    add(QStringLiteral("https://example.org/a"), now.addingSeconds(-2), ClipKind::url);
    const auto keep = add(QStringLiteral("https://example.org/b"), now.addingSeconds(-1), ClipKind::url);
    env->repository().setPinned(keep, true);
    model->prepare(std::nullopt);
    settle();
    model->setFilter(HistoryFilter::links);
    settle();
    ASSERT_EQ(model->orderedIDs().size(), 2);
    // Five notes and the unpinned link make 6. The filter lists only 2 rows, and one of those is
    // pinned, so a count taken from the list would be wrong.
    EXPECT_EQ(model->deleteAllMessage(),
        QStringLiteral("Removes 6 items, their pictures and search entries from this computer. Pinned items stay. "
                       "This can't be undone."));
    model->perform(HistoryAction::deleteAll);
    // Steps from Cancel to the delete button. The deletion is done by the time activatePrimary()
    // returns; only the list needs the wait that follows.
    model->moveFocus(+1);
    model->activatePrimary();
    EXPECT_EQ(env->repository().count(), 1);
    advance(0.1);
    EXPECT_EQ(model->orderedIDs(), (QList<std::int64_t> { keep }));
}

} // namespace
} // namespace plim::test
