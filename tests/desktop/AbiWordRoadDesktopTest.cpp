// The main road on a word processor that paints its pages itself, on a real X server and driven
// only from outside the program: AbiWord (GTK 3) shows its document in a drawing area with no
// children and no text, so no paragraph of a document of several pages is on the accessibility
// bus. The copy key over a paragraph must take the page for what lies under the pointer, never
// the menus and tool bars around it: with nothing selected it copies nothing and tells the user
// to select the words or take a picture. A region over the page reads nothing and says so. The
// lines a test points at are found on a grab of the screen.
// Runs inside the virtual desktop (scripts/vdesk) with a window manager (openbox).
#include "AbiWordDocument.h"
#include "HarbourDocument.h"
#include "RoadDriving.h"
#include "ScreenReview.h"

namespace plim {
namespace {

using test::waitFor;
using test::xdotool;

// The words of AbiWord's menus and tool bars that a copy must never take for the page's.
const QStringList abiWordChrome { QStringLiteral("Format Painter"), QStringLiteral("Insert Bookmark"),
    QStringLiteral("Spellcheck") };

class AbiWordRoadDesktopTest : public test::PlimProgramFixture {
protected:
    AbiWordRoadDesktopTest()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }

    void SetUp() override
    {
        PlimProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (test::WordProcessor::program().isEmpty()) {
            GTEST_SKIP() << "abiword is not installed (scripts/setup installs it)";
        }
        if (!accessibility().isProcessTrusted()) {
            GTEST_SKIP() << "needs the accessibility bus of the virtual desktop";
        }
        const QString trouble = m_words.start(QRect(80, 60, 900, 700), test::harbour::paragraphs());
        ASSERT_TRUE(trouble.isEmpty()) << trouble.toStdString();
        ASSERT_TRUE(waitFor([&] { return (m_page = pageFrame()).has_value(); }, 30000))
            << "no painted page under the middle of AbiWord's window on the accessibility bus";
        ASSERT_TRUE(waitFor([&] { return (m_lines = lineRows(*m_page)).size() >= 3; }, 30000))
            << "AbiWord never painted the document's first lines";
    }

    void TearDown() override
    {
        // A failed run must not leave a key held on the shared display.
        xdotool({ QStringLiteral("keyup"), QStringLiteral("Alt_L"), QStringLiteral("keyup"),
            QStringLiteral("Shift_L") });
        PlimProgramFixture::TearDown();
    }

    // The surface AbiWord paints its pages on, where the bus places it.
    std::optional<Rect> pageFrame()
    {
        const AXResult<AXUIElement> hit = accessibility().copyElementAtPosition(
            accessibility().createSystemWide(), float(80 + 450), float(60 + 400));
        if (!hit.ok()
            || atspitest::stringOf(accessibility(), hit.value(), QStringLiteral("AXSubrole"))
                != QStringLiteral("AXCanvas")) {
            return std::nullopt;
        }
        return atspitest::frameOf(accessibility(), hit.value());
    }

    // The middle rows of the lines of words on the page, top to bottom, on a grab of the screen:
    // each paragraph of the document is one line there. The band looked at lies inside every
    // line's words and away from the page's edges.
    static std::vector<int> lineRows(const Rect& page)
    {
        const QImage screen = desktop::grabScreen();
        const int left = int(page.minX() + page.width() * 0.2);
        const int right = int(page.minX() + page.width() * 0.5);
        std::vector<std::pair<int, int>> runs;
        for (int y = int(page.minY()); y < int(page.maxY()) && y < screen.height(); ++y) {
            int dark = 0;
            for (int x = left; x < right && x < screen.width(); ++x) {
                dark += qGray(screen.pixel(x, y)) < 110 ? 1 : 0;
            }
            // Words leave light pixels between their strokes; an edge or a rule is dark all along.
            if (dark == 0 || dark > (right - left) * 9 / 10) {
                continue;
            }
            // A gap of a row or two is the space above a letter's dot or accent, not between lines.
            if (!runs.empty() && y - runs.back().second <= 2) {
                runs.back().second = y;
            } else {
                runs.emplace_back(y, y);
            }
        }
        std::vector<int> rows;
        for (const auto& [top, bottom] : runs) {
            if (bottom - top >= 5) {
                rows.push_back((top + bottom) / 2);
            }
        }
        return rows;
    }

    // A point on the words of the document's paragraph `index` (0 the first).
    QPoint onParagraph(std::size_t index) const
    {
        return QPoint(int(m_page->minX() + m_page->width() * 0.35), m_lines.at(index));
    }

    void expectNoChrome(const QString& text)
    {
        for (const QString& words : abiWordChrome) {
            EXPECT_FALSE(text.contains(words)) << "the copy took the window's menus and tool bars:\n"
                                               << text.toStdString();
        }
    }

    test::WordProcessor m_words;
    std::optional<Rect> m_page;
    std::vector<int> m_lines;
};

// Nothing selected: the page shares none of its words, so the copy takes nothing, leaves the
// clipboard as it was, and tells the user to select the words or take a picture.
TEST_F(AbiWordRoadDesktopTest, TheCopyKeyOverAParagraphItDoesNotShareCopiesNothingAndSaysSo)
{
    const QString before = QStringLiteral("held before the copy");
    ASSERT_TRUE(test::setClipboardText(before.toUtf8()));
    launch();
    const QPoint target = onParagraph(1);
    desktop::saveForReview(desktop::grabScreen(), QStringLiteral("abiword-copy-point"));

    ASSERT_TRUE(test::aimAndPress(target.x(), target.y(), QStringLiteral("c")));
    EXPECT_TRUE(waitFor([&] { return shownWindowWith(QStringLiteral("doesn't share this text")).has_value(); }))
        << "the user was not told that the page shares no text\nlog:\n" << programErrors().toStdString();
    const QString held = test::clipboardText();
    EXPECT_EQ(held, before) << "log:\n" << programErrors().toStdString();
    expectNoChrome(held);
    EXPECT_FALSE(programErrors().contains("plim ok")) << programErrors().toStdString();
}

// A region over the first paragraphs, inside the page: nothing on the bus shows them, so the
// region reads nothing, says so, and leaves the clipboard as it was.
TEST_F(AbiWordRoadDesktopTest, ARegionOverThePageReadsNothingAndSaysSo)
{
    const QString before = QStringLiteral("held before the region");
    ASSERT_TRUE(test::setClipboardText(before.toUtf8()));
    launch();
    const QPoint from = onParagraph(0) - QPoint(60, 8);
    const QPoint to = onParagraph(2) + QPoint(200, 8);

    const QString failure = test::anchorAndDragRegion(
        from, to, 8, [&] { return programErrors().contains("aim: region anchored"); });
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_TRUE(test::copyAndLetGo());
    EXPECT_TRUE(waitFor([&] { return shownWindowWith(QStringLiteral("Nothing readable in this region")).has_value(); }))
        << "log:\n" << programErrors().toStdString();
    const QString held = test::clipboardText();
    EXPECT_EQ(held, before) << "log:\n" << programErrors().toStdString();
    expectNoChrome(held);
}

} // namespace
} // namespace plim
