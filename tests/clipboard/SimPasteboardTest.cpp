#include "platform/sim/SimPasteboard.h"

#include "ClipboardTestSupport.h"
#include "platform/sim/SimPlatform.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

using Item = sim::SimPasteboard::Item;

// The simulated pasteboard keeps the facility's rules that the monitor and the writer rely on.
TEST(SimPasteboard, CountsEachNewContentOnceAndStaleItemsAnswerNothing)
{
    sim::SimPasteboard pasteboard;
    pasteboard.setClipboard({ Item {}.with("public.utf8-plain-text", "theirs").advertising("public.png") });
    EXPECT_EQ(pasteboard.changeCount(), 1);
    auto items = pasteboard.items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->types(), QStringList({ "public.utf8-plain-text", "public.png" }));
    EXPECT_EQ(items[0]->data("public.png"), std::nullopt);
    EXPECT_EQ(items[0]->data("public.utf8-plain-text"), "theirs");

    // Our own write: the clear moves the count, the items that follow belong to the same change.
    EXPECT_EQ(pasteboard.clearContents(), 2);
    PasteboardItem first;
    first.setData("public.utf8-plain-text", "ours");
    PasteboardItem second;
    second.setData("public.png", "png");
    EXPECT_TRUE(pasteboard.writeObjects({ first }));
    EXPECT_TRUE(pasteboard.writeObjects({ second }));
    EXPECT_EQ(pasteboard.changeCount(), 2);
    EXPECT_EQ(pasteboard.types(), QStringList({ "public.utf8-plain-text", "public.png" }));
    EXPECT_EQ(items[0]->data("public.utf8-plain-text"), std::nullopt);
    EXPECT_EQ(pasteboard.items().size(), 2u);
}

// Announcements: none until asked for; then each copy by another program on a later turn of the
// queue, and none of our own writes.
TEST(SimPasteboard, AnnouncesOtherProgramsCopiesOnALaterTurnOnceAskedTo)
{
    sim::SimPlatform platform;
    sim::SimScheduler& scheduler = platform.scheduler();
    sim::SimPasteboard pasteboard;
    int announced = 0;
    ObserverToken token = pasteboard.observeChanges([&] { ++announced; });
    EXPECT_FALSE(pasteboard.announcesChanges());
    pasteboard.setClipboardText("before");
    scheduler.advance(1);
    EXPECT_EQ(announced, 0);

    pasteboard.announceChangesOn(scheduler.main());
    EXPECT_TRUE(pasteboard.announcesChanges());
    pasteboard.setClipboardText("one");
    pasteboard.setClipboardText("two");
    EXPECT_EQ(announced, 0);
    scheduler.advance(0);
    EXPECT_EQ(announced, 2);

    pasteboard.clearContents();
    pasteboard.writeObjects({ PasteboardItem {} });
    scheduler.advance(1);
    EXPECT_EQ(announced, 2);

    token.reset();
    pasteboard.setClipboardText("three");
    scheduler.advance(1);
    EXPECT_EQ(announced, 2);
}

} // namespace
} // namespace plim
