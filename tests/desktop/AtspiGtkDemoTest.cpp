// The accessibility backend against GTK 3 (gtk3-demo): the text view demo's tree, text and ranges
// and the element at a point inside the view (where GTK's own hit test stops early), and the
// entry demo's password field, which reads as a secure text field and is never asked for its
// text. Runs inside the virtual desktop (scripts/vdesk).
#include "AtspiDesktopFixture.h"


#include <QStandardPaths>

namespace plim {
namespace {

using namespace atspitest;

class AtspiGtkDemoTest : public ::testing::Test {
protected:
    void start(const QString& demo, const QString& title)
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
        app = std::make_unique<RunningApplication>(program, QStringList { QStringLiteral("--run=") + demo });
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
