// The window a hit test from the desktop went down from, kept between moves: it answers only for
// its application, its stacked window and points inside its frame, and goes as soon as the
// application tells of a change of its windows.
#include "platform/linux/AtspiWindowMemory.h"

#include <gtest/gtest.h>

#include <functional>

namespace plim {
namespace {

// The two bus names stand for two applications. Some rows below pair the second with a path of the
// first, so only the bus name can tell the windows apart.
const QString editorBus = QStringLiteral(":1.4");
const QString other = QStringLiteral(":1.9");
// A children change told at this path is the application's list of windows changing; the same call
// for a deeper path is not.
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const AtspiWire::ObjectPath windowPath { editorBus, QStringLiteral("/org/a11y/atspi/accessible/2") };
// Shares its bus with the kept window and differs only in path, so rows can tell "some window of
// the application" from "the kept window".
const AtspiWire::ObjectPath otherWindowPath { editorBus, QStringLiteral("/org/a11y/atspi/accessible/9") };
// Position, then size: this spans x 100 to 740 and y 80 to 560. The frame below ends at the same
// bottom, 104 + 456 = 560, which leaves a strip 24 high at the top that belongs to the stacked
// window alone.
const Rect stacked(100, 80, 640, 480);
// The window as the application places it, inside the stacked frame (without the title bar).
const Rect frame(100, 104, 640, 456);
// Lies in both rectangles, so a refusal at this point has to come from something other than the
// point.
const Point inside { 300, 300 };

// The bus name and stacked rectangle are what a later lookup must match; the path and frame are
// what it gets back, with the frame also bounding the points that are answered.
void keepWindow(AtspiWindowMemory& memory)
{
    memory.keep(editorBus, stacked, windowPath, frame);
}

// After one lookup that succeeds, every refused row changes a single argument of it, so each row
// shows that this argument alone is enough for a refusal.
TEST(AtspiWindowMemoryTest, AnswersOnlyForItsApplicationStackedWindowAndFrame)
{
    AtspiWindowMemory empty;
    EXPECT_FALSE(empty.windowAt(editorBus, stacked, inside)) << "nothing is kept before a hit";

    AtspiWindowMemory memory;
    keepWindow(memory);
    const AtspiWindowMemory::Window kept { windowPath, frame };
    EXPECT_EQ(memory.windowAt(editorBus, stacked, inside), kept);
    // The near edges count as inside and the far ones do not: x = 100 is answered, while x = 100 +
    // 640 = 740 is refused below.
    EXPECT_EQ(memory.windowAt(editorBus, stacked, Point { 100, 104 }), kept) << "the frame's corner is inside";

    struct Case {
        const char* what;
        QString busName;
        Rect stackedFrame;
        Point point;
    };
    // The stacked rectangle must match exactly: after the move to x = 120 the point still lies in
    // the kept frame, yet nothing is answered. On the title bar, y = 90 is within the stacked
    // window (from 80) but above the frame (from 104).
    const Case others[] = {
        { "another application", other, stacked, inside },
        { "the window moved", editorBus, Rect(120, 80, 640, 480), inside },
        { "the window changed size", editorBus, Rect(100, 80, 800, 480), inside },
        { "a point on the title bar", editorBus, stacked, Point { 300, 90 } },
        { "a point past the frame's far edge", editorBus, stacked, Point { 740, 300 } },
    };
    for (const Case& each : others) {
        EXPECT_FALSE(memory.windowAt(each.busName, each.stackedFrame, each.point)) << each.what;
    }
}

// Each row keeps a window, sends one event and looks the window up again. Creation and minimising
// drop it, whereas activation drops it only when another window of the same application is
// activated, and deactivation leaves it.
TEST(AtspiWindowMemoryTest, GoesWhenTheApplicationTellsOfItsWindows)
{
    struct Case {
        const char* what;
        std::function<void(AtspiWindowMemory&)> event;
        // True when the lookup after the event must come back empty.
        bool dropped;
    };
    const Case cases[] = {
        { "a window event of the application",
            [](AtspiWindowMemory& m) { m.windowEvent(otherWindowPath, "Create"); }, true },
        { "a window of the application minimised",
            [](AtspiWindowMemory& m) { m.windowEvent(windowPath, "Minimize"); }, true },
        { "a window event of another application",
            [](AtspiWindowMemory& m) { m.windowEvent(AtspiWire::ObjectPath { other, windowPath.second }, "Create"); },
            false },
        // A hot key's grab makes GTK tell that its window lost the focus, and got it back after.
        { "the kept window deactivated", [](AtspiWindowMemory& m) { m.windowEvent(windowPath, "Deactivate"); },
            false },
        { "the kept window activated", [](AtspiWindowMemory& m) { m.windowEvent(windowPath, "Activate"); }, false },
        // A second window of the application shown over the kept one takes the focus.
        { "another window of the application activated",
            [](AtspiWindowMemory& m) { m.windowEvent(otherWindowPath, "Activate"); }, true },
        { "another window of the application deactivated",
            [](AtspiWindowMemory& m) { m.windowEvent(otherWindowPath, "Deactivate"); }, false },
        { "a new list of windows",
            [](AtspiWindowMemory& m) { m.childrenChanged(AtspiWire::ObjectPath { editorBus, rootPath }); }, true },
        { "another application's list of windows",
            [](AtspiWindowMemory& m) { m.childrenChanged(AtspiWire::ObjectPath { other, rootPath }); }, false },
        { "the children of an element inside the window",
            [](AtspiWindowMemory& m) {
                // Right application, but not its root path, so the list of windows is unchanged
                // and the kept window stays.
                m.childrenChanged(AtspiWire::ObjectPath { editorBus, QStringLiteral("/org/a11y/atspi/accessible/7") });
            },
            false },
        { "the kept window shown or hidden", [](AtspiWindowMemory& m) { m.stateChanged(windowPath, "showing"); }, true },
        { "the kept window iconified", [](AtspiWindowMemory& m) { m.stateChanged(windowPath, "iconified"); }, true },
        { "the kept window made active", [](AtspiWindowMemory& m) { m.stateChanged(windowPath, "active"); }, false },
        { "a state of an element inside the window",
            [](AtspiWindowMemory& m) {
                // The same state name drops the memory when it comes from the kept window itself;
                // here the path differs, so it does not.
                m.stateChanged(
                    AtspiWire::ObjectPath { editorBus, QStringLiteral("/org/a11y/atspi/accessible/7") }, "showing");
            },
            false },
        { "a state of another application's window with the same path",
            [](AtspiWindowMemory& m) { m.stateChanged(AtspiWire::ObjectPath { other, windowPath.second }, "showing"); },
            false },
        { "a call that found the window gone", [](AtspiWindowMemory& m) { m.forget(); }, true },
    };
    for (const Case& each : cases) {
        // A fresh memory for each row, so a window dropped by one event cannot decide the result
        // of the next.
        AtspiWindowMemory memory;
        keepWindow(memory);
        each.event(memory);
        // This lookup succeeds straight after keepWindow, so an empty answer can only be the work
        // of the event.
        EXPECT_EQ(memory.windowAt(editorBus, stacked, inside).has_value(), !each.dropped) << each.what;
    }
}

// There is one slot, not one per application: a second keep replaces the first even though the bus
// names differ.
TEST(AtspiWindowMemoryTest, KeepsOnlyTheLastWindow)
{
    AtspiWindowMemory memory;
    keepWindow(memory);
    const AtspiWire::ObjectPath dialog { other, QStringLiteral("/org/a11y/atspi/accessible/5") };
    const Rect dialogStacked(200, 200, 300, 200);
    // Stacked rectangle and frame are the same here, as for a window with no title bar strip.
    memory.keep(other, dialogStacked, dialog, dialogStacked);
    EXPECT_EQ(memory.windowAt(other, dialogStacked, Point { 250, 250 }),
        (AtspiWindowMemory::Window { dialog, dialogStacked }));
    // The very lookup that succeeded in the first test, now refused because the slot holds the
    // other application's window.
    EXPECT_FALSE(memory.windowAt(editorBus, stacked, inside)) << "a hit in another application replaced it";
}

} // namespace
} // namespace plim
