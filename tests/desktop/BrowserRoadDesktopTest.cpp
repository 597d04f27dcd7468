// The main road over a web page in Firefox ESR on a real X server, driven only from outside the
// program: the test serves a page on 127.0.0.1, the pointer rests on a paragraph and the copy key
// plims it with the page's title and address as context; a second copy key at once on the
// paragraph just below plims that one, though the preview panel of the first hangs there; the
// picture key plims a paragraph with a picture of it. Runs inside the virtual desktop
// (scripts/vdesk) with a window manager (openbox).
#include "FirefoxBrowser.h"

namespace plim {
namespace {

using test::aimAndPress;
using test::clipboardText;
using test::FirefoxBrowser;
using test::waitFor;

class BrowserRoadDesktopTest : public test::PlimProgramFixture {
protected:
    BrowserRoadDesktopTest()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }

    void SetUp() override
    {
        PlimProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (!FirefoxBrowser::installed()) {
            GTEST_SKIP() << "firefox-esr is not installed (scripts/setup installs it)";
        }
        const QString trouble = m_browser.start(accessibility());
        ASSERT_TRUE(trouble.isEmpty()) << trouble.toStdString();
    }

    // A point a few characters into the paragraph of `words`, on the words themselves.
    std::optional<Point> pointOn(const QString& words)
    {
        const std::optional<AXUIElement> paragraph = m_browser.paragraph(accessibility(), words);
        const std::optional<Rect> frame = paragraph ? atspitest::frameOf(accessibility(), *paragraph) : std::nullopt;
        if (!frame) {
            return std::nullopt;
        }
        return Point { frame->minX() + 30, frame->midY() };
    }

    // The clipboard's text once it holds a context block with `words` in it, else what it held
    // last.
    static QString waitForPlimOf(const QString& words)
    {
        QString text;
        waitFor(
            [&] {
                text = clipboardText();
                return text.contains(QStringLiteral("[/Context]")) && text.contains(words);
            },
            30000);
        return text;
    }

    FirefoxBrowser m_browser;
};

TEST_F(BrowserRoadDesktopTest, TwoCopyKeysInARowPlimTwoParagraphsWithThePage)
{
    const std::optional<Point> first = pointOn(FirefoxBrowser::firstParagraph);
    const std::optional<Point> second = pointOn(FirefoxBrowser::secondParagraph);
    ASSERT_TRUE(first && second);
    launch();

    ASSERT_TRUE(aimAndPress(int(first->x), int(first->y), QStringLiteral("c")));
    const QString firstPlim = waitForPlimOf(FirefoxBrowser::firstParagraph);
    ASSERT_TRUE(firstPlim.contains(FirefoxBrowser::firstParagraph)) << "the clipboard holds: "
                                                                    << firstPlim.toStdString();
    EXPECT_FALSE(firstPlim.contains(FirefoxBrowser::secondParagraph)) << firstPlim.toStdString();
    EXPECT_TRUE(firstPlim.contains(FirefoxBrowser::pageTitle)) << firstPlim.toStdString();
    EXPECT_TRUE(firstPlim.contains(m_browser.address())) << firstPlim.toStdString();

    // At once, while the first plim's preview panel still shows below the first paragraph.
    ASSERT_TRUE(aimAndPress(int(second->x), int(second->y), QStringLiteral("c")));
    const QString secondPlim = waitForPlimOf(FirefoxBrowser::secondParagraph);
    ASSERT_TRUE(secondPlim.contains(FirefoxBrowser::secondParagraph)) << "the clipboard holds: "
                                                                      << secondPlim.toStdString();
    EXPECT_FALSE(secondPlim.contains(FirefoxBrowser::firstParagraph)) << secondPlim.toStdString();
    EXPECT_TRUE(secondPlim.contains(m_browser.address())) << secondPlim.toStdString();
}

TEST_F(BrowserRoadDesktopTest, ThePictureKeyOverAParagraphPlimsItWithAPictureOfIt)
{
    const std::optional<Point> first = pointOn(FirefoxBrowser::firstParagraph);
    ASSERT_TRUE(first);
    launch();

    // S is the picture key: the plim's text comes first, its picture with the user's paste.
    ASSERT_TRUE(aimAndPress(int(first->x), int(first->y), QStringLiteral("s")));
    const QString text = waitForPlimOf(FirefoxBrowser::firstParagraph);
    ASSERT_TRUE(text.contains(FirefoxBrowser::firstParagraph)) << "the clipboard holds: " << text.toStdString();
    EXPECT_TRUE(text.contains(m_browser.address())) << text.toStdString();
    EXPECT_TRUE(waitFor([&] { return programErrors().contains("image=1"); }))
        << "the plim was made without its picture";
}

} // namespace
} // namespace plim
