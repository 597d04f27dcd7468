// The history window on a real X server, driven only from outside the program: a GTK entry is
// in front, three texts are copied through the clipboard so the program records them, the Show
// History shortcut opens the window, a search narrows the list, the arrow keys walk it and
// Return pastes the chosen clip into the entry. The window's rows and the entry are read back
// through the accessibility bus. Runs inside the virtual desktop (scripts/vdesk) with openbox.
#include "GtkEntryDemo.h"
#include "PlimProgramFixture.h"

#include <algorithm>

namespace plim {
namespace {

using test::activeWindowName;
using test::waitFor;
using test::xdotool;

class HistoryWindowDesktopTest : public test::PlimProgramFixture {
protected:
    HistoryWindowDesktopTest()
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

    bool recorded(const QString& text)
    {
        return waitFor([&] {
            const auto texts = recordedTexts();
            return std::find(texts.begin(), texts.end(), text) != texts.end();
        });
    }

    static bool historyWindowMapped()
    {
        return xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
            QStringLiteral("^History$") });
    }

    test::GtkEntryDemo m_demo;
};

TEST_F(HistoryWindowDesktopTest, TheShortcutOpensTheHistoryAndReturnPastesTheChosenClip)
{
    const QString trouble = m_demo.start();
    ASSERT_TRUE(trouble.isEmpty()) << trouble.toStdString();
    const std::optional<AXUIElement> entry = m_demo.entry(accessibility(), false);
    ASSERT_TRUE(entry) << "the entry never showed on the accessibility bus";
    launch();

    for (const QString& text : { QStringLiteral("alpha one"), QStringLiteral("beta two"), QStringLiteral("alpha three") }) {
        ASSERT_TRUE(test::setClipboardText(text.toUtf8()));
        ASSERT_TRUE(recorded(text)) << "the program never recorded " << text.toStdString();
    }
    ASSERT_TRUE(waitFor([&] { return activeWindowName() == test::GtkEntryDemo::title; }));

    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("super+shift+v") }));
    ASSERT_TRUE(waitFor([] { return historyWindowMapped(); })) << "the shortcut did not open the window";
    // Every row is named by its title on the accessibility bus.
    for (const QString& title : { QStringLiteral("alpha one"), QStringLiteral("beta two"), QStringLiteral("alpha three") }) {
        EXPECT_TRUE(waitFor([&] { return shownWindowWith(title).has_value(); }))
            << "no row named " << title.toStdString();
    }

    ASSERT_TRUE(xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("alpha") }));
    EXPECT_TRUE(waitFor([&] { return !shownWindowWith(QStringLiteral("beta two")).has_value(); }))
        << "the search did not narrow the list";
    // The newest match is selected; Down walks to the older one.
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Down") }));
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));

    QString pasted;
    EXPECT_TRUE(waitFor([&] {
        pasted = entryText(*entry);
        return !pasted.isEmpty();
    })) << "nothing was pasted into the entry";
    EXPECT_EQ(pasted, QStringLiteral("alpha one"));
    // Hidden windows may linger on the accessibility bus; the X server says whether it is mapped.
    EXPECT_TRUE(waitFor([&] { return !historyWindowMapped(); })) << "the window stayed open";
    EXPECT_EQ(activeWindowName(), test::GtkEntryDemo::title);
    // Marked used: it is now the most recently copied clip.
    EXPECT_TRUE(waitFor([&] {
        const auto texts = recordedTexts();
        return !texts.empty() && texts.front() == QStringLiteral("alpha one");
    }));
}

} // namespace
} // namespace plim
