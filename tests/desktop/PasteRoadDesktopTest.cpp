// Plim and paste on a real X server, driven only from outside the program: a GTK window with a
// text entry (gtk3-demo's entry demo) is in front and has the keyboard focus, the pointer rests
// on the label of the project's Qt sample, and the paste key plims the label and pastes the
// plim into the entry. The entry is read back through the accessibility bus, so the test types
// nothing that could race the program's own keystroke. Runs inside the virtual desktop
// (scripts/vdesk) with a window manager (openbox) for activation and focus.
#include "PlimProgramFixture.h"
#include "X11DesktopFixture.h"

#include <QStandardPaths>

namespace plim {
namespace {

using test::activeWindowName;
using test::aimAndPress;
using test::clipboardText;
using test::waitFor;
using test::xdotool;

const QString entryWindowTitle = QStringLiteral("Entry Buffer");

class PasteRoadDesktopTest : public test::PlimProgramFixture {
protected:
    void SetUp() override
    {
        PlimProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (!xdotool({ QStringLiteral("version") })) {
            GTEST_SKIP() << "xdotool is missing";
        }
        if (QStandardPaths::findExecutable(QStringLiteral("gtk3-demo")).isEmpty()) {
            GTEST_SKIP() << "gtk3-demo is not installed (package gtk-3-examples)";
        }
        if (!x11test::X11DesktopFixture::ensureWindowManager()) {
            GTEST_SKIP() << "openbox did not start";
        }
    }

    void TearDown() override
    {
        if (m_demo.state() != QProcess::NotRunning) {
            m_demo.kill();
            m_demo.waitForFinished(5000);
        }
        PlimProgramFixture::TearDown();
    }

    // The entry demo, right of the Qt sample so that neither covers the other, in front with its
    // first entry focused; the entry's element on the accessibility bus.
    std::optional<AXUIElement> startEntryDemo()
    {
        m_demo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_demo.start(QStringLiteral("gtk3-demo"), { QStringLiteral("--run=entry_buffer") });
        if (!m_demo.waitForStarted(5000)) {
            ADD_FAILURE() << "gtk3-demo did not start";
            return std::nullopt;
        }
        const QStringList window { QStringLiteral("search"), QStringLiteral("--sync"),
            QStringLiteral("--name"), QLatin1Char('^') + entryWindowTitle + QLatin1Char('$') };
        if (!xdotool(window
                + QStringList {
                    QStringLiteral("windowmove"), QStringLiteral("700"), QStringLiteral("100") })) {
            ADD_FAILURE() << "the entry demo showed no window";
            return std::nullopt;
        }
        // The window manager does not always give a new window the focus at once: ask again
        // until the window has it.
        if (!waitFor([&] {
                xdotool(window + QStringList { QStringLiteral("windowactivate") });
                return activeWindowName() == entryWindowTitle;
            })) {
            ADD_FAILURE() << "the entry demo did not come to the front; active: "
                          << activeWindowName().toStdString();
            return std::nullopt;
        }
        std::optional<AXUIElement> entry;
        waitFor([&] {
            const AXUIElement application = accessibility().createApplication(ProcessId(m_demo.processId()));
            entry = atspitest::findElement(accessibility(), application, [&](const AXUIElement& element) {
                return atspitest::stringOf(accessibility(), element, QStringLiteral("AXRole"))
                    == QStringLiteral("AXTextField")
                    && !atspitest::stringOf(accessibility(), element, QStringLiteral("AXSubrole"));
            });
            return entry.has_value();
        });
        if (!entry) {
            ADD_FAILURE() << "the entry never showed on the accessibility bus";
        }
        return entry;
    }

    QString entryText(const AXUIElement& entry)
    {
        return atspitest::stringOf(accessibility(), entry, QStringLiteral("AXValue")).value_or(QString());
    }

    QProcess m_demo;
};

TEST_F(PasteRoadDesktopTest, ThePasteKeyPastesThePlimIntoTheFocusedEntry)
{
    startQtSample();
    const std::optional<AXUIElement> entry = startEntryDemo();
    ASSERT_TRUE(entry);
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
    EXPECT_EQ(activeWindowName(), entryWindowTitle);
    EXPECT_TRUE(waitFor([&] {
        const std::vector<QString> recorded = recordedTexts();
        return !recorded.empty() && recorded.front().contains(QStringLiteral("Sample label"));
    })) << "the plim never reached the history";
}

} // namespace
} // namespace plim
