// What the accessibility bus says has the keyboard focus while the program works: the program's
// windows that do not take the keyboard (the preview panel, the overlays, the hidden history
// window, whose list follows every copy) must never be reported focused. Screen readers follow
// that report, and so does the program itself when it asks which element the copy keystroke will
// reach. Read from outside with the AT-SPI client, as a screen reader reads it, on the project's
// Qt sample with a window manager (openbox). Runs inside the virtual desktop (scripts/vdesk).
#include "PlimProgramFixture.h"

namespace plim {
namespace {

using test::aimAndPress;
using test::waitFor;

class FocusAfterPlimDesktopTest : public test::PlimProgramFixture {
protected:
    FocusAfterPlimDesktopTest()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }

    // The process whose element the bus last reported focused, with the element's role and name
    // for failure messages; none while no focus was reported.
    std::optional<std::pair<ProcessId, std::string>> focusOwner()
    {
        const AXResult<AXValue> focused = accessibility().copyAttributeValue(
            accessibility().createSystemWide(), QStringLiteral("AXFocusedUIElement"));
        const std::optional<AXUIElement> element = focused.ok() ? focused->asElement() : std::nullopt;
        if (!element) {
            return std::nullopt;
        }
        const AXResult<ProcessId> pid = accessibility().pid(*element);
        if (!pid.ok()) {
            return std::nullopt;
        }
        const auto read = [&](const QString& attribute) {
            return atspitest::stringOf(accessibility(), *element, attribute).value_or(QString()).toStdString();
        };
        return std::make_pair(pid.value(),
            read(QStringLiteral("AXRole")) + " \"" + read(QStringLiteral("AXTitle")) + "\" \""
                + read(QStringLiteral("AXDescription")) + "\"");
    }
};

// Two plims of the sample's label, each shown in the preview panel and kept in the history: the
// focus the bus reports stays on the sample's own element throughout.
TEST_F(FocusAfterPlimDesktopTest, ThePlimLeavesTheKeyboardFocusWithTheApplication)
{
    // Listening before the sample comes to the front, so its focus is heard.
    accessibility();
    startQtSample();
    const ProcessId sample = ProcessId(m_sample.processId());
    ASSERT_TRUE(test::xdotool({ QStringLiteral("search"), QStringLiteral("--pid"), QString::number(sample),
        QStringLiteral("windowactivate") }));
    std::optional<std::pair<ProcessId, std::string>> owner;
    ASSERT_TRUE(waitFor([&] { return (owner = focusOwner()) && owner->first == sample; }))
        << "the sample's focus was never reported; it is on " << (owner ? owner->second : "nothing");
    launch();
    const ProcessId program = ProcessId(m_program.processId());

    for (int plim = 1; plim <= 2; ++plim) {
        SCOPED_TRACE("plim " + std::to_string(plim));
        ASSERT_TRUE(test::setClipboardText("before the copy key"));
        ASSERT_TRUE(aimAndPress(125, 116, QStringLiteral("c")));
        EXPECT_TRUE(test::waitForContextText().contains(QStringLiteral("\"Sample label\"")));
        EXPECT_TRUE(waitFor([&] { return shownWindowWith(QStringLiteral("Sample label")).has_value(); }))
            << "no preview panel showed the plim";
        EXPECT_TRUE(recordsTextWith(QStringLiteral("Sample label"))) << "the plim never reached the history";
        // The history's list follows the new copy (the second one counts as a copy of the first)
        // a moment after it is kept.
        const bool moved = waitFor(
            [&] {
                owner = focusOwner();
                return !owner || owner->first != sample;
            },
            1500);
        EXPECT_FALSE(moved) << "the focus was reported on "
                            << (owner ? owner->second + (owner->first == program ? " of the program" : " elsewhere")
                                      : std::string("nothing"));
    }
}

} // namespace
} // namespace plim
