/*
 * Follows a delete through the six seconds in which it can be undone, first on the view model and
 * then through the panel and its footer. Deleting takes the row out of the list at once and
 * records a pending delete, but the clip stays in the store. It leaves the store when the time
 * runs out, when another delete follows or when the window hides, and undoing before then restores
 * the row and its selection. The tests move time with advance, choosing values just inside and
 * just outside the limit.
 */
#include "HistoryWindowFixture.h"

#include "app/history/ClipboardPanelController.h"
#include "app/history/ClipboardView.h"
#include "app/history/HistoryFooter.h"
#include "app/history/UndoStrip.h"

#include <gtest/gtest.h>

#include <QAbstractButton>

namespace plim::test {
namespace {

class ClipboardDeleteUndoTest : public ::testing::Test, public HistoryWindowFixture {
protected:
    // Three clips, newest first in the list: c, b, a.
    void addThree()
    {
        a = add(QStringLiteral("alpha"), now.addingSeconds(-30));
        b = add(QStringLiteral("bravo"), now.addingSeconds(-20));
        c = add(QStringLiteral("charlie"), now.addingSeconds(-10));
        model->prepare(std::nullopt);
        settle();
        // A fatal assertion in a helper returns from the helper alone; the calling test carries on
        // with its own checks.
        ASSERT_EQ(model->orderedIDs(), (QList<std::int64_t> { c, b, a }));
    }
    // Asks the repository and not the model's list, which tells a hidden row from a deleted clip.
    bool stored(std::int64_t id) const { return env->repository().clip(id).has_value(); }

    std::int64_t a = 0;
    std::int64_t b = 0;
    std::int64_t c = 0;
};

TEST_F(ClipboardDeleteUndoTest, DeletingSelectsTheNextItemOrElseThePreviousOne)
{
    addThree();
    model->setSelectedID(b);
    model->perform(HistoryAction::delete_);
    EXPECT_EQ(model->selectedID(), a) << "the next listed item";
    EXPECT_EQ(model->orderedIDs(), (QList<std::int64_t> { c, a }));
    ASSERT_TRUE(model->pendingDelete());
    EXPECT_EQ(model->pendingDelete()->title, QStringLiteral("bravo"));
    EXPECT_TRUE(stored(b)) << "nothing leaves the store while it can be undone";

    model->perform(HistoryAction::delete_); // a, the last one
    EXPECT_EQ(model->selectedID(), c) << "the one before the last";
    EXPECT_FALSE(stored(b)) << "a second delete makes the first one final";
    model->perform(HistoryAction::delete_);
    EXPECT_FALSE(model->selectedID()) << "deleting the only item leaves no selection";
    // An id that is not in the list has no neighbour.
    EXPECT_EQ(model->neighbourID(12345), std::nullopt);
}

// Delete All asks about the results: an item hidden while its delete can be undone still counts.
TEST_F(ClipboardDeleteUndoTest, DeleteAllAsksWhileTheOnlyRowIsHiddenByAnUndo)
{
    const auto only = add(QStringLiteral("only"), now.addingSeconds(-5));
    model->prepare(std::nullopt);
    settle();
    model->setSelectedID(only);
    model->perform(HistoryAction::delete_);
    // These two lines establish the split the test is about: the visible order is empty while the
    // results still hold the item.
    ASSERT_TRUE(model->orderedIDs().isEmpty());
    ASSERT_FALSE(model->results().isEmpty());
    model->perform(HistoryAction::deleteAll);
    EXPECT_TRUE(model->isConfirmingDeleteAll());
}

TEST_F(ClipboardDeleteUndoTest, UndoWithinSixSecondsRestoresAndSelectsTheItem)
{
    addThree();
    model->setSelectedID(c);
    model->perform(HistoryAction::delete_);
    advance(5.9);
    ASSERT_TRUE(model->pendingDelete());
    model->undoDelete();
    EXPECT_FALSE(model->pendingDelete());
    EXPECT_EQ(model->selectedID(), c);
    EXPECT_EQ(model->orderedIDs(), (QList<std::int64_t> { c, b, a }));
    // By now 15.9 seconds have passed since the delete, so a timer that undoing failed to stop
    // would have fired.
    advance(10);
    EXPECT_TRUE(stored(c)) << "the cancelled undo window still deleted the item";
}

TEST_F(ClipboardDeleteUndoTest, AfterSixSecondsTheItemIsGoneForGood)
{
    addThree();
    model->setSelectedID(a);
    model->perform(HistoryAction::delete_);
    advance(5.9);
    EXPECT_TRUE(stored(a));
    // 5.9 and 0.2 make 6.1 seconds, just past the limit.
    advance(0.2);
    EXPECT_FALSE(model->pendingDelete());
    EXPECT_FALSE(stored(a));
    model->undoDelete(); // too late: nothing to bring back
    EXPECT_FALSE(model->orderedIDs().contains(a));
}

TEST_F(ClipboardDeleteUndoTest, HidingTheWindowMakesAPendingDeleteFinal)
{
    ClipboardPanelController controller(*env);
    const auto only = add(QStringLiteral("going"), now.addingSeconds(-5));
    controller.show();
    settle();
    // The test selects nothing itself: showing the panel has to have selected the only clip for
    // this delete to reach it.
    controller.viewModel().perform(HistoryAction::delete_);
    UndoStrip* strip = controller.view().footer()->undoStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->message(), QStringLiteral("Deleted “going”"));
    EXPECT_TRUE(stored(only));
    controller.hide();
    EXPECT_FALSE(stored(only));
    // The footer has no strip once nothing is pending, so the pointer taken earlier is not used
    // after the hide.
    EXPECT_EQ(controller.view().footer()->undoStrip(), nullptr);
}

TEST_F(ClipboardDeleteUndoTest, TheUndoButtonBringsTheItemBack)
{
    ClipboardPanelController controller(*env);
    const auto kept = add(QStringLiteral("kept"), now.addingSeconds(-5));
    controller.show();
    settle();
    controller.viewModel().perform(HistoryAction::delete_);
    ASSERT_NE(controller.view().footer()->undoStrip(), nullptr);
    controller.view().footer()->undoStrip()->undoButton()->click();
    EXPECT_FALSE(controller.viewModel().pendingDelete());
    EXPECT_EQ(controller.viewModel().selectedID(), kept);
    // The key hints are back in the footer once the strip has gone.
    EXPECT_TRUE(controller.view().footer()->hints().contains(QStringLiteral("Ctrl+P type")));
    controller.hide();
    // Hiding makes a pending delete final, so a clip that survives it proves that the button
    // really cancelled the delete.
    EXPECT_TRUE(stored(kept));
}

} // namespace
} // namespace plim::test
