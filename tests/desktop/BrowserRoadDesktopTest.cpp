// The main road over a web page in Firefox ESR on a real X server, driven only from outside the
// program: the test serves a page on 127.0.0.1, the pointer rests on a paragraph and the copy key
// plims it with the page's title and address as context; a second copy key at once on the
// paragraph just below plims that one, though the preview panel of the first hangs there; the
// picture key plims a paragraph with a picture of it. A region anchored on the first row of a box
// that scrolls its list, dragged below the box, scrolls the box to its end and plims every row
// once in order; the same on the lines of a page that scrolls as a whole. A copy while a list that
// scrolls on its own still scrolls plims only the items the list has shown. The copy key over the
// page's password input, with the keyboard in it, plims the field by its name and never the
// password, on the clipboard, in the history or in the log. Runs inside the virtual desktop
// (scripts/vdesk) with a window manager (openbox).
#include "FirefoxBrowser.h"
#include "RoadDriving.h"

#include <QElapsedTimer>

#include <iostream>

namespace plim {
namespace {

using test::aimAndPress;
using test::FirefoxBrowser;
using test::waitFor;
using test::waitForPlimOf;

// A list that scrolls on its own, below the page's two paragraphs and above its password input: a
// list given "overflow: auto", which the browser names by what it holds, not as a scroll area.
constexpr int listItems = 40;

QString itemText(int item)
{
    return QStringLiteral("Item %1 of the list").arg(item, 2, 10, QLatin1Char('0'));
}

QByteArray listBoxMarkup()
{
    QByteArray items;
    for (int item = 1; item <= listItems; ++item) {
        items += "<li>" + itemText(item).toUtf8() + "</li>";
    }
    return "<style>#items { height: 200px; overflow: auto; margin: 10px 0; padding: 0 0 0 30px; width: "
           "300px; }"
           " #items li { height: 25px; line-height: 25px; }</style><ul id=\"items\">"
        + items + "</ul>";
}

class BrowserRoadDesktopTest : public test::FirefoxRoadFixture {
protected:
    // `more`: markup of the test's own, below the page's two paragraphs.
    explicit BrowserRoadDesktopTest(const QByteArray& more = {})
        : FirefoxRoadFixture(more)
    {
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

    void TearDown() override
    {
        // A failed run must not leave the modifier held on the shared display.
        test::xdotool({ QStringLiteral("keyup"), QStringLiteral("Alt_L") });
        PlimProgramFixture::TearDown();
    }

    // Copies while the modifier is still held, lets it go, and waits for the clipboard to hold a
    // plim with `first` in it.
    static QString copyAndRelease(const QString& first)
    {
        EXPECT_TRUE(test::xdotool({ QStringLiteral("sleep"), QStringLiteral("0.5"), QStringLiteral("key"),
            QStringLiteral("c"), QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("keyup"),
            QStringLiteral("Alt_L") }));
        return waitForPlimOf(first);
    }

    // The plim holds the texts `name(1)` to `name(FirefoxBrowser::rowCount)` each once, in order.
    static void expectEveryOneOnceInOrder(const QString& text, QString (*name)(int))
    {
        EXPECT_TRUE(text.contains(FirefoxBrowser::pageTitle)) << text.toStdString();
        QStringList wrong;
        qsizetype from = 0;
        for (int row = 1; row <= FirefoxBrowser::rowCount; ++row) {
            const QString wanted = name(row);
            const qsizetype count = text.count(wanted);
            const qsizetype at = text.indexOf(wanted, from);
            if (count != 1 || at < 0) {
                wrong << QStringLiteral("%1 (%2 times%3)").arg(wanted).arg(count).arg(
                    count == 1 ? QStringLiteral(", out of order") : QString());
            }
            from = std::max(from, at);
        }
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString() << " in:\n"
                                     << text.toStdString();
    }

    // Whether the text `text` shows inside `area` now.
    bool showsWithin(const QString& text, const Rect& area)
    {
        const std::optional<Rect> frame = m_browser.frameOfText(accessibility(), text);
        return frame && frame->minY() >= area.minY() - 1 && frame->maxY() <= area.maxY() + 1;
    }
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
    EXPECT_TRUE(waitFor([&] { return programErrors().contains("image=true"); }))
        << "the plim was made without its picture";
}

// The first region on a page the program has not read yet plims the lines it covers.
TEST_F(BrowserRoadDesktopTest, TheFirstRegionOnAPagePlimsTheLinesItCovers)
{
    const std::optional<Rect> first = m_browser.frameOfText(accessibility(), FirefoxBrowser::lineText(1));
    const std::optional<Rect> third = m_browser.frameOfText(accessibility(), FirefoxBrowser::lineText(3));
    ASSERT_TRUE(first && third);
    launch();

    ASSERT_TRUE(test::dragRegion(QPoint(int(first->minX()) - 4, int(first->minY()) + 2),
        QPoint(int(first->minX()) + 300, int(third->maxY()) - 2), int(first->height())));
    const QString text = copyAndRelease(FirefoxBrowser::lineText(1));
    const QStringList wrong = test::linesOutOfPlace(
        text, { FirefoxBrowser::lineText(1), FirefoxBrowser::lineText(2), FirefoxBrowser::lineText(3) });
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString() << " in:\n"
                                 << text.toStdString() << "\nlog:\n" << programErrors().toStdString();
    EXPECT_FALSE(text.contains(FirefoxBrowser::lineText(4))) << text.toStdString();
}

TEST_F(BrowserRoadDesktopTest, ARegionDraggedBelowAScrollingBoxScrollsItAndPlimsEveryRowOnce)
{
    const std::optional<Rect> box = m_browser.frameOfBox(accessibility());
    const std::optional<Rect> first = m_browser.frameOfText(accessibility(), FirefoxBrowser::rowText(1));
    ASSERT_TRUE(box && first);
    ASSERT_FALSE(showsWithin(FirefoxBrowser::rowText(FirefoxBrowser::rowCount), *box));
    launch();

    ASSERT_TRUE(test::dragRegion(QPoint(int(first->minX()) + 4, int(first->midY())),
        QPoint(int(box->midX()), int(box->maxY()) + 30), int(first->height())));
    EXPECT_TRUE(waitFor([&] { return showsWithin(FirefoxBrowser::rowText(FirefoxBrowser::rowCount), *box); }, 60000))
        << "the box never scrolled to its last row";
    const QString text = copyAndRelease(FirefoxBrowser::rowText(1));
    expectEveryOneOnceInOrder(text, &FirefoxBrowser::rowText);
    EXPECT_FALSE(text.contains(FirefoxBrowser::lineText(1))) << text.toStdString() << "\nlog:\n"
                                                              << programErrors().toStdString();
}

// Held 30 px below the box, the region scrolls its 40 rows through, and what it reads is every row
// once, in order. How long that took is printed; the benchmarks measure speed.
TEST_F(BrowserRoadDesktopTest, ABoxOfFortyRowsHeldThirtyPixelsBelowIsReadWholeOnceInOrder)
{
    const std::optional<Rect> box = m_browser.frameOfBox(accessibility());
    const std::optional<Rect> first = m_browser.frameOfText(accessibility(), FirefoxBrowser::rowText(1));
    ASSERT_TRUE(box && first);
    launch();

    ASSERT_TRUE(test::dragRegion(QPoint(int(first->minX()) + 4, int(first->midY())),
        QPoint(int(box->midX()), int(box->maxY()) + 30), int(first->height())));
    QElapsedTimer held;
    held.start();
    const bool whole
        = waitFor([&] { return showsWithin(FirefoxBrowser::rowText(FirefoxBrowser::rowCount), *box); }, 60000);
    const double seconds = double(held.elapsed()) / 1000;
    const QString text = copyAndRelease(FirefoxBrowser::rowText(1));
    std::cout << "box of " << FirefoxBrowser::rowCount << " rows read whole in " << seconds << " s ("
              << FirefoxBrowser::rowCount / seconds << " rows/s)" << std::endl;
    EXPECT_TRUE(whole) << "the box never scrolled to its last row";
    expectEveryOneOnceInOrder(text, &FirefoxBrowser::rowText);
}

TEST_F(BrowserRoadDesktopTest, ARegionDraggedBelowThePageScrollsItAndPlimsEveryLineOnce)
{
    const std::optional<AXUIElement> page = m_browser.document(accessibility());
    const std::optional<Rect> view = page ? atspitest::frameOf(accessibility(), *page) : std::nullopt;
    const std::optional<Rect> first = m_browser.frameOfText(accessibility(), FirefoxBrowser::lineText(1));
    ASSERT_TRUE(view && first);
    ASSERT_FALSE(showsWithin(FirefoxBrowser::lineText(FirefoxBrowser::rowCount), *view));
    launch();

    ASSERT_TRUE(test::dragRegion(QPoint(int(first->minX()) + 4, int(first->midY())),
        QPoint(int(first->minX()) + 200, int(view->maxY()) + 20), int(first->height())));
    EXPECT_TRUE(
        waitFor([&] { return showsWithin(FirefoxBrowser::lineText(FirefoxBrowser::rowCount), *view); }, 60000))
        << "the page never scrolled to its last line";
    const QString text = copyAndRelease(FirefoxBrowser::lineText(1));
    expectEveryOneOnceInOrder(text, &FirefoxBrowser::lineText);
}

TEST_F(BrowserRoadDesktopTest, TheCopyKeyOverThePasswordInputNeverCopiesThePassword)
{
    const std::optional<AXUIElement> page = m_browser.document(accessibility());
    ASSERT_TRUE(page);
    const std::optional<AXUIElement> field = atspitest::findElement(accessibility(), *page,
        [&](const AXUIElement& element) {
            return atspitest::stringOf(accessibility(), element, QStringLiteral("AXSubrole"))
                == QStringLiteral("AXSecureTextField");
        });
    const std::optional<Rect> frame = field ? atspitest::frameOf(accessibility(), *field) : std::nullopt;
    ASSERT_TRUE(frame) << "the page's password input is not on the accessibility bus";
    const int x = int(frame->midX());
    const int y = int(frame->midY());
    // The user clicked into the field, as when typing the password.
    ASSERT_TRUE(test::xdotool({ QStringLiteral("mousemove"), QString::number(x), QString::number(y),
        QStringLiteral("click"), QStringLiteral("1") }));
    ASSERT_TRUE(test::setClipboardText("before the copy key"));
    launch();

    ASSERT_TRUE(aimAndPress(x, y, QStringLiteral("c")));
    const QString text = test::waitForContextText();
    ASSERT_TRUE(text.contains(QStringLiteral("[/Context]"))) << "the clipboard holds: " << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Password"))) << text.toStdString();
    EXPECT_TRUE(text.contains(m_browser.address())) << text.toStdString();
    std::vector<QString> recorded;
    EXPECT_TRUE(waitFor([&] { return !(recorded = recordedTexts()).empty(); }))
        << "the plim never reached the history";

    const QByteArray secret = FirefoxBrowser::password.toUtf8();
    const QByteArray secretInUtf16(
        reinterpret_cast<const char*>(FirefoxBrowser::password.utf16()), FirefoxBrowser::password.size() * 2);
    for (const QString& target : test::clipboardTargets()) {
        if (target != QLatin1String("TARGETS")) {
            EXPECT_FALSE(test::clipboardOut(target).contains(secret))
                << "the password is on the clipboard as " << target.toStdString();
        }
    }
    const QByteArray stored = storedBytes();
    EXPECT_FALSE(stored.contains(secret)) << "the password is in a file the program keeps";
    EXPECT_FALSE(stored.contains(secretInUtf16)) << "the password is in a file the program keeps";
    EXPECT_FALSE(programErrors().contains(secret)) << "the password is in the program's log";
}

class BrowserListBoxDesktopTest : public BrowserRoadDesktopTest {
protected:
    BrowserListBoxDesktopTest()
        : BrowserRoadDesktopTest(listBoxMarkup())
    {
    }
};

// The region anchored on the list's first item and held below the list; the copy key goes while
// the list still scrolls. The plim holds the items from the first, each once, in order, no further
// than the list has shown, and nothing of the page around the list: not the paragraph above it,
// which the region, carried up with the items, reaches over, nor what lies below it in the region.
TEST_F(BrowserListBoxDesktopTest, ACopyWhileTheListStillScrollsPlimsOnlyItsItemsShownFromTheFirst)
{
    const std::optional<Rect> first = m_browser.frameOfText(accessibility(), itemText(1));
    ASSERT_TRUE(first);
    // The list's items begin at its top, and it is 200 px high.
    const Rect list(first->minX(), first->minY(), first->width(), 200);
    // Whether the list has shown the item: it lies within the list, or has gone on up past its top.
    const auto shownByList = [&](int item) {
        const std::optional<Rect> frame = m_browser.frameOfText(accessibility(), itemText(item));
        return frame && frame->minY() < list.maxY();
    };
    ASSERT_FALSE(shownByList(12));
    launch();

    ASSERT_TRUE(test::dragRegion(QPoint(int(first->minX()) + 4, int(first->midY())),
        QPoint(int(list.midX()), int(list.maxY()) + 30), int(first->height())));
    ASSERT_TRUE(waitFor([&] { return shownByList(12); }, 60000)) << "the list never scrolled";
    const QString text = copyAndRelease(itemText(1));
    // Once the modifier is up nothing scrolls: the items shown by now are all the plim may hold.
    int shown = 12;
    while (shown < listItems && shownByList(shown + 1)) {
        ++shown;
    }
    int last = 0;
    while (last < listItems && text.contains(itemText(last + 1))) {
        ++last;
    }
    QStringList items;
    for (int item = 1; item <= last; ++item) {
        items << itemText(item);
    }
    const QStringList wrong = test::linesOutOfPlace(text, items);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString() << " in:\n"
                                 << text.toStdString();
    EXPECT_GE(last, 12) << text.toStdString();
    EXPECT_LE(last, shown) << "items the list had not shown yet, in:\n" << text.toStdString();
    EXPECT_FALSE(text.contains(itemText(last + 1))) << text.toStdString();
    EXPECT_FALSE(text.contains(FirefoxBrowser::secondParagraph)) << text.toStdString() << "\nlog:\n"
                                                                 << programErrors().toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Password"))) << text.toStdString();
    EXPECT_FALSE(text.contains(FirefoxBrowser::rowText(1))) << text.toStdString();
}

} // namespace
} // namespace plim
