// The accessibility backend against a Qt application of our own (PlimQtSample): its tree, roles
// and names, the text and ranges of its text view, the element at a point, a password field that
// is never asked for its text, and what a vanished or hung application gives. Runs inside the
// virtual desktop (scripts/vdesk).
#include "AtspiDesktopFixture.h"
#include "X11DesktopFixture.h"

#include "capture/elements/AccessibilityTreeCapture.h"
#include "capture/elements/SecureField.h"
#include "platform/AXReadMemo.h"
#include "platform/linux/AtspiElementRef.h"
#include "platform/linux/AtspiToolkitSwitch.h"
#include "platform/linux/QtClock.h"

#include <csignal>

namespace plim {
namespace {

using namespace atspitest;

const QString sampleTitle = QStringLiteral("Plim Qt Sample");
const QString notes = QStringLiteral("First line of notes\nSecond \U0001F600 line");

class AtspiQtSampleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!onVirtualDesktop()) {
            GTEST_SKIP() << "needs the virtual desktop (scripts/vdesk): no X display";
        }
        backend = makeBackend();
        if (!backend->isProcessTrusted()) {
            GTEST_SKIP() << "needs the accessibility bus of the virtual desktop";
        }
        app = std::make_unique<RunningApplication>(QStringLiteral(PLIM_QT_SAMPLE), QStringList {});
        window = app->waitForWindow(*backend, sampleTitle);
        ASSERT_TRUE(window) << "the sample window never showed on the accessibility bus";
    }

    AXUIElement find(const QString& role, const std::optional<QString>& title = std::nullopt)
    {
        const std::optional<AXUIElement> found
            = findElement(*backend, *window, withRole(*backend, role, title));
        EXPECT_TRUE(found) << role.toStdString();
        return found.value_or(AXUIElement());
    }

    AXUIElement passwordField()
    {
        const std::optional<AXUIElement> found = findSecureField(*backend, *window);
        EXPECT_TRUE(found);
        return found.value_or(AXUIElement());
    }

    std::unique_ptr<AtspiAccessibility> backend;
    std::unique_ptr<RunningApplication> app;
    std::optional<AXUIElement> window;
};

TEST_F(AtspiQtSampleTest, ApplicationWindowAndItsWidgetsHaveTheirRolesAndNames)
{
    const AXUIElement application = backend->createApplication(app->pid());
    EXPECT_EQ(stringOf(*backend, application, QStringLiteral("AXRole")), QStringLiteral("AXApplication"));
    EXPECT_EQ(backend->pid(*window).toOptional(), app->pid());
    EXPECT_EQ(stringOf(*backend, *window, QStringLiteral("AXSubrole")), QStringLiteral("AXStandardWindow"));

    const AXResult<AXValue> windows = backend->copyAttributeValue(application, QStringLiteral("AXWindows"));
    ASSERT_TRUE(windows.ok());
    ASSERT_EQ(windows->asList()->size(), 1U);
    EXPECT_EQ(windows->asList()->front().asElement(), window);

    struct Case {
        QString role;
        std::optional<QString> title;
        QString attribute;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases {
        { QStringLiteral("AXStaticText"), std::nullopt, QStringLiteral("AXValue"),
            QStringLiteral("Sample label") },
        { QStringLiteral("AXTextArea"), QStringLiteral("Notes"), QStringLiteral("AXValue"), notes },
        { QStringLiteral("AXList"), QStringLiteral("Fruits"), QStringLiteral("AXRole"),
            QStringLiteral("AXList") },
    };
    for (const Case& item : cases) {
        const AXUIElement element = find(item.role, item.title);
        EXPECT_EQ(stringOf(*backend, element, item.attribute), item.expected) << item.role.toStdString();
        // Every element leads back to its window.
        const AXResult<AXValue> up = backend->copyAttributeValue(element, QStringLiteral("AXWindow"));
        ASSERT_TRUE(up.ok()) << item.role.toStdString();
        EXPECT_EQ(up->asElement(), window);
    }

    const AXUIElement list = find(QStringLiteral("AXList"), QStringLiteral("Fruits"));
    QStringList items;
    for (const AXUIElement& child : childrenOf(*backend, list)) {
        // A list item is static text: its name is its value.
        EXPECT_EQ(stringOf(*backend, child, QStringLiteral("AXRole")), QStringLiteral("AXStaticText"));
        const std::optional<QString> text = stringOf(*backend, child, QStringLiteral("AXValue"));
        if (text) {
            items.push_back(*text);
        }
    }
    EXPECT_TRUE(items.contains(QStringLiteral("Apple")) && items.contains(QStringLiteral("Banana"))
        && items.contains(QStringLiteral("Cherry")))
        << items.join(u',').toStdString();
    EXPECT_EQ(backend->attributeValueCount(list, QStringLiteral("AXChildren")).toOptional(),
        std::int64_t(childrenOf(*backend, list).size()));
}

TEST_F(AtspiQtSampleTest, SeveralAttributesAreAnsweredSlotBySlot)
{
    const AXUIElement label = find(QStringLiteral("AXStaticText"));
    const AXResult<std::vector<AXValue>> answers = backend->copyMultipleAttributeValues(label,
        { QStringLiteral("AXRole"), QStringLiteral("AXNoSuchThing"), QStringLiteral("AXValue"),
            QStringLiteral("AXPosition"), QStringLiteral("AXHidden") });
    ASSERT_TRUE(answers.ok());
    ASSERT_EQ(answers->size(), 5U);
    EXPECT_EQ(answers.value()[0].asString(), QStringLiteral("AXStaticText"));
    EXPECT_TRUE(answers.value()[1].asError());
    EXPECT_EQ(answers.value()[2].asString(), QStringLiteral("Sample label"));
    EXPECT_TRUE(answers.value()[3].asPoint());
    EXPECT_EQ(answers.value()[4].asBool(), false);
}

TEST_F(AtspiQtSampleTest, TitlesAndDescriptionsReadTogetherEqualTheSingleReads)
{
    backend->callLog().startRecording();
    const std::unique_ptr<AtspiAccessibility> alone = makeBackend();
    EXPECT_GT(expectTitlesReadTogetherEqualSingleReads(*backend, *alone, *window), 0);
    // Qt's bridge takes a GetAll for a Get and crashes: it is never sent one.
    for (const AtspiCallRecord& call : backend->callLog().calls()) {
        EXPECT_NE(call.method, QStringLiteral("GetAll")) << call.path.toStdString();
    }
}

TEST_F(AtspiQtSampleTest, TextViewRangesAreInUtf16Units)
{
    const AXUIElement text = find(QStringLiteral("AXTextArea"), QStringLiteral("Notes"));
    // The face is two UTF-16 units: "line" after it starts at 30 in the program's count.
    const qsizetype lineWord = notes.lastIndexOf(QStringLiteral("line"));
    ASSERT_EQ(lineWord, 30);
    EXPECT_EQ(backend->copyAttributeValue(text, QStringLiteral("AXNumberOfCharacters"))->asNumber(),
        double(notes.size()));

    struct Case {
        QString attribute;
        AXValue parameter;
        AXValue expected;
    };
    const std::vector<Case> cases {
        { QStringLiteral("AXStringForRange"), AXValue::fromRange({ lineWord, 4 }),
            AXValue::fromString("line") },
        { QStringLiteral("AXStringForRange"), AXValue::fromRange({ 0, 5 }), AXValue::fromString("First") },
        { QStringLiteral("AXLineForIndex"), AXValue::fromNumber(double(lineWord)), AXValue::fromNumber(1) },
        { QStringLiteral("AXLineForIndex"), AXValue::fromNumber(3), AXValue::fromNumber(0) },
        { QStringLiteral("AXRangeForLine"), AXValue::fromNumber(1),
            AXValue::fromRange({ 20, notes.size() - 20 }) },
    };
    for (const Case& item : cases) {
        const AXResult<AXValue> answer
            = backend->copyParameterizedAttributeValue(text, item.attribute, item.parameter);
        ASSERT_TRUE(answer.ok()) << item.attribute.toStdString() << " " << int(answer.error());
        EXPECT_EQ(answer.value(), item.expected) << item.attribute.toStdString();
    }

    const std::vector<std::pair<QString, AXValue>> refused {
        { QStringLiteral("AXStringForRange"), AXValue::fromRange({ 30, 100 }) },
        { QStringLiteral("AXStringForRange"), AXValue::fromRange({ -1, 2 }) },
        { QStringLiteral("AXRangeForLine"), AXValue::fromNumber(7) },
    };
    for (const auto& [attribute, parameter] : refused) {
        EXPECT_EQ(backend->copyParameterizedAttributeValue(text, attribute, parameter).error(),
            AXError::illegalArgument)
            << attribute.toStdString();
    }

    // A character's bounds lie inside the view. (Qt's text edits answer no offset at a point, so
    // the way back from a point is covered by the GTK text view.)
    const std::optional<Rect> view = frameOf(*backend, text);
    const AXResult<AXValue> bounds = backend->copyParameterizedAttributeValue(
        text, QStringLiteral("AXBoundsForRange"), AXValue::fromRange({ lineWord, 1 }));
    ASSERT_TRUE(view && bounds.ok() && bounds->asRect());
    EXPECT_GT(bounds->asRect()->width(), 0);
    EXPECT_TRUE(view->contains(bounds->asRect()->origin));
}

// The aim measures the first and the last character of a text view and the character under the
// pointer; Qt stacks its paragraphs, so each measure also needs the first character's place. In
// one read each character is asked once, and a one-character range is that character's extents.
TEST_F(AtspiQtSampleTest, ARememberedReadMeasuresEachCharacterOnce)
{
    const auto read = std::make_shared<AXReadMemo>();
    const AXUIElement text = find(QStringLiteral("AXTextArea"), QStringLiteral("Notes")).remembering(read);
    const auto bounds = [&](std::int64_t location) {
        return backend->copyParameterizedAttributeValue(
            text, QStringLiteral("AXBoundsForRange"), AXValue::fromRange({ location, 1 }));
    };
    const auto callsOf = [&](const std::function<void()>& step) {
        const AtspiCallCounter::Counts before = backend->callCounter().counts();
        step();
        return backend->callCounter().counts().since(before).total();
    };
    AXResult<AXValue> first = AXError::noValue;
    callsOf([&] { first = bounds(0); });
    ASSERT_TRUE(first.ok() && first->asRect()) << int(first.error());
    AXResult<AXValue> second = AXError::noValue;
    EXPECT_EQ(callsOf([&] { second = bounds(5); }), 1u) << "only the character asked for is measured";
    ASSERT_TRUE(second.ok() && second->asRect());
    EXPECT_GT(second->asRect()->minX(), first->asRect()->minX());
    AXResult<AXValue> again = AXError::noValue;
    EXPECT_EQ(callsOf([&] { again = bounds(0); }), 0u);
    EXPECT_EQ(again.toOptional(), first.toOptional());

    // Once the read is over the characters are measured again, and found where they were.
    read->close();
    EXPECT_GT(callsOf([&] { again = bounds(0); }), 0u);
    EXPECT_EQ(again.toOptional(), first.toOptional());
}

TEST_F(AtspiQtSampleTest, ElementAtPointFromTheDesktopIsTheWidgetUnderIt)
{
    const AXUIElement desktop = backend->createSystemWide();
    for (const QString& role : { QStringLiteral("AXStaticText"), QStringLiteral("AXList") }) {
        const AXUIElement target = find(role);
        const std::optional<Rect> frame = frameOf(*backend, target);
        ASSERT_TRUE(frame);
        const AXResult<AXUIElement> hit
            = backend->copyElementAtPosition(desktop, float(frame->minX() + 3), float(frame->minY() + 3));
        ASSERT_TRUE(hit.ok()) << role.toStdString() << " " << int(hit.error());
        // The hit is the widget or lies inside it (a list answers with its item or viewport).
        AXUIElement up = hit.value();
        bool inside = false;
        for (int level = 0; level < 6 && !up.isNull(); ++level) {
            if (up == target) {
                inside = true;
                break;
            }
            const AXResult<AXValue> parent = backend->copyAttributeValue(up, QStringLiteral("AXParent"));
            up = parent.ok() ? parent->asElement().value_or(AXUIElement()) : AXUIElement();
        }
        EXPECT_TRUE(inside) << role.toStdString();
    }
    EXPECT_EQ(backend->copyElementAtPosition(desktop, -500, -500).error(), AXError::noValue);
}

// Qt answers a point inside a text view with the view's empty viewport; the user points at the
// text view, and the hit is the text view, whose text the aim then reads.
TEST_F(AtspiQtSampleTest, AHitInsideTheTextViewIsTheTextViewNotItsViewport)
{
    const AXUIElement desktop = backend->createSystemWide();
    const AXUIElement view = find(QStringLiteral("AXTextArea"));
    const std::optional<Rect> frame = frameOf(*backend, view);
    ASSERT_TRUE(frame);
    for (const Point point : { Point { frame->midX(), frame->midY() }, Point { frame->minX() + 5, frame->minY() + 5 } }) {
        const AXResult<AXUIElement> hit = backend->copyElementAtPosition(desktop, float(point.x), float(point.y));
        ASSERT_TRUE(hit.ok()) << int(hit.error());
        EXPECT_EQ(hit.value(), view) << point.x << "," << point.y;
    }
}

TEST_F(AtspiQtSampleTest, AHitTestAsksNothingTheWindowsAnswersAlreadyTold)
{
    const AXUIElement desktop = backend->createSystemWide();
    const std::optional<Rect> frame = frameOf(*backend, find(QStringLiteral("AXStaticText")));
    ASSERT_TRUE(frame);
    const auto hitLabel = [&] {
        return backend->copyElementAtPosition(desktop, float(frame->midX()), float(frame->midY()));
    };
    // The first hit learns the objects' interfaces; the second is what every later move costs.
    const AXResult<AXUIElement> first = hitLabel();
    ASSERT_TRUE(first.ok());
    using Kind = AtspiCallCounter::Kind;
    const AtspiCallCounter::Counts before = backend->callCounter().counts();
    const AXResult<AXUIElement> again = hitLabel();
    const AtspiCallCounter::Counts made = backend->callCounter().counts().since(before);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), first.value());
    // The window answered for its child at the point, so it is there: no role is asked to make sure.
    EXPECT_EQ(made.of(Kind::role), 0u);
    EXPECT_EQ(made.of(Kind::interfaces), 0u);
    // The window is asked for its child at the point, and the label for its own.
    EXPECT_EQ(made.of(Kind::hitTest), 2u);
    // Under the same window nothing asks the application which of its windows lies there: not its
    // list of windows, nor a window's frame or states.
    EXPECT_EQ(made.of(Kind::children), 1u) << "only the label's, which has none at the point";
    EXPECT_EQ(made.of(Kind::extents), 0u);
    EXPECT_EQ(made.of(Kind::state), 0u);
}

// The window kept from one hit answers for its own application alone: a window of another
// application at the same place, with the same frame on screen, is read for what it holds.
TEST_F(AtspiQtSampleTest, AHitOverAnotherApplicationsWindowAtTheSamePlaceReadsThatApplication)
{
    const AXUIElement desktop = backend->createSystemWide();
    const std::optional<Rect> frame = frameOf(*backend, find(QStringLiteral("AXStaticText")));
    ASSERT_TRUE(frame);
    const auto hitLabel = [&] {
        return backend->copyElementAtPosition(desktop, float(frame->midX()), float(frame->midY()));
    };
    const AXResult<AXUIElement> first = hitLabel();
    ASSERT_TRUE(first.ok());
    const auto* firstRef = first.value().refAs<AtspiElementRef>();
    ASSERT_NE(firstRef, nullptr);

    RunningApplication second(QStringLiteral(PLIM_QT_SAMPLE), QStringList {});
    const std::optional<AXUIElement> secondWindow = second.waitForWindow(*backend, sampleTitle);
    ASSERT_TRUE(secondWindow);
    const auto* windowRef = secondWindow->refAs<AtspiElementRef>();
    ASSERT_NE(windowRef, nullptr);
    ASSERT_NE(windowRef->busName(), firstRef->busName());
    // Shown over the first window, as the window manager (or its absence) stacks a new window.
    AXResult<AXUIElement> again = AXError::noValue;
    waitFor([&] {
        again = hitLabel();
        const auto* ref = again.ok() ? again.value().refAs<AtspiElementRef>() : nullptr;
        return ref != nullptr && ref->busName() == windowRef->busName();
    });
    ASSERT_TRUE(again.ok()) << int(again.error());
    EXPECT_EQ(again.value().refAs<AtspiElementRef>()->busName(), windowRef->busName())
        << "the hit went down the first application's kept window";
    EXPECT_EQ(stringOf(*backend, again.value(), QStringLiteral("AXValue")), QStringLiteral("Sample label"));
}

// The kept window goes when its application tells of a change of its windows: a window shown over
// the kept one, with the same frame on screen, is read for what it holds. (The window manager
// makes the new window the active one, which tells it from the other.)
TEST_F(AtspiQtSampleTest, AWindowShownOverTheKeptOneIsReadForWhatItHolds)
{
    if (!x11test::X11DesktopFixture::ensureWindowManager()) {
        GTEST_SKIP() << "needs a window manager to make the new window the active one";
    }
    RunningApplication sample(QStringLiteral(PLIM_QT_SAMPLE), { QStringLiteral("--second") });
    const std::optional<AXUIElement> first = sample.waitForWindow(*backend, sampleTitle);
    ASSERT_TRUE(first);
    const std::optional<AXUIElement> label
        = findElement(*backend, *first, withRole(*backend, QStringLiteral("AXStaticText")));
    ASSERT_TRUE(label);
    const std::optional<Rect> frame = frameOf(*backend, *label);
    ASSERT_TRUE(frame);
    const AXUIElement desktop = backend->createSystemWide();
    const auto valueUnderLabel = [&]() -> std::optional<QString> {
        const AXResult<AXUIElement> hit
            = backend->copyElementAtPosition(desktop, float(frame->midX()), float(frame->midY()));
        if (!hit.ok() || backend->pid(hit.value()).toOptional() != sample.pid()) {
            return std::nullopt;
        }
        return stringOf(*backend, hit.value(), QStringLiteral("AXValue"));
    };
    ASSERT_TRUE(waitFor([&] { return valueUnderLabel() == QStringLiteral("Sample label"); }))
        << "the hit never reached the window on top";

    sample.process().write("second\n");
    const std::optional<AXUIElement> second = sample.waitForWindow(*backend, QStringLiteral("Plim Qt Sample Second"));
    ASSERT_TRUE(second);
    ASSERT_EQ(frameOf(*backend, *second), frameOf(*backend, *first)) << "the second window is not in the first's place";
    std::optional<QString> seen;
    EXPECT_TRUE(waitFor([&] {
        seen = valueUnderLabel();
        return seen == QStringLiteral("Second label");
    })) << "still read under the first window: " << seen.value_or(QStringLiteral("nothing")).toStdString();
}

TEST_F(AtspiQtSampleTest, ARememberedReadAsksEachObjectOnceUntilItEnds)
{
    const std::optional<Rect> frame = frameOf(*backend, find(QStringLiteral("AXStaticText")));
    ASSERT_TRUE(frame);
    const auto read = std::make_shared<AXReadMemo>();
    const AXUIElement desktop = backend->createSystemWide().remembering(read);
    const AXResult<AXUIElement> hit
        = backend->copyElementAtPosition(desktop, float(frame->midX()), float(frame->midY()));
    ASSERT_TRUE(hit.ok());
    // What the steps of an aim ask of the element under the pointer and of its window.
    const auto look = [&] {
        std::vector<AXValue> seen;
        const AXResult<std::vector<AXValue>> batch = backend->copyMultipleAttributeValues(hit.value(),
            { QStringLiteral("AXRole"), QStringLiteral("AXTitle"), QStringLiteral("AXDescription"),
                QStringLiteral("AXPosition"), QStringLiteral("AXSize"), QStringLiteral("AXChildren"),
                QStringLiteral("AXFocused") });
        EXPECT_TRUE(batch.ok());
        if (batch.ok()) {
            seen = batch.value();
        }
        for (const char* attribute : { "AXValue", "AXFrame", "AXWindow" }) {
            const AXResult<AXValue> value = backend->copyAttributeValue(hit.value(), QString::fromLatin1(attribute));
            EXPECT_TRUE(value.ok()) << attribute;
            seen.push_back(value.ok() ? value.value() : AXValue::fromError(value.error()));
        }
        const std::optional<AXUIElement> window = seen.back().asElement();
        EXPECT_TRUE(window);
        if (window) {
            const AXResult<AXValue> windowFrame = backend->copyAttributeValue(*window, QStringLiteral("AXFrame"));
            seen.push_back(windowFrame.ok() ? windowFrame.value() : AXValue::fromError(windowFrame.error()));
        }
        return seen;
    };
    const std::vector<AXValue> first = look();
    EXPECT_EQ(first[7].asString(), QStringLiteral("Sample label"));
    const AtspiCallCounter::Counts before = backend->callCounter().counts();
    EXPECT_EQ(look(), first);
    EXPECT_EQ(backend->callCounter().counts().since(before).total(), 0u)
        << "a read asks nothing twice";

    // Once the read is over its elements ask again, and are told the same.
    read->close();
    const AtspiCallCounter::Counts closed = backend->callCounter().counts();
    EXPECT_EQ(look(), first);
    EXPECT_GT(backend->callCounter().counts().since(closed).total(), 0u);
}

TEST_F(AtspiQtSampleTest, PasswordFieldIsSecureAndACaptureNeverAsksForItsText)
{
    expectCaptureNeverAsksForText(*backend, *window, passwordField(), QStringLiteral("hunter2"));
}

TEST_F(AtspiQtSampleTest, CaptureOfTheWindowHoldsItsTexts)
{
    QtClock clock;
    AccessibilityTarget::NodeBudget budget(400);
    const std::optional<AXTreeNode> tree = AccessibilityTarget::captureTree(
        *backend, clock, *window, std::nullopt, 0, budget, clock.now().addingSeconds(20), nullptr);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->role, QStringLiteral("AXWindow"));
    QStringList texts;
    for (const AXTreeNode& node : tree->allNodes()) {
        texts << node.value.value_or(QString()) << node.title.value_or(QString());
    }
    for (const QString& expected : { QStringLiteral("Sample label"), notes, QStringLiteral("Banana") }) {
        EXPECT_TRUE(texts.contains(expected)) << expected.toStdString();
    }
}

TEST_F(AtspiQtSampleTest, AVanishedApplicationGivesInvalidElement)
{
    const AXUIElement label = find(QStringLiteral("AXStaticText"));
    // Read once while it runs, so that what the backend knows of the text view (it has a text) is
    // no answer once it is gone.
    const AXUIElement text = find(QStringLiteral("AXTextArea"), QStringLiteral("Notes"));
    const AXValue firstLetters = AXValue::fromRange(AXRange { 0, 3 });
    const AXResult<AXValue> before
        = backend->copyParameterizedAttributeValue(text, QStringLiteral("AXStringForRange"), firstLetters);
    ASSERT_TRUE(before.ok());
    EXPECT_EQ(before->asString(), notes.left(3));
    app->process().kill();
    ASSERT_TRUE(app->process().waitForFinished(5000));
    EXPECT_TRUE(waitFor([&] {
        return backend->copyAttributeValue(label, QStringLiteral("AXRole")).error()
            == AXError::invalidUIElement;
    }));
    EXPECT_EQ(backend->copyMultipleAttributeValues(label, { QStringLiteral("AXRole") }).error(),
        AXError::invalidUIElement);
    EXPECT_EQ(backend->copyParameterizedAttributeValue(text, QStringLiteral("AXStringForRange"), firstLetters)
                  .error(),
        AXError::invalidUIElement);
    EXPECT_EQ(backend->createApplication(app->pid()).refAs<AtspiElementRef>()->kind(),
        AtspiElementRef::Kind::absentApplication);
}

TEST_F(AtspiQtSampleTest, AHungApplicationCostsTheElementsTimeOutAndCannotComplete)
{
    AXUIElement label = find(QStringLiteral("AXStaticText"));
    ASSERT_EQ(label.setMessagingTimeout(0.2), AXError::success);
    ::kill(app->pid(), SIGSTOP);
    const AXError first = backend->copyAttributeValue(label, QStringLiteral("AXRole")).error();
    // A second request waits its own turn and its own time-out, behind the first.
    const AXError second = backend->copyAttributeValue(label, QStringLiteral("AXTitle")).error();
    ::kill(app->pid(), SIGCONT);
    EXPECT_EQ(first, AXError::cannotComplete);
    EXPECT_EQ(second, AXError::cannotComplete);
    // Answering again once it runs.
    ASSERT_EQ(label.setMessagingTimeout(0), AXError::success);
    EXPECT_TRUE(waitFor([&] { return backend->copyAttributeValue(label, QStringLiteral("AXRole")).ok(); }));
}

TEST_F(AtspiQtSampleTest, TheAccessibilitySwitchTurnsTheToolkitSwitchOnUntilRestored)
{
    const AXUIElement application = backend->createApplication(app->pid());
    ASSERT_TRUE(AtspiToolkitSwitch::setEnabled(false));
    EXPECT_EQ(backend->setAttributeValue(
                  application, QStringLiteral("AXManualAccessibility"), AXValue::fromBool(true)),
        AXError::success);
    EXPECT_EQ(AtspiToolkitSwitch::isEnabled(), true);
    // Writing false takes nothing back; the switch goes back when the program is done.
    EXPECT_EQ(backend->setAttributeValue(
                  application, QStringLiteral("AXManualAccessibility"), AXValue::fromBool(false)),
        AXError::success);
    EXPECT_EQ(AtspiToolkitSwitch::isEnabled(), true);
    backend->restoreToolkitSwitch();
    EXPECT_EQ(AtspiToolkitSwitch::isEnabled(), false);
    // The other tests need the switch on, as the virtual desktop starts it.
    ASSERT_TRUE(AtspiToolkitSwitch::setEnabled(true));
}

} // namespace
} // namespace plim
