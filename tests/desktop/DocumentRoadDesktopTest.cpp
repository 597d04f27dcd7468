// The main road on applications whose toolkits read their text differently, on a real X server and
// driven only from outside the program: an office word processor with a document of several pages
// (each paragraph an element that the user types into), a GTK 4 editor (positions in window
// coordinates only) and a KDE editor (no character under a point). Each road runs on each:
// the copy key with nothing selected, two copies in a row, a region within the window, the paste
// key, the picture key, and a plim found again in the history and pasted. Where the toolkit tells
// no position, a copy takes the whole text and the program says so; its lines stay lines.
// Runs inside the virtual desktop (scripts/vdesk) with a window manager (openbox).
#include "DocumentApp.h"
#include "HarbourDocument.h"
#include "RoadDriving.h"

#include <QElapsedTimer>

#include <iostream>

namespace plim {
namespace {

using test::aimAndPress;
using test::DocumentApp;
using test::waitFor;
using test::waitForPlimOf;
using test::xdotool;

using test::harbour::evening;
using test::harbour::morning;
using test::harbour::noon;

class DocumentRoadDesktopTest : public test::PlimProgramFixture,
                                public ::testing::WithParamInterface<DocumentApp::Kind (*)()> {
protected:
    DocumentRoadDesktopTest()
        : PlimProgramFixture(WindowManager::openbox)
        , m_app(GetParam()())
    {
    }

    void SetUp() override
    {
        PlimProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (!m_app.installed()) {
            GTEST_SKIP() << m_app.kind().program.toStdString() << " is not installed (scripts/setup installs it)";
        }
        if (!accessibility().isProcessTrusted()) {
            GTEST_SKIP() << "needs the accessibility bus of the virtual desktop";
        }
        ASSERT_TRUE(m_app.open(accessibility(), test::harbour::paragraphs(), QSize(900, 700)));
    }

    void TearDown() override
    {
        // A failed drag must not leave the modifier held on the shared display.
        xdotool({ QStringLiteral("keyup"), QStringLiteral("Alt_L") });
        m_app.stop();
        PlimProgramFixture::TearDown();
    }

    std::optional<Point> pointOn(const QString& paragraph) { return m_app.pointOn(accessibility(), paragraph); }

    // That `text` is a plim of `paragraph` alone from the application, or, where the toolkit
    // tells no position, of the whole text with its lines kept, said so to the user.
    void expectPlimOf(const QString& text, const QString& paragraph)
    {
        ASSERT_TRUE(text.contains(QStringLiteral("[/Context]"))) << "the clipboard holds: " << text.toStdString();
        if (m_app.kind().knowsPositions) {
            EXPECT_TRUE(text.contains(QStringLiteral("Selection:\n\"") + paragraph + QLatin1Char('"'))) << text.toStdString();
            for (const QString& other : { morning, noon, evening }) {
                EXPECT_TRUE(other == paragraph || !text.contains(other)) << text.toStdString();
            }
        } else {
            EXPECT_TRUE(text.contains(morning + QLatin1Char('\n') + noon + QLatin1Char('\n') + evening))
                << text.toStdString();
            EXPECT_TRUE(waitFor([&] { return programErrors().contains("whole=true"); }))
                << "the user was not told that the whole text was taken\nlog:\n" << programErrors().toStdString();
        }
    }

    DocumentApp m_app;
};

TEST_P(DocumentRoadDesktopTest, TheCopyKeyWithNothingSelectedPlimsTheParagraphUnderThePointer)
{
    const std::optional<Point> target = pointOn(noon);
    ASSERT_TRUE(target) << "the application places no character of the paragraph";
    launch();

    ASSERT_TRUE(aimAndPress(int(target->x), int(target->y), QStringLiteral("c")));
    expectPlimOf(waitForPlimOf(noon), noon);
}

// One paragraph, then at once the one below it: the history keeps both, the second as the newer.
// Where every copy takes the whole text, the two are the same and the history keeps them as one.
TEST_P(DocumentRoadDesktopTest, TwoCopyKeysInARowPlimTwoParagraphsIntoTheHistoryInOrder)
{
    const std::optional<Point> upper = pointOn(morning);
    const std::optional<Point> lower = pointOn(evening);
    ASSERT_TRUE(upper && lower);
    launch();

    ASSERT_TRUE(aimAndPress(int(upper->x), int(upper->y), QStringLiteral("c")));
    ASSERT_TRUE(aimAndPress(int(lower->x), int(lower->y), QStringLiteral("c")));
    const QString text = waitForPlimOf(evening);
    expectPlimOf(text, evening);
    if (m_app.kind().knowsPositions) {
        EXPECT_TRUE(recordsPlimsOf({ evening, morning }));
    } else {
        EXPECT_TRUE(waitFor([&] { return programErrors().count("plim ok kind=element") >= 2; }))
            << programErrors().toStdString();
        EXPECT_TRUE(recordsTextWith(morning));
    }
}

// A region over the second and third paragraphs, well inside the window: both, each on its own
// line, and nothing of the paragraphs around them.
TEST_P(DocumentRoadDesktopTest, ARegionWithinTheWindowPlimsTheParagraphsItCovers)
{
    const std::optional<Point> from = pointOn(noon);
    const std::optional<Point> to = pointOn(evening);
    ASSERT_TRUE(from && to);
    launch();

    // From just above the second paragraph's words to just below the third's, across the window.
    const QPoint start(40 + 80, int(from->y) - 6);
    const QString failure = test::anchorAndDragRegion(start, QPoint(80 + 860, int(to->y) + 6), 8,
        [&] { return programErrors().contains("aim: region anchored"); });
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_TRUE(test::copyAndLetGo());
    const QString text = waitForPlimOf(noon);
    ASSERT_TRUE(text.contains(QStringLiteral("[/Context]"))) << "the clipboard holds: " << text.toStdString()
                                                             << "\nlog:\n" << programErrors().toStdString();
    EXPECT_TRUE(text.contains(evening)) << text.toStdString();
    EXPECT_FALSE(text.contains(noon + QLatin1Char(' ') + evening)) << "lines joined: " << text.toStdString();
    if (m_app.kind().knowsPositions) {
        EXPECT_FALSE(text.contains(morning)) << text.toStdString();
    } else {
        // No line placed: the whole text, line by line, and the user told so.
        EXPECT_TRUE(text.contains(morning + QLatin1Char('\n') + noon + QLatin1Char('\n') + evening))
            << text.toStdString();
        EXPECT_TRUE(waitFor([&] { return programErrors().contains("whole=true"); }))
            << "the user was not told that the whole text was taken\nlog:\n" << programErrors().toStdString();
    }
}

// A region anchored on the first paragraph and held 30 px below the window scrolls the document
// under it: once its last paragraph has shown, the plim holds every paragraph once, in order. How
// long the document took to show it is printed; the benchmarks measure speed.
TEST_P(DocumentRoadDesktopTest, ARegionHeldBelowTheWindowScrollsItAndPlimsEachParagraphOnceInOrder)
{
    const QStringList& lines = m_app.paragraphs();
    const qsizetype last = lines.size() - 1;
    // A window lower than the document in any of the toolkits' fonts.
    constexpr int height = 420;
    ASSERT_TRUE(m_app.resize(QSize(900, height)));
    // A line shows when it lies in the window below the line before it: a KDE editor component
    // places every line out of view at the top of its view.
    const auto shows = [&](qsizetype line) {
        const std::optional<Point> at = pointOn(lines[line]);
        const std::optional<Point> before = pointOn(lines[line - 1]);
        return at && before && at->y > before->y && before->y > 60 && at->y < 60 + height;
    };
    ASSERT_TRUE(waitFor([&] { return !shows(last) && shows(1); }))
        << "the document fits its window: nothing to scroll";
    const std::optional<Point> from = pointOn(morning);
    ASSERT_TRUE(from);
    launch();

    const QPoint start(int(from->x) - 20, int(from->y));
    const QString failure = test::anchorAndDragRegion(start, QPoint(80 + 700, 60 + height + 30), 16,
        [&] { return programErrors().contains("aim: region anchored"); });
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    QElapsedTimer held;
    held.start();
    EXPECT_TRUE(waitFor([&] { return shows(last); }, 60000)) << "the document never scrolled to its end";
    const double seconds = double(held.elapsed()) / 1000;
    std::cout << lines.size() << " paragraphs shown in " << seconds << " s" << std::endl;
    ASSERT_TRUE(test::copyAndLetGo());
    const QString text = waitForPlimOf(morning);
    ASSERT_TRUE(text.contains(QStringLiteral("[/Context]"))) << "the clipboard holds: " << text.toStdString();
    const QStringList wrong = test::linesOutOfPlace(text, lines);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString() << " in:\n"
                                 << text.toStdString() << "\nlog:\n" << programErrors().toStdString();
}

// The paste key over a paragraph plims it and pastes the plim at the document's cursor (its start).
TEST_P(DocumentRoadDesktopTest, ThePasteKeyPastesThePlimAtTheCursor)
{
    const std::optional<Point> target = pointOn(evening);
    ASSERT_TRUE(target);
    launch();

    ASSERT_TRUE(aimAndPress(int(target->x), int(target->y), QStringLiteral("v")));
    const QString plim = waitForPlimOf(evening);
    ASSERT_TRUE(plim.contains(QStringLiteral("[/Context]"))) << "the clipboard holds: " << plim.toStdString();
    const QString firstLine = plim.section(QLatin1Char('\n'), 0, 0);
    QString shown;
    EXPECT_TRUE(waitFor(
        [&] {
            const std::optional<AXUIElement> holder = m_app.elementHolding(accessibility(), firstLine);
            shown = holder ? atspitest::stringOf(accessibility(), *holder, QStringLiteral("AXValue")).value_or(QString())
                           : QString();
            return !shown.isEmpty();
        },
        30000))
        << "nothing of the plim (" << firstLine.toStdString() << ") reached the document\nlog:\n"
        << programErrors().toStdString();
}

TEST_P(DocumentRoadDesktopTest, ThePictureKeyOverAParagraphPlimsItWithAPictureOfIt)
{
    const std::optional<Point> target = pointOn(noon);
    ASSERT_TRUE(target);
    launch();

    ASSERT_TRUE(aimAndPress(int(target->x), int(target->y), QStringLiteral("s")));
    const QString text = waitForPlimOf(noon);
    ASSERT_TRUE(text.contains(QStringLiteral("[/Context]"))) << "the clipboard holds: " << text.toStdString();
    EXPECT_TRUE(waitFor([&] { return programErrors().contains("plim ok kind=element image=true"); }))
        << "the plim was made without its picture\nlog:\n" << programErrors().toStdString();
}

// A plim, then other copies; the history's search finds the plim by its words and Return pastes
// it at the document's cursor.
TEST_P(DocumentRoadDesktopTest, APlimFoundInTheHistoryIsPastedIntoTheDocument)
{
    const std::optional<Point> target = pointOn(evening);
    ASSERT_TRUE(target);
    launch();

    ASSERT_TRUE(aimAndPress(int(target->x), int(target->y), QStringLiteral("c")));
    ASSERT_TRUE(waitForPlimOf(evening).contains(QStringLiteral("[/Context]")));
    ASSERT_TRUE(recordsTextWith(QStringLiteral("Evening brings")));
    ASSERT_TRUE(test::setClipboardText("a newer clip"));
    ASSERT_TRUE(recordsTextWith(QStringLiteral("a newer clip")));

    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("super+shift+v") }));
    ASSERT_TRUE(waitFor([&] { return shownWindowWith(QStringLiteral("a newer clip")).has_value(); }))
        << "the shortcut did not open the history";
    ASSERT_TRUE(xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
        QStringLiteral("ferry back") }));
    EXPECT_TRUE(waitFor([&] { return !shownWindowWith(QStringLiteral("a newer clip")).has_value(); }))
        << "the search did not narrow the list";
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
    EXPECT_TRUE(waitFor(
        [&] {
            const std::optional<AXUIElement> holder = m_app.elementHolding(accessibility(), QStringLiteral("[Context]"));
            return holder.has_value();
        },
        30000))
        << "the plim was not pasted into the document\nlog:\n" << programErrors().toStdString();
}

std::string kindName(const ::testing::TestParamInfo<DocumentApp::Kind (*)()>& info)
{
    return info.param().name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Toolkits, DocumentRoadDesktopTest,
    ::testing::Values(&test::libreOfficeWriter, &test::gnomeTextEditor, &test::kwrite), kindName);

} // namespace
} // namespace plim
