// The accessibility backend against GTK 3 (gtk3-demo): the text view demo's tree, text and ranges
// and the element at a point inside the view (where GTK's own hit test stops early), the demo
// browser's notebook, whose pages answer the frame of their tab only, and the entry demo's
// password field, which reads as a secure text field and is never asked for its text. Runs inside
// the virtual desktop (scripts/vdesk).
#include "AtspiDesktopFixture.h"
#include "PlimProgramFixture.h"

#include <QStandardPaths>

namespace plim {
namespace {

using namespace atspitest;

class AtspiGtkDemoTest : public ::testing::Test {
protected:
    // `demo` empty: the demo browser itself.
    void start(const QString& demo, const std::optional<QString>& title)
    {
        if (!onVirtualDesktop()) {
            GTEST_SKIP() << "needs the virtual desktop (scripts/vdesk): no X display";
        }
        const QString program = QStandardPaths::findExecutable(QStringLiteral("gtk3-demo"));
        if (program.isEmpty()) {
            GTEST_SKIP() << "gtk3-demo is not installed (package gtk-3-examples)";
        }
        backend = makeBackend();
        if (!backend->isProcessTrusted()) {
            GTEST_SKIP() << "needs the accessibility bus of the virtual desktop";
        }
        app = std::make_unique<RunningApplication>(
            program, demo.isEmpty() ? QStringList {} : QStringList { QStringLiteral("--run=") + demo });
        window = app->waitForWindow(*backend, title);
        ASSERT_TRUE(window) << "the demo window never showed on the accessibility bus";
    }

    std::unique_ptr<AtspiAccessibility> backend;
    std::unique_ptr<RunningApplication> app;
    std::optional<AXUIElement> window;
};

TEST_F(AtspiGtkDemoTest, TextViewReadsItsTextAndRanges)
{
    start(QStringLiteral("textview"), QStringLiteral("Multiple Views"));
    if (IsSkipped()) {
        return;
    }
    const std::optional<AXUIElement> view
        = findElement(*backend, *window, withRole(*backend, QStringLiteral("AXTextArea")));
    ASSERT_TRUE(view);
    const std::optional<QString> text = stringOf(*backend, *view, QStringLiteral("AXValue"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->startsWith(QStringLiteral("The text widget can display text")))
        << text->left(60).toStdString();
    EXPECT_EQ(backend->copyAttributeValue(*view, QStringLiteral("AXNumberOfCharacters"))->asNumber(),
        double(text->size()));

    const AXResult<AXValue> first = backend->copyParameterizedAttributeValue(
        *view, QStringLiteral("AXStringForRange"), AXValue::fromRange({ 0, 8 }));
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first->asString(), QStringLiteral("The text"));
    const AXResult<AXValue> line = backend->copyParameterizedAttributeValue(
        *view, QStringLiteral("AXRangeForLine"), AXValue::fromNumber(0));
    ASSERT_TRUE(line.ok() && line->asRange());
    EXPECT_EQ(line->asRange()->location, 0);
    EXPECT_GT(line->asRange()->length, 0);
    // The first character of the second line is on line 1.
    const std::int64_t second = line->asRange()->length;
    EXPECT_EQ(backend
                  ->copyParameterizedAttributeValue(
                      *view, QStringLiteral("AXLineForIndex"), AXValue::fromNumber(double(second)))
                  ->asNumber(),
        1.0);

    // GTK answers the scrolled window and stops; the backend goes on down to the view.
    const std::optional<Rect> frame = frameOf(*backend, *view);
    const AXResult<AXValue> bounds = backend->copyParameterizedAttributeValue(
        *view, QStringLiteral("AXBoundsForRange"), AXValue::fromRange({ 1, 1 }));
    ASSERT_TRUE(frame && bounds.ok() && bounds->asRect());
    const Rect glyph = *bounds->asRect();
    EXPECT_TRUE(frame->contains(Point { glyph.midX(), glyph.midY() }));
    const AXResult<AXUIElement> hit = backend->copyElementAtPosition(
        backend->createSystemWide(), float(glyph.midX()), float(glyph.midY()));
    ASSERT_TRUE(hit.ok()) << int(hit.error());
    EXPECT_EQ(hit.value(), *view);
    const AXResult<AXValue> under = backend->copyParameterizedAttributeValue(*view,
        QStringLiteral("AXRangeForPosition"), AXValue::fromPoint(Point { glyph.midX(), glyph.midY() }));
    ASSERT_TRUE(under.ok());
    EXPECT_EQ(under->asRange(), (AXRange { 1, 1 }));
}

// The text view that a notebook shows, on screen (the pages not chosen lie far off it).
std::optional<AXUIElement> shownTextView(Accessibility& accessibility, const AXUIElement& notebook)
{
    return findElement(accessibility, notebook, [&](const AXUIElement& element) {
        const std::optional<Rect> frame = frameOf(accessibility, element);
        return stringOf(accessibility, element, QStringLiteral("AXRole")) == QStringLiteral("AXTextArea") && frame
            && frame->minX() >= 0 && frame->minY() >= 0;
    });
}

TEST_F(AtspiGtkDemoTest, TitlesAndDescriptionsReadTogetherEqualTheSingleReads)
{
    start(QStringLiteral("textview"), QStringLiteral("Multiple Views"));
    if (IsSkipped()) {
        return;
    }
    backend->callLog().startRecording();
    const std::unique_ptr<AtspiAccessibility> alone = makeBackend();
    EXPECT_GT(expectTitlesReadTogetherEqualSingleReads(*backend, *alone, *window), 0);
    int readAlls = 0;
    for (const AtspiCallRecord& call : backend->callLog().calls()) {
        readAlls += call.method == QLatin1String("GetAll") ? 1 : 0;
    }
    EXPECT_GT(readAlls, 0) << "GTK's bridge answers both with one GetAll";
}

TEST_F(AtspiGtkDemoTest, ThePointerOverANotebookPageReachesTheViewBesideItsTab)
{
    start(QString(), std::nullopt);
    if (IsSkipped()) {
        return;
    }
    const std::optional<AXUIElement> notebook
        = findElement(*backend, *window, withRole(*backend, QStringLiteral("AXTabGroup")));
    ASSERT_TRUE(notebook);
    const auto hitAt = [&](const AXUIElement& root, Point point) -> QString {
        const AXResult<AXUIElement> hit = backend->copyElementAtPosition(root, float(point.x), float(point.y));
        if (!hit.ok()) {
            return QStringLiteral("error %1").arg(int(hit.error()));
        }
        return stringOf(*backend, hit.value(), QStringLiteral("AXRole")).value_or(QStringLiteral("?"))
            + (frameOf(*backend, hit.value()) == frameOf(*backend, *notebook) ? QStringLiteral(" (the notebook)")
                                                                              : QString());
    };

    // The description of the chosen demo, on the notebook's first page.
    const std::optional<AXUIElement> description = shownTextView(*backend, *notebook);
    ASSERT_TRUE(description);
    const std::optional<Rect> frame = frameOf(*backend, *description);
    ASSERT_TRUE(frame);
    const Point inside { frame->minX() + frame->width() / 2, frame->minY() + frame->height() / 3 };
    for (const AXUIElement& root : { backend->createSystemWide(), *notebook }) {
        const AXResult<AXUIElement> hit = backend->copyElementAtPosition(root, float(inside.x), float(inside.y));
        ASSERT_TRUE(hit.ok()) << int(hit.error());
        EXPECT_EQ(hit.value(), *description) << "stopped at " << hitAt(root, inside).toStdString();
    }

    // Another page chosen: the same point reaches that page's view, not the one it hid.
    const std::optional<AXUIElement> sourceTab = findElement(
        *backend, *notebook, withRole(*backend, QStringLiteral("AXRadioButton"), QStringLiteral("Source")));
    const std::optional<Rect> tab = sourceTab ? frameOf(*backend, *sourceTab) : std::nullopt;
    ASSERT_TRUE(tab);
    ASSERT_TRUE(test::xdotool({ QStringLiteral("mousemove"), QString::number(int(tab->midX())),
        QString::number(int(tab->midY())), QStringLiteral("click"), QStringLiteral("1") }));
    std::optional<AXUIElement> source;
    ASSERT_TRUE(waitFor([&] {
        source = shownTextView(*backend, *notebook);
        return source && *source != *description;
    })) << "the source page never showed";
    backend->callLog().startRecording();
    const AXResult<AXUIElement> hit
        = backend->copyElementAtPosition(backend->createSystemWide(), float(inside.x), float(inside.y));
    const std::vector<AtspiCallRecord> calls = backend->callLog().calls();
    backend->callLog().stopRecording();
    ASSERT_TRUE(hit.ok()) << int(hit.error());
    EXPECT_EQ(hit.value(), *source) << "stopped at " << hitAt(backend->createSystemWide(), inside).toStdString();

    // GTK's notebook tells its chosen page when asked: on the way down, no page is asked its
    // states, nor its tab's frame.
    ASSERT_FALSE(calls.empty());
    const std::vector<AXUIElement> pages = childrenOf(*backend, *notebook);
    ASSERT_GE(pages.size(), 2u);
    for (const AXUIElement& page : pages) {
        const auto* ref = page.refAs<AtspiElementRef>();
        ASSERT_NE(ref, nullptr);
        for (const AtspiCallRecord& call : calls) {
            if (call.busName == ref->busName() && call.path == ref->path()) {
                EXPECT_NE(call.method.toStdString(), "GetState") << ref->path().toStdString();
                EXPECT_NE(call.method.toStdString(), "GetExtents") << ref->path().toStdString();
            }
        }
    }
}

TEST_F(AtspiGtkDemoTest, PasswordEntryIsSecureAndNeverAskedForItsText)
{
    start(QStringLiteral("entry_buffer"), QStringLiteral("Entry Buffer"));
    if (IsSkipped()) {
        return;
    }
    const std::optional<AXUIElement> password = findSecureField(*backend, *window);
    ASSERT_TRUE(password);
    EXPECT_EQ(stringOf(*backend, *password, QStringLiteral("AXRole")), QStringLiteral("AXTextField"));
    // The demo's password entry starts empty (its buffer is shared with a plain entry beside it).
    expectCaptureNeverAsksForText(*backend, *window, *password, std::nullopt);
}

} // namespace
} // namespace plim
