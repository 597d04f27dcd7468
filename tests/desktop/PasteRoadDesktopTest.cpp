// Plim and paste on a real X server, driven only from outside the program: a GTK window with a
// text entry (gtk3-demo's entry demo) is in front and has the keyboard focus, the pointer rests
// on the label of the project's Qt sample, and the paste key plims the label and pastes the
// plim into the entry. The entry is read back through the accessibility bus, so the test types
// nothing that could race the program's own keystroke. Runs inside the virtual desktop
// (scripts/vdesk) with a window manager (openbox) for activation and focus.
#include "GtkEntryDemo.h"
#include "PlimProgramFixture.h"

namespace plim {
namespace {

using test::activeWindowName;
using test::aimAndPress;
using test::clipboardText;
using test::waitFor;
using test::xdotool;

class PasteRoadDesktopTest : public test::PlimProgramFixture {
protected:
    PasteRoadDesktopTest()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }

    void SetUp() override
    {
        PlimProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (!test::GtkEntryDemo::installed()) {
            GTEST_SKIP() << "gtk3-demo is not installed (package gtk-3-examples)";
        }
    }

    QString entryText(const AXUIElement& entry)
    {
        return atspitest::stringOf(accessibility(), entry, QStringLiteral("AXValue")).value_or(QString());
    }

    test::GtkEntryDemo m_demo;
};

TEST_F(PasteRoadDesktopTest, ThePasteKeyPastesThePlimIntoTheFocusedEntry)
{
    startQtSample();
    const QString trouble = m_demo.start();
    ASSERT_TRUE(trouble.isEmpty()) << trouble.toStdString();
    const std::optional<AXUIElement> entry = m_demo.entry(accessibility(), false);
    ASSERT_TRUE(entry) << "the entry never showed on the accessibility bus";
    ASSERT_EQ(entryText(*entry), QString());
    launch();

    // The pointer on the sample's label, the entry demo in front: Alt held, V pressed.
    ASSERT_TRUE(aimAndPress(125, 116, QStringLiteral("v")));

    QString plim;
    ASSERT_TRUE(waitFor([&] {
        plim = clipboardText();
        return plim.contains(QStringLiteral("[/Context]"));
    })) << "the clipboard holds: "
        << plim.toStdString();
    EXPECT_TRUE(plim.contains(QStringLiteral("\"Sample label\""))) << plim.toStdString();

    QString pasted;
    EXPECT_TRUE(waitFor([&] {
        pasted = entryText(*entry);
        return !pasted.isEmpty();
    })) << "nothing was pasted into the entry";
    // A GTK 3 entry keeps the line breaks of what is pasted into it (it does not cut at the
    // first one unless asked to), so it holds the whole context block.
    EXPECT_EQ(pasted, plim);
    // The entry's window stayed in front, and the plim is in the history as any other.
    EXPECT_EQ(activeWindowName(), test::GtkEntryDemo::title);
    EXPECT_TRUE(waitFor([&] {
        const std::vector<QString> recorded = recordedTexts();
        return !recorded.empty() && recorded.front().contains(QStringLiteral("Sample label"));
    })) << "the plim never reached the history";
}

} // namespace
} // namespace plim
