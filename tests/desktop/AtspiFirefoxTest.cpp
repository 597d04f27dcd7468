// The accessibility backend against Firefox ESR on a page served by the test: a paragraph keeps
// its words in itself rather than in a static text inside it, and must read as text all the
// same, found at its place and inside the page with its address; the box that scrolls its list
// is a scroll area that clips the rows it holds; a text area and a one-line input read by their
// kinds; the password input reads as a secure field that is never asked for its text. Runs
// inside the virtual desktop (scripts/vdesk) with a window manager.
#include "FirefoxBrowser.h"
#include "X11DesktopFixture.h"

namespace plim {
namespace {

using namespace atspitest;

class AtspiFirefoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!onVirtualDesktop()) {
            GTEST_SKIP() << "needs the virtual desktop (scripts/vdesk): no X display";
        }
        if (!test::FirefoxBrowser::installed()) {
            GTEST_SKIP() << "firefox-esr is not installed (scripts/setup installs it)";
        }
        if (!x11test::X11DesktopFixture::ensureWindowManager()) {
            GTEST_SKIP() << "openbox did not start";
        }
        backend = makeBackend();
        if (!backend->isProcessTrusted()) {
            GTEST_SKIP() << "needs the accessibility bus of the virtual desktop";
        }
        const QString trouble = browser.start(*backend);
        ASSERT_TRUE(trouble.isEmpty()) << trouble.toStdString();
    }

    static inline const QString fieldText = QStringLiteral("One line of a field");
    static inline const QString areaText = QStringLiteral("The first line of a text area");

    std::unique_ptr<AtspiAccessibility> backend;
    test::FirefoxBrowser browser { "<input value=\"" + fieldText.toUtf8() + "\"><textarea rows=\"3\">"
        + areaText.toUtf8() + "\nand its second line</textarea>" };
};

TEST_F(AtspiFirefoxTest, AParagraphReadsAsTextAtItsPlaceInsideThePage)
{
    for (const QString& words : { test::FirefoxBrowser::firstParagraph, test::FirefoxBrowser::secondParagraph }) {
        const std::optional<AXUIElement> paragraph = browser.paragraph(*backend, words);
        ASSERT_TRUE(paragraph) << words.toStdString();
        EXPECT_EQ(stringOf(*backend, *paragraph, QStringLiteral("AXRole")), QStringLiteral("AXStaticText"));
        const std::optional<Rect> frame = frameOf(*backend, *paragraph);
        ASSERT_TRUE(frame);

        // The point a few characters in, on the words themselves.
        const AXResult<AXUIElement> hit = backend->copyElementAtPosition(
            backend->createSystemWide(), float(frame->minX() + 30), float(frame->midY()));
        ASSERT_TRUE(hit.ok()) << int(hit.error());
        EXPECT_EQ(hit.value(), *paragraph);
        std::optional<AXUIElement> up = hit.value();
        while (up && stringOf(*backend, *up, QStringLiteral("AXRole")) != QStringLiteral("AXWebArea")) {
            const AXResult<AXValue> parent = backend->copyAttributeValue(*up, QStringLiteral("AXParent"));
            up = parent.ok() ? parent->asElement() : std::nullopt;
        }
        ASSERT_TRUE(up) << "the paragraph is in no page";
        const AXResult<AXValue> address = backend->copyAttributeValue(*up, QStringLiteral("AXURL"));
        ASSERT_TRUE(address.ok());
        EXPECT_EQ(address->asURL(), QUrl(browser.address()));
    }
}

// A browser gives both the entry's role; only a state tells the text area, whose lines the aim
// and the chip treat as a text area's.
TEST_F(AtspiFirefoxTest, ATextAreaReadsAsATextAreaAndAnInputAsATextField)
{
    const std::optional<AXUIElement> page = browser.document(*backend);
    ASSERT_TRUE(page);
    const auto showing = [&](const QString& text) {
        return findElement(*backend, *page, [&](const AXUIElement& element) {
            return stringOf(*backend, element, QStringLiteral("AXValue")).value_or(QString()).startsWith(text);
        });
    };
    const std::optional<AXUIElement> field = showing(fieldText);
    ASSERT_TRUE(field);
    EXPECT_EQ(stringOf(*backend, *field, QStringLiteral("AXRole")), QStringLiteral("AXTextField"));
    const std::optional<AXUIElement> area = showing(areaText);
    ASSERT_TRUE(area);
    EXPECT_EQ(stringOf(*backend, *area, QStringLiteral("AXRole")), QStringLiteral("AXTextArea"));
}

TEST_F(AtspiFirefoxTest, ThePasswordInputIsSecureAndNeverAskedForItsText)
{
    const std::optional<AXUIElement> page = browser.document(*backend);
    ASSERT_TRUE(page);
    const std::optional<AXUIElement> password = findSecureField(*backend, *page);
    ASSERT_TRUE(password);
    expectCaptureNeverAsksForText(*backend, *page, *password, test::FirefoxBrowser::password);
}

TEST_F(AtspiFirefoxTest, TheBoxThatScrollsItsListIsAScrollAreaThatClipsItsRows)
{
    const std::optional<Rect> first = browser.frameOfText(*backend, test::FirefoxBrowser::rowText(1));
    ASSERT_TRUE(first);
    const AXResult<AXUIElement> hit = backend->copyElementAtPosition(
        backend->createSystemWide(), float(first->midX()), float(first->midY()));
    ASSERT_TRUE(hit.ok());
    std::optional<AXUIElement> box = hit.value();
    while (box && stringOf(*backend, *box, QStringLiteral("AXRole")) != QStringLiteral("AXScrollArea")) {
        const AXResult<AXValue> up = backend->copyAttributeValue(*box, QStringLiteral("AXParent"));
        box = up.ok() ? up->asElement() : std::nullopt;
    }
    ASSERT_TRUE(box) << "no scroll area around the rows";
    const std::optional<Rect> boxFrame = frameOf(*backend, *box);
    ASSERT_TRUE(boxFrame);
    // The box shows 8 of its 40 rows: the list inside reaches far below it, and the last row
    // is clipped away.
    EXPECT_LT(boxFrame->height(), 25 * 10);
    const std::optional<Rect> last = browser.frameOfText(*backend, test::FirefoxBrowser::rowText(40));
    ASSERT_TRUE(last);
    EXPECT_GT(last->minY(), boxFrame->maxY());
    const std::optional<AXUIElement> page = browser.document(*backend);
    ASSERT_TRUE(page);
    EXPECT_NE(stringOf(*backend, *page, QStringLiteral("AXRole")), QStringLiteral("AXScrollArea"));
}

// A window names its document's address through the document below it. The first read walks
// the window down to it; the next asks the document it found first, and makes no walk.
TEST_F(AtspiFirefoxTest, AWindowsPageIsFoundOnceAndAskedFirstAfterwards)
{
    const std::optional<AXUIElement> page = browser.document(*backend);
    ASSERT_TRUE(page);
    std::optional<AXUIElement> window = page;
    while (window && stringOf(*backend, *window, QStringLiteral("AXRole")) != QStringLiteral("AXWindow")) {
        const AXResult<AXValue> parent = backend->copyAttributeValue(*window, QStringLiteral("AXParent"));
        window = parent.ok() ? parent->asElement() : std::nullopt;
    }
    ASSERT_TRUE(window) << "the page is in no window";
    // Firefox's own window is a document too, listed before the page: its address is the one found.
    std::vector<std::size_t> calls;
    std::optional<QString> first;
    for (int read = 0; read < 3; ++read) {
        const AtspiCallCounter::Counts before = backend->callCounter().counts();
        const AXResult<AXValue> address = backend->copyAttributeValue(*window, QStringLiteral("AXDocument"));
        calls.push_back(backend->callCounter().counts().since(before).total());
        ASSERT_TRUE(address.ok() && address->asString()) << "read " << read << ": " << int(address.error());
        EXPECT_FALSE(address->asString()->isEmpty());
        if (!first) {
            first = address->asString();
        }
        EXPECT_EQ(address->asString(), first) << "read " << read;
    }
    EXPECT_LE(calls[1], 4u) << "the second read walked the window again (" << calls[0] << " calls the first time)";
    EXPECT_LT(calls[1], calls[0]);
    EXPECT_EQ(calls[2], calls[1]);
}

} // namespace
} // namespace plim
