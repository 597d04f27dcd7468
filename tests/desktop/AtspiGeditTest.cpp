// The accessibility backend against gedit, whose text views sit in a tabbed container: GTK's hit
// test stops at the container's tab list, and the tab list's only page answers "nowhere" (-1, -1,
// -1 by -1) for its frame because its tab is hidden. The element at a point is found by looking
// through that page to the views it holds, and a capture of the window clipped to the window
// must not leave the page out as lying above the screen's corner. A text read line by line asks
// the bus for each line once, not once per line before it. Runs inside the virtual desktop
// (scripts/vdesk) with a window manager.
#include "GeditEditor.h"
#include "X11DesktopFixture.h"

namespace plim {
namespace {

using namespace atspitest;

class AtspiGeditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!onVirtualDesktop()) {
            GTEST_SKIP() << "needs the virtual desktop (scripts/vdesk): no X display";
        }
        if (!test::GeditEditor::installed()) {
            GTEST_SKIP() << "gedit is not installed (scripts/setup installs it)";
        }
        if (!x11test::X11DesktopFixture::ensureWindowManager()) {
            GTEST_SKIP() << "openbox did not start";
        }
        backend = makeBackend();
        if (!backend->isProcessTrusted()) {
            GTEST_SKIP() << "needs the accessibility bus of the virtual desktop";
        }
        view = editor.open(*backend, QStringLiteral("inside.txt"), text, QRect(60, 60, 700, 500));
        ASSERT_TRUE(view);
    }

    const QString text = QStringLiteral("A line inside the notebook.\nAnd a second one.\n");
    std::unique_ptr<AtspiAccessibility> backend;
    test::GeditEditor editor;
    std::optional<AXUIElement> view;
};

TEST_F(AtspiGeditTest, TheElementAtAPointInTheTextViewIsTheViewThroughTheTabbedContainer)
{
    std::optional<AXUIElement> tabList = view;
    while (tabList && stringOf(*backend, *tabList, QStringLiteral("AXRole")) != QStringLiteral("AXTabGroup")) {
        const AXResult<AXValue> up = backend->copyAttributeValue(*tabList, QStringLiteral("AXParent"));
        tabList = up.ok() ? up->asElement() : std::nullopt;
    }
    ASSERT_TRUE(tabList) << "the view is not inside a tabbed container";

    for (const AXRange range : { AXRange { 2, 4 }, AXRange { 30, 6 } }) {
        const std::optional<Point> middle = test::GeditEditor::middleOf(*backend, *view, range);
        ASSERT_TRUE(middle);
        const AXResult<AXUIElement> hit = backend->copyElementAtPosition(
            backend->createSystemWide(), float(middle->x), float(middle->y));
        ASSERT_TRUE(hit.ok()) << int(hit.error());
        EXPECT_EQ(hit.value(), *view) << "stopped at a "
                                      << stringOf(*backend, hit.value(), QStringLiteral("AXRole"))
                                             .value_or(QStringLiteral("?"))
                                             .toStdString();
    }
}

TEST_F(AtspiGeditTest, WithTwoDocumentsTheElementAtAPointIsTheChosenDocumentsView)
{
    // A second document opened into the same window: the container shows its tabs now, and each
    // page answers the frame of its tab only, while its view lies below the tabs.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("second.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("The second document.\n") > 0);
    file.close();
    QProcess opener;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    opener.setProcessEnvironment(environment);
    // Handed to the running editor, which opens it as a tab of its active window.
    opener.start(QStringLiteral("gedit"), { file.fileName() });
    ASSERT_TRUE(opener.waitForStarted(5000));
    const AXResult<AXValue> window = backend->copyAttributeValue(*view, QStringLiteral("AXWindow"));
    ASSERT_TRUE(window.ok() && window->asElement());
    const auto shownView = [&](const QString& start) {
        return findElement(
            *backend, *window->asElement(),
            [&](const AXUIElement& element) {
                const std::optional<Rect> frame = frameOf(*backend, element);
                return stringOf(*backend, element, QStringLiteral("AXRole")) == QStringLiteral("AXTextArea")
                    && frame && frame->minX() >= 0 && frame->minY() >= 0
                    && stringOf(*backend, element, QStringLiteral("AXValue")).value_or(QString()).startsWith(start);
            },
            3000);
    };
    const auto expectHit = [&](const AXUIElement& expected, const char* what) {
        const std::optional<Point> middle = test::GeditEditor::middleOf(*backend, expected, AXRange { 2, 4 });
        ASSERT_TRUE(middle) << what;
        const AXResult<AXUIElement> hit
            = backend->copyElementAtPosition(backend->createSystemWide(), float(middle->x), float(middle->y));
        ASSERT_TRUE(hit.ok()) << what << ": " << int(hit.error());
        EXPECT_EQ(hit.value(), expected) << what << ": stopped at a "
                                         << stringOf(*backend, hit.value(), QStringLiteral("AXRole"))
                                                .value_or(QStringLiteral("?"))
                                                .toStdString();
    };

    std::optional<AXUIElement> second;
    ASSERT_TRUE(waitFor([&] {
        second = shownView(QStringLiteral("The second document."));
        return second.has_value();
    }, 30000)) << "the second document never showed in the window";
    expectHit(*second, "the document opened last");

    // Back to the first document by its tab.
    const std::optional<AXUIElement> firstTab = findElement(*backend, *window->asElement(),
        withRole(*backend, QStringLiteral("AXRadioButton"), QStringLiteral("inside.txt")), 3000);
    const std::optional<Rect> tab = firstTab ? frameOf(*backend, *firstTab) : std::nullopt;
    ASSERT_TRUE(tab) << "the first document has no tab";
    ASSERT_TRUE(test::xdotool({ QStringLiteral("mousemove"), QString::number(int(tab->midX())),
        QString::number(int(tab->midY())), QStringLiteral("click"), QStringLiteral("1") }));
    ASSERT_TRUE(waitFor([&] { return shownView(QStringLiteral("A line inside the notebook.")) == view; }))
        << "the first document never came back";
    expectHit(*view, "the document chosen by its tab");
    opener.waitForFinished(5000);
}

TEST_F(AtspiGeditTest, ACaptureOfTheWindowClippedToItReachesTheTextView)
{
    const AXResult<AXValue> window = backend->copyAttributeValue(*view, QStringLiteral("AXWindow"));
    ASSERT_TRUE(window.ok() && window->asElement());
    const std::optional<Rect> frame = frameOf(*backend, *window->asElement());
    ASSERT_TRUE(frame);
    QtClock clock;
    AccessibilityTarget::NodeBudget budget(6000);
    const std::optional<AXTreeNode> tree = AccessibilityTarget::captureTree(
        *backend, clock, *window->asElement(), frame, 0, budget, clock.now().addingSeconds(30), nullptr);
    ASSERT_TRUE(tree);
    bool reached = false;
    for (const AXTreeNode& node : tree->allNodes()) {
        reached = reached
            || (node.role == QStringLiteral("AXTextArea")
                && node.value.value_or(QString()).startsWith(QStringLiteral("A line inside the notebook.")));
    }
    EXPECT_TRUE(reached) << "the capture stopped above the text view";
}

TEST_F(AtspiGeditTest, ReadingATextLineByLineWalksItsLinesOnce)
{
    QString lines;
    for (int line = 1; line <= 60; ++line) {
        lines += QStringLiteral("Line %1 of a long text\n").arg(line, 2, 10, QLatin1Char('0'));
    }
    const std::optional<AXUIElement> long_ = editor.open(*backend, QStringLiteral("long.txt"), lines, QRect(80, 80, 700, 500));
    ASSERT_TRUE(long_);
    backend->callLog().startRecording();
    const int lineLength = int(QStringLiteral("Line 01 of a long text\n").size());
    for (int line = 0; line < 40; ++line) {
        const AXResult<AXValue> number = backend->copyParameterizedAttributeValue(
            *long_, QStringLiteral("AXLineForIndex"), AXValue::fromNumber(line * lineLength + 3));
        ASSERT_TRUE(number.ok() && number->asNumber());
        EXPECT_EQ(*number->asNumber(), double(line));
        const AXResult<AXValue> range = backend->copyParameterizedAttributeValue(
            *long_, QStringLiteral("AXRangeForLine"), AXValue::fromNumber(line));
        ASSERT_TRUE(range.ok() && range->asRange());
        EXPECT_EQ(*range->asRange(), (AXRange { line * lineLength, lineLength }));
    }
    int asked = 0;
    for (const AtspiCallRecord& call : backend->callLog().calls()) {
        asked += call.method == QStringLiteral("GetTextAtOffset") ? 1 : 0;
    }
    backend->callLog().stopRecording();
    // A walk from the start for each question would ask about 1,600 times.
    EXPECT_GT(asked, 0) << "the call log recorded no line reads";
    EXPECT_LE(asked, 3 * 40) << asked << " lines asked for";
}

} // namespace
} // namespace plim
