// The main road over gedit on a real X server, driven only from outside the program: gedit keeps
// its text views in a tabbed container that stops GTK's own hit test. The copy key over a
// paragraph with nothing selected plims the paragraph, and twice in a row two paragraphs, both
// kept by the history in order; with a line selected it plims the selection, naming the editor
// and the document (which gedit names only in its window title); the picture key plims the
// paragraph with a picture of it; the paste key over a second window of the same editor pastes
// the plim there, at its cursor. A region anchored on the first line of a long document, dragged
// below the text view, scrolls the document to its end and plims every line once, in order.
// Runs inside the virtual desktop (scripts/vdesk) with a window manager (openbox).
#include "GeditEditor.h"
#include "RoadDriving.h"

#include <QElapsedTimer>

#include <iostream>

namespace plim {
namespace {

using test::aimAndPress;
using test::GeditEditor;
using test::waitFor;
using test::waitForPlimOf;
using test::xdotool;

// Three paragraphs, the first of two lines: a text of a few rows reads as a single field, not as
// lines and paragraphs.
const QString firstLine = QStringLiteral("Field notes begin with the weather at dawn.");
const QString geditFirstParagraph = firstLine + QStringLiteral("\nThe wind came from the west.");
const QString geditSecondParagraph = QStringLiteral("The river rose two hands overnight.");
const QString thirdParagraph = QStringLiteral("Nobody crossed the ford today.");
const QString geditNotes = geditFirstParagraph + QStringLiteral("\n\n") + geditSecondParagraph + QStringLiteral("\n\n")
    + thirdParagraph + QStringLiteral("\n");

class GeditRoadDesktopTest : public test::PlimProgramFixture {
protected:
    GeditRoadDesktopTest()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }

    void SetUp() override
    {
        PlimProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (!GeditEditor::installed()) {
            GTEST_SKIP() << "gedit is not installed (scripts/setup installs it)";
        }
        if (!accessibility().isProcessTrusted()) {
            GTEST_SKIP() << "needs the accessibility bus of the virtual desktop";
        }
        m_view = m_editor.open(accessibility(), QStringLiteral("river.txt"), geditNotes, QRect(60, 60, 700, 500));
        ASSERT_TRUE(m_view);
    }

    void TearDown() override
    {
        // A failed drag must not leave the modifier held on the shared display.
        xdotool({ QStringLiteral("keyup"), QStringLiteral("Alt_L") });
        PlimProgramFixture::TearDown();
    }

    std::optional<Point> middleOf(const QString& words)
    {
        return GeditEditor::middleOf(accessibility(), *m_view, AXRange { geditNotes.indexOf(words) + 2, 6 });
    }

    // A region anchored on the first line of a 40-line log, dragged below the view, scrolls it to
    // its end and plims every line once in order.
    void expectRegionBelowTheLogPlimsEveryLineOnce(bool quick);

    GeditEditor m_editor;
    std::optional<AXUIElement> m_view;
};

TEST_F(GeditRoadDesktopTest, TheCopyKeyWithNothingSelectedPlimsTheParagraphUnderThePointer)
{
    const std::optional<Point> target = middleOf(geditSecondParagraph);
    ASSERT_TRUE(target);
    launch();

    ASSERT_TRUE(aimAndPress(int(target->x), int(target->y), QStringLiteral("c")));
    const QString text = waitForPlimOf(geditSecondParagraph);
    ASSERT_TRUE(text.contains(QStringLiteral("Selection:\n\"") + geditSecondParagraph + QStringLiteral("\"\n")))
        << "the clipboard holds: " << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Document: river.txt"))) << text.toStdString();
}

// One paragraph, then at once the one below it, as fast as a user's hands go: each plim holds its
// own paragraph alone, and the history keeps both, the second as the newer.
TEST_F(GeditRoadDesktopTest, TwoCopyKeysInARowPlimTwoParagraphsIntoTheHistoryInOrder)
{
    const std::optional<Point> upper = middleOf(geditSecondParagraph);
    const std::optional<Point> lower = middleOf(thirdParagraph);
    ASSERT_TRUE(upper && lower);
    launch();

    ASSERT_TRUE(aimAndPress(int(upper->x), int(upper->y), QStringLiteral("c")));
    ASSERT_TRUE(aimAndPress(int(lower->x), int(lower->y), QStringLiteral("c")));
    const QString text = waitForPlimOf(thirdParagraph);
    ASSERT_TRUE(text.contains(QStringLiteral("Selection:\n\"") + thirdParagraph + QStringLiteral("\"\n")))
        << "the clipboard holds: " << text.toStdString();
    EXPECT_FALSE(text.contains(geditSecondParagraph)) << text.toStdString();

    // Newest first: the plim of the lower paragraph, then that of the upper one, each of its own
    // paragraph alone.
    EXPECT_TRUE(recordsPlimsOf({ thirdParagraph, geditSecondParagraph }));
}

TEST_F(GeditRoadDesktopTest, TheCopyKeyOverASelectionPlimsItWithTheEditorAndTheDocument)
{
    // The first line selected, from its start.
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+Home"), QStringLiteral("shift+End") }));
    ASSERT_TRUE(waitFor([&] {
        return atspitest::stringOf(accessibility(), *m_view, QStringLiteral("AXSelectedText")) == firstLine;
    })) << "the line was not selected";
    const std::optional<Point> target = middleOf(firstLine);
    ASSERT_TRUE(target);
    launch();

    ASSERT_TRUE(aimAndPress(int(target->x), int(target->y), QStringLiteral("c")));
    const QString text = waitForPlimOf(firstLine);
    ASSERT_TRUE(text.contains(QStringLiteral("\"") + firstLine + QStringLiteral("\"")))
        << "the clipboard holds: " << text.toStdString();
    EXPECT_FALSE(text.contains(geditSecondParagraph)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Source: gedit"), Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Document: river.txt"))) << text.toStdString();
}

TEST_F(GeditRoadDesktopTest, ThePictureKeyOverAParagraphPlimsItWithAPictureOfIt)
{
    const std::optional<Point> target = middleOf(geditSecondParagraph);
    ASSERT_TRUE(target);
    launch();

    // S is the picture key: the plim's text comes first, its picture with the user's paste.
    ASSERT_TRUE(aimAndPress(int(target->x), int(target->y), QStringLiteral("s")));
    const QString text = waitForPlimOf(geditSecondParagraph);
    ASSERT_TRUE(text.contains(QStringLiteral("\"") + geditSecondParagraph + QStringLiteral("\"")))
        << "the clipboard holds: " << text.toStdString();
    EXPECT_TRUE(waitFor([&] { return programErrors().contains("plim ok kind=element image=true"); }))
        << "the plim was made without its picture";
}

TEST_F(GeditRoadDesktopTest, ThePasteKeyOverASecondWindowOfTheEditorPastesThePlimAtItsCursor)
{
    const std::optional<AXUIElement> other
        = m_editor.open(accessibility(), QStringLiteral("other.txt"), QString(), QRect(400, 300, 600, 400));
    ASSERT_TRUE(other);
    launch();

    // The pointer on the first paragraph of the first window, which is partly hidden behind the
    // second, in front, where the paste goes.
    const std::optional<Point> target = middleOf(geditFirstParagraph);
    ASSERT_TRUE(target);
    ASSERT_LT(target->x, 400);
    ASSERT_TRUE(aimAndPress(int(target->x), int(target->y), QStringLiteral("v")));

    const QString plim = waitForPlimOf(geditFirstParagraph);
    ASSERT_TRUE(plim.contains(geditFirstParagraph)) << "the clipboard holds: " << plim.toStdString();
    QString pasted;
    EXPECT_TRUE(waitFor([&] {
        pasted = atspitest::stringOf(accessibility(), *other, QStringLiteral("AXValue")).value_or(QString());
        return !pasted.isEmpty();
    },
        30000))
        << "nothing was pasted into the second window";
    EXPECT_EQ(pasted, plim);
}

// The first region in a window the program has not read yet: the application tells a whole window
// slowly the first time it is asked (it builds what it is asked for), and the plim of the region
// must not wait for that.
TEST_F(GeditRoadDesktopTest, TheFirstRegionInAWindowPlimsTheParagraphsItCovers)
{
    const std::optional<Point> first = middleOf(firstLine);
    const std::optional<Point> second = middleOf(geditSecondParagraph);
    const std::optional<Rect> frame = atspitest::frameOf(accessibility(), *m_view);
    ASSERT_TRUE(first && second && frame);
    launch();

    const QPoint anchor(int(frame->minX()) + 4, int(first->y) - 10);
    const QString failure = test::anchorAndDragRegion(anchor, QPoint(int(frame->minX()) + 420, int(second->y) + 10), 16,
        [&] { return programErrors().contains("aim: region anchored"); });
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_TRUE(test::copyAndLetGo());
    const QString text = waitForPlimOf(QStringLiteral("Field notes"));
    EXPECT_TRUE(test::linesOutOfPlace(text, { firstLine, QStringLiteral("The wind came from the west."), geditSecondParagraph })
                    .isEmpty())
        << text.toStdString() << "\nlog:\n" << programErrors().toStdString();
    EXPECT_FALSE(text.contains(thirdParagraph)) << text.toStdString();
}

QString logEntry(int n)
{
    return QStringLiteral("Entry %1 of the long log").arg(n, 2, 10, QLatin1Char('0'));
}

// `quick`: the region is held 30 px below the view, where it scrolls fastest. How long the view
// took to show its last line is printed; the benchmarks measure speed.
void GeditRoadDesktopTest::expectRegionBelowTheLogPlimsEveryLineOnce(bool quick)
{
    constexpr int entries = 40;
    QString log;
    for (int n = 1; n <= entries; ++n) {
        log += logEntry(n) + QLatin1Char('\n');
    }
    const std::optional<AXUIElement> view
        = m_editor.open(accessibility(), QStringLiteral("log.txt"), log, QRect(60, 60, 600, 320));
    ASSERT_TRUE(view);
    const auto middleOfEntry = [&](int n) {
        return GeditEditor::middleOf(accessibility(), *view, AXRange { log.indexOf(logEntry(n)), 5 });
    };
    const std::optional<Rect> frame = atspitest::frameOf(accessibility(), *view);
    const std::optional<Point> first = middleOfEntry(1);
    const std::optional<Point> second = middleOfEntry(2);
    ASSERT_TRUE(frame && first && second);
    const auto shows = [&](int n) {
        const std::optional<Point> middle = middleOfEntry(n);
        return middle && frame->contains(*middle);
    };
    ASSERT_FALSE(shows(entries)) << "the document fits its window: nothing to scroll";
    launch();

    // The region is anchored on the first line before the pointer moves: the program, just
    // started, may get Alt and R together, before its aim has armed. R's place is then read as
    // it arrives, and on a loaded machine that read can come after a hand's first step, which
    // follows R within milliseconds.
    const QPoint anchor(int(first->x), int(first->y));
    const QString failure = test::anchorAndDragRegion(anchor,
        QPoint(anchor.x() + 200, int(frame->maxY()) + (quick ? 30 : 20)), int(second->y - first->y),
        [&] { return programErrors().contains("aim: region anchored"); });
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    QElapsedTimer held;
    held.start();
    EXPECT_TRUE(waitFor([&] { return shows(entries); }, 60000)) << "the document never scrolled to its end";
    const double seconds = double(held.elapsed()) / 1000;
    std::cout << "document of " << entries << " lines read whole in " << seconds << " s (" << entries / seconds
              << " lines/s)" << std::endl;
    ASSERT_TRUE(test::copyAndLetGo());
    const QString text = waitForPlimOf(logEntry(1));
    ASSERT_TRUE(text.contains(QStringLiteral("[/Context]"))) << "the clipboard holds: " << text.toStdString();
    QStringList lines;
    for (int n = 1; n <= entries; ++n) {
        lines << logEntry(n);
    }
    const QStringList wrong = test::linesOutOfPlace(text, lines);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString() << " in:\n" << text.toStdString();
}

TEST_F(GeditRoadDesktopTest, ARegionDraggedBelowALongDocumentScrollsItAndPlimsEveryLineOnce)
{
    expectRegionBelowTheLogPlimsEveryLineOnce(false);
}

TEST_F(GeditRoadDesktopTest, ALogOfFortyLinesHeldThirtyPixelsBelowIsReadWholeOnceInOrder)
{
    expectRegionBelowTheLogPlimsEveryLineOnce(true);
}

} // namespace
} // namespace plim
