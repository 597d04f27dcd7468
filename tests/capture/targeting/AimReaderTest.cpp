#include "capture/support/CaptureFixture.h"

#include "capture/elements/AccessibilitySwitches.h"
#include "capture/media/SliderMemory.h"
#include "capture/targeting/AimCache.h"
#include "capture/targeting/AimFollowUp.h"
#include "capture/targeting/AimReader.h"
#include "platform/AXReadMemo.h"

#include <map>
#include <set>

namespace plim::AccessibilityTarget {

// Readable failures: the Peek or status an aim read gave.
void PrintTo(const AimRead& read, std::ostream* out)
{
    if (read.peek) {
        const Rect& f = read.peek->frame;
        *out << "peek(" << f.minX() << "," << f.minY() << "," << f.width() << "," << f.height() << " "
             << read.peek->role.toStdString() << " "
             << read.peek->label.value_or(QStringLiteral("-")).toStdString()
             << (read.peek->isPicture ? " picture" : "") << ")";
    }
    if (read.status) {
        *out << "status(" << int(read.status->kind) << " " << read.status->role.toStdString() << ")";
    }
    if (!read.peek && !read.status) {
        *out << "nothing";
    }
}

} // namespace plim::AccessibilityTarget

namespace plim {
namespace {

using AccessibilityTarget::AimRead;
using AccessibilityTarget::AimStatus;
using AccessibilityTarget::Peek;
using test::AccessibilityFixture;

// Records what the aim read hands on, instead of scanning windows in the background.
class RecordingFollowUp final : public AimFollowUp {
public:
    struct Call {
        AXUIElement described;
        bool probeDocument = false;
        bool hasCallback = false;
        Point screenPoint;
    };

    void followUpAim(Accessibility&, const AXUIElement& described, bool probeDocument,
        std::function<void()> callback, Point screenPoint) override
    {
        calls.push_back(Call { described, probeDocument, bool(callback), screenPoint });
    }
    void followUpReuse(const AXUIElement& described, std::function<void()>) override
    {
        reuses.push_back(described);
    }

    std::vector<Call> calls;
    std::vector<AXUIElement> reuses;
};

// The first screen is 900 pt high: a screen point (x, y) is (x, 900 - y) in the accessibility space.
class AimReaderTest : public AccessibilityFixture {
protected:
    AimReaderTest()
    {
        sim().load(QStringLiteral(R"(
app pid=100 name="Notes" #app
  AXWindow title="Notes" frame=0,0,800,600 #win
    AXButton title="Save" frame=10,10,80,20 #save
    AXButton title="A title that runs on for forty-five chars" frame=100,10,300,20 #long
    AXImage frame=400,40,100,100 #picture
    AXImage title="   " frame=520,40,100,100 #untitledPicture
    AXImage frame=640,40,100,100 #framedPicture
      AXStaticText value="Caption" frame=640,120,100,20 #caption
    AXTextField:AXSecureTextField frame=10,40,200,20 #password
    AXButton title="x" frame=10,70,3,20 #thin
    AXTextArea frame=10,200,400,100 #area
    AXTextArea frame=450,200,300,100 #uncounted
app pid=200 name="Viewer" #viewer
  AXWindow title="Empty" frame=0,620,300,200 #emptyWindow
  AXWindow title="Page" frame=320,620,300,200 #pageWindow
    AXWebArea frame=320,640,300,180 #web
)"));
        sim().setAttribute(QStringLiteral("area"), QStringLiteral("AXValue"),
            AXValue::fromString(QStringLiteral("First line here\n\nThird line\nFourth")));
        sim().setAttribute(QStringLiteral("uncounted"), QStringLiteral("AXNumberOfCharacters"),
            AXValue::fromError(AXError::cannotComplete));
    }

    AimRead read(Point axPoint, std::function<void()> callback = nullptr)
    {
        return m_reader.aimRead(Point { axPoint.x, 900 - axPoint.y }, std::nullopt, std::move(callback));
    }
    static Rect screen(Rect axRect)
    {
        return Rect(axRect.minX(), 900 - axRect.maxY(), axRect.width(), axRect.height());
    }

    AccessibilitySwitches m_switches { m_platform.accessibility(), m_platform.workspace(),
        m_platform.scheduler() };
    AimCache m_cache { m_platform.scheduler() };
    SliderMemory m_sliders { m_platform.scheduler() };
    RecordingFollowUp m_followUp;
    AimReader m_reader { AimReader::Facilities { m_platform.accessibility(), m_platform.workspace(),
        m_platform.screens(), m_platform.clock(), m_switches, m_roleRules, m_cache, m_sliders, m_followUp } };
};

TEST_F(AimReaderTest, AButtonIsOutlinedWithItsShortRoleAndTitle)
{
    const AimRead result = read(Point { 20, 15 }, [] {});
    EXPECT_EQ(result,
        (AimRead { Peek { screen(Rect(10, 10, 80, 20)), "button", QStringLiteral("Save"), false }, {} }));
    ASSERT_EQ(m_followUp.calls.size(), 1u);
    EXPECT_EQ(nameOf(m_followUp.calls[0].described), QStringLiteral("save"));
    EXPECT_FALSE(m_followUp.calls[0].probeDocument);
    EXPECT_TRUE(m_followUp.calls[0].hasCallback);
    EXPECT_TRUE(m_switches.hasSwitched(100, m_platform.workspace().runningApplication(100)->launchDate));
    // Every call of the read ran under the 0.08 s time-out of its root.
    for (const auto& call : sim().callLog().calls()) {
        if (call.isRead() && call.operation != sim::SimAccessibilityCall::Operation::isProcessTrusted) {
            EXPECT_DOUBLE_EQ(call.timeout, 0.08)
                << call.element.toStdString() << " " << call.attributes.join(u',').toStdString();
        }
    }
}

TEST_F(AimReaderTest, WithoutTrustNothingIsReadAndTheCacheIsNotReturned)
{
    ASSERT_TRUE(read(Point { 20, 15 }).peek.has_value());
    sim().setTrusted(false);
    EXPECT_EQ(read(Point { 20, 15 }), AimRead {});
    sim().setTrusted(true);
    EXPECT_TRUE(m_cache.lastAim().has_value()) << "the cache is not touched";
}

TEST_F(AimReaderTest, ABusyDesktopShowsTheLastOutlineUntilAHitTestFindsNothing)
{
    const AimRead first = read(Point { 20, 15 });
    ASSERT_TRUE(first.peek.has_value());
    sim().setHitTestError(AXError::cannotComplete);
    EXPECT_EQ(read(Point { 300, 300 }), (AimRead { first.peek, {}, true })) << "told to aim again";
    sim().setHitTestError(std::nullopt);
    EXPECT_EQ(read(Point { 790, 900 }), AimRead {}) << "nothing under the point";
    EXPECT_FALSE(m_cache.lastAim().has_value());
    sim().setHitTestError(AXError::cannotComplete);
    EXPECT_EQ(read(Point { 300, 300 }), (AimRead { std::nullopt, std::nullopt, true }));
}

TEST_F(AimReaderTest, ABackendTooBusyToBeginAStepIsBusyAtTheHitAndAskedCallByCallAfterIt)
{
    // The text area's line as a read that begins both steps gives it.
    const AimRead line = read(Point { 20, 205 });
    ASSERT_TRUE(line.peek.has_value());
    const AimRead save = read(Point { 20, 15 });
    ASSERT_TRUE(save.peek.has_value());
    sim().callLog().clear();

    // The hit test cannot begin: the outline of the last read stays, and nothing is asked.
    sim().setRunsTogetherBegun(0);
    EXPECT_EQ(read(Point { 20, 205 }), (AimRead { save.peek, {}, true }));
    for (const auto& call : sim().callLog().calls()) {
        EXPECT_FALSE(
            call.isRead() && call.operation != sim::SimAccessibilityCall::Operation::isProcessTrusted)
            << call.element.toStdString() << " " << call.attributes.join(u',').toStdString();
    }
    EXPECT_EQ(m_cache.lastAim()->hit, sim().element(QStringLiteral("save")));

    // The hit test begins, the description cannot: it is read call by call, to the same line.
    sim().setRunsTogetherBegun(1);
    EXPECT_EQ(read(Point { 20, 205 }), line);
    EXPECT_EQ(nameOf(m_followUp.calls.back().described), QStringLiteral("area"));
}

// An element of the application the last read found switched on already is read in the hand-over
// of its hit test: a backend that can begin only one step then reads it whole, waiting for
// nothing. The first read of an application needs two (its accessibility is switched on between
// them), and so does a read after one in another application.
TEST_F(AimReaderTest, AReadInAnApplicationAlreadySwitchedOnIsHandedOverOnce)
{
    struct Step {
        const char* what;
        Point at;
        QString described;
        bool waits;
    };
    const Step steps[] = {
        { "first read of Notes", Point { 20, 15 }, QStringLiteral("save"), true },
        { "another element of Notes", Point { 20, 205 }, QStringLiteral("area"), false },
        { "back to the first", Point { 20, 15 }, QStringLiteral("save"), false },
        { "first read of Viewer", Point { 400, 700 }, QStringLiteral("web"), true },
        { "Notes after Viewer", Point { 150, 15 }, QStringLiteral("long"), true },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        sim().setRunsTogetherBegun(1);
        const double before = m_platform.clock().uptime();
        read(step.at);
        ASSERT_FALSE(m_followUp.calls.empty());
        EXPECT_EQ(nameOf(m_followUp.calls.back().described), step.described);
        EXPECT_EQ(m_platform.clock().uptime() - before >= AimReader::messagingTimeout, step.waits);
    }
}

TEST_F(AimReaderTest, MovingInsideASettledOutlineCostsOneHitTest)
{
    const AimRead first = read(Point { 20, 15 });
    ASSERT_TRUE(first.peek.has_value());
    // What the read was told goes on for a plim of the place; the handles it keeps ask afresh.
    ASSERT_NE(m_cache.lastAim()->told, nullptr);
    EXPECT_FALSE(m_cache.lastAim()->told->isClosed());
    EXPECT_EQ(m_cache.lastAim()->readAt, m_platform.clock().uptime());
    ASSERT_NE(m_cache.lastAim()->described.readMemo(), nullptr);
    EXPECT_TRUE(m_cache.lastAim()->described.readMemo()->isClosed());
    sim().callLog().clear();
    EXPECT_EQ(read(Point { 80, 25 }), first);
    EXPECT_EQ(m_followUp.calls.size(), 1u) << "no full follow-up for a reuse";
    ASSERT_EQ(m_followUp.reuses.size(), 1u);
    EXPECT_EQ(m_followUp.reuses.front(), m_followUp.calls.front().described);
    EXPECT_EQ(m_cache.lastAim()->point, (Point { 80, 25 }));
    std::size_t elementCalls = 0;
    for (const auto& call : sim().callLog().calls()) {
        elementCalls
            += call.isRead() && call.operation != sim::SimAccessibilityCall::Operation::isProcessTrusted;
    }
    // The hit test and the hit test's own checks of the element's process.
    EXPECT_LE(elementCalls, 2u);
}

TEST_F(AimReaderTest, AnUnsettledChoiceIsNeverReused)
{
    // A bare group under the pointer whose text lies elsewhere in it: the choice needed a search
    // that ended on something other than a leaf.
    sim().graft(QStringLiteral("win"), QStringLiteral(R"(AXGroup frame=10,400,300,100 #panel
  AXStaticText value="Far corner" frame=200,480,100,20
)"));
    const AimRead first = read(Point { 20, 410 });
    ASSERT_TRUE(first.peek.has_value());
    ASSERT_TRUE(m_cache.lastAim().has_value());
    EXPECT_FALSE(m_cache.lastAim()->settled);
    EXPECT_EQ(read(Point { 22, 412 }), first);
    EXPECT_EQ(m_followUp.calls.size(), 2u) << "read in full again";
}

TEST_F(AimReaderTest, AReadThatRanOutOfTimeIsNeverReused)
{
    // The view's outline for want of its count of characters: the next read at the same place asks
    // again, and once the count comes, outlines the line.
    const AimRead first = read(Point { 460, 210 });
    ASSERT_TRUE(first.incomplete);
    ASSERT_TRUE(m_cache.lastAim().has_value());
    EXPECT_FALSE(m_cache.lastAim()->settled);
    EXPECT_EQ(m_cache.lastAim()->told, nullptr) << "nothing of it goes on to a plim";
    sim().setAttribute(QStringLiteral("uncounted"), QStringLiteral("AXNumberOfCharacters"), AXValue::fromNumber(0));
    const AimRead again = read(Point { 462, 212 });
    EXPECT_FALSE(again.incomplete);
    EXPECT_EQ(m_followUp.calls.size(), 2u) << "read in full again";
}

TEST_F(AimReaderTest, TheSameTextElementOutsideTheOutlinedLineIsReadAgain)
{
    const AimRead first = read(Point { 12, 204 });
    EXPECT_EQ(first,
        (AimRead {
            Peek { screen(Rect(10, 200, 120, 16)), "textarea", QStringLiteral("“First line here”"), false },
            {} }));
    // The paragraph after the empty line: two lines.
    const AimRead third = read(Point { 12, 236 });
    EXPECT_EQ(third.peek->frame, screen(Rect(10, 232, 80, 32)));
    EXPECT_EQ(third.peek->label, QStringLiteral("“Third line Fourth”"));
    EXPECT_EQ(m_followUp.calls.size(), 2u);
}

TEST_F(AimReaderTest, AnEmptyLineIsABlankLine)
{
    EXPECT_EQ(read(Point { 12, 220 }), (AimRead { std::nullopt, AimStatus::blankLine() }));
    EXPECT_TRUE(m_followUp.calls.back().probeDocument) << "no Peek and no target";
}

struct PeekCase {
    const char* name;
    Point point;
    AimRead expected;
};

class Peeks : public AimReaderTest, public ::testing::WithParamInterface<PeekCase> { };

TEST_P(Peeks, AndStatusesOfElements)
{
    EXPECT_EQ(read(GetParam().point), GetParam().expected);
}

// The outline costs what it needs: the steps of a full read (choosing the element, its Peek, its
// text line, its status) share what they read, so no attribute of an element is asked twice.
TEST_P(Peeks, AskEachAttributeOfAnElementOnce)
{
    read(GetParam().point);
    std::map<std::pair<QString, QString>, int> asked;
    for (const sim::SimAccessibilityCall& call : sim().callLog().calls()) {
        using Op = sim::SimAccessibilityCall::Operation;
        if (call.operation != Op::copyAttributeValue && call.operation != Op::copyMultipleAttributeValues
            && call.operation != Op::attributeValueCount) {
            continue;
        }
        for (const QString& attribute : call.attributes) {
            const int times = ++asked[std::pair(call.element, attribute)];
            EXPECT_EQ(times, 1)
                << attribute.toStdString() << " of " << call.element.toStdString() << " asked again";
        }
    }
    EXPECT_FALSE(asked.empty());
}

INSTANTIATE_TEST_SUITE_P(AimReader, Peeks,
    ::testing::Values(
        PeekCase { "longTitle", Point { 120, 15 },
            AimRead { Peek { Rect(100, 870, 300, 20), "button",
                          QStringLiteral("A title that runs on for forty-five cha\u2026"), false },
                {} } },
        PeekCase { "pictureWithoutText", Point { 410, 50 },
            AimRead { Peek { Rect(400, 760, 100, 100), "image", std::nullopt, true }, {} } },
        PeekCase { "titleCleanedToNothing", Point { 530, 50 },
            AimRead { Peek { Rect(520, 760, 100, 100), "image", std::nullopt, true }, {} } },
        PeekCase { "pictureWithChildren", Point { 650, 50 },
            AimRead { Peek { Rect(640, 760, 100, 100), "image", std::nullopt, false }, {} } },
        PeekCase { "passwordField", Point { 20, 45 }, AimRead { std::nullopt, AimStatus::secureField() } },
        PeekCase { "threePointsWide", Point { 11, 75 }, AimRead {} },
        // Its count of characters ran out of time: the whole view for want of the line, until the
        // read is made again.
        PeekCase { "uncountedTextArea", Point { 460, 210 },
            AimRead { Peek { Rect(450, 600, 300, 100), "textarea", std::nullopt, false }, {}, true } },
        PeekCase { "windowWithoutChildren", Point { 100, 700 },
            AimRead { std::nullopt, AimStatus::noElements(QStringLiteral("window")) } },
        PeekCase { "emptyWebArea", Point { 400, 700 },
            AimRead { std::nullopt, AimStatus::noElements(QStringLiteral("webArea")) } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AimReaderTest, AGroupWithoutTextSaysNothingIsReadable)
{
    sim().graft(QStringLiteral("win"), QStringLiteral("AXGroup frame=10,400,300,100 #group\n"));
    const AimRead result = read(Point { 20, 410 });
    EXPECT_EQ(result, (AimRead { std::nullopt, AimStatus::noText(QStringLiteral("group")) }));
    EXPECT_EQ(result.status->title(), QStringLiteral("Nothing readable here"));
}

TEST_F(AimReaderTest, AimedElementNeedsAPeek)
{
    const auto aimed = m_reader.aimedElement(std::nullopt, Point { 20, 900 - 15 });
    ASSERT_TRUE(aimed.has_value());
    EXPECT_EQ(nameOf(aimed->first), QStringLiteral("save"));
    EXPECT_EQ(aimed->second.label, QStringLiteral("Save"));
    EXPECT_EQ(m_reader.aimedElement(std::nullopt, Point { 100, 900 - 700 }), std::nullopt);
}

TEST_F(AimReaderTest, ARememberedPlayerWidensTheOutlineOfWhatLiesInIt)
{
    MediaObservation player;
    player.playerFrame = Rect(-50, 180, 800, 300);
    player.seekFrame = Rect(10, 450, 780, 10);
    player.durationSeconds = 100;
    // Remembered while the window stood 50 pt further left.
    m_sliders.remember(RememberedSlider { element(QStringLiteral("win")), Rect(-50, 0, 800, 600),
        element(QStringLiteral("save")), player, false });
    const AimRead blank = read(Point { 12, 220 });
    ASSERT_TRUE(blank.peek.has_value()) << "the player's frame is outlined instead of the blank line";
    EXPECT_EQ(blank.peek->frame, screen(Rect(0, 180, 800, 300)));
    EXPECT_EQ(blank.peek->role, QStringLiteral("textarea"));
    EXPECT_EQ(blank.status, std::nullopt);
}

TEST_F(AimReaderTest, AHungApplicationCostsOneTimeOutAndShowsNothing)
{
    sim().setHung(100, true);
    const double before = m_platform.clock().uptime();
    EXPECT_EQ(read(Point { 20, 15 }), (AimRead { std::nullopt, std::nullopt, true }));
    EXPECT_LE(m_platform.clock().uptime() - before, AimReader::messagingTimeout + 1e-9);
    EXPECT_TRUE(m_followUp.calls.empty());
}

// The calls a read of the simulated desktop would send on the accessibility bus, counted as the
// AT-SPI backend sends them to a Qt application it has read before: roles, subroles, parents and
// the window are kept from earlier reads, and within one read each element is asked once for its
// name, description, states, extents, children and text; a parameterised read is one call; the
// text of an element without the text interface (any but a text role) is never asked. `hitTest`
// is what the backend's hit test costs, and `askedByHitTest` the element kinds it already read.
std::size_t busCalls(const std::vector<sim::SimAccessibilityCall>& calls, const std::map<QString, QString>& roles,
    std::size_t hitTest, std::set<std::pair<QString, QString>> askedByHitTest)
{
    using Operation = sim::SimAccessibilityCall::Operation;
    static const std::map<QString, QString> kinds { { QStringLiteral("AXTitle"), QStringLiteral("name") },
        { QStringLiteral("AXDescription"), QStringLiteral("description") },
        { QStringLiteral("AXPosition"), QStringLiteral("extents") }, { QStringLiteral("AXSize"), QStringLiteral("extents") },
        { QStringLiteral("AXChildren"), QStringLiteral("children") },
        { QStringLiteral("AXHidden"), QStringLiteral("state") }, { QStringLiteral("AXSelected"), QStringLiteral("state") },
        { QStringLiteral("AXNumberOfCharacters"), QStringLiteral("text") },
        { QStringLiteral("AXValue"), QStringLiteral("text") } };
    static const QSet<QString> textRoles { QStringLiteral("AXTextArea"), QStringLiteral("AXTextField"),
        QStringLiteral("AXStaticText"), QStringLiteral("AXComboBox") };
    std::size_t count = 0;
    std::set<std::pair<QString, QString>>& asked = askedByHitTest;
    for (const sim::SimAccessibilityCall& call : calls) {
        const QString role = roles.contains(call.element) ? roles.at(call.element) : QString();
        if (call.operation == Operation::copyElementAtPosition) {
            count += hitTest;
        } else if (call.operation == Operation::copyParameterizedAttributeValue) {
            ++count;
        } else if (call.isRead() && call.operation != Operation::pid && role != QStringLiteral("AXWindow")) {
            for (const QString& attribute : call.attributes) {
                const auto kind = kinds.find(attribute);
                if (kind == kinds.end() || (kind->second == QStringLiteral("text") && !textRoles.contains(role))) {
                    continue;
                }
                count += asked.insert({ call.element, kind->second }).second ? 1 : 0;
            }
        }
    }
    return count;
}

// A text view as Qt shows one: a titled text area with two short lines in a tall frame, its
// viewport (an empty group under its whole text area, its first child) and its scroll bars, the
// pointer on the empty part below the text. Qt's hit test answers with the viewport, which the
// backend turns into the view after asking the viewport for its child at the point and for its
// children. The text attributes give no line there (two lines are not several), the viewport
// under the pointer holds no text, and the view itself is outlined with its title. A peek runs on
// every pointer move: it stays within twelve calls on the bus, and the view's description,
// which its title makes needless, is not asked.
TEST_F(AimReaderTest, APeekAtATextViewBelowItsTextOutlinesTheViewWithinTwelveCalls)
{
    sim().load(QStringLiteral(R"(
app pid=300 name="Sample" #sample
  AXWindow title="Sample" frame=0,0,500,400 #sampleWin
    AXTextArea title="Notes" frame=10,40,480,200 opaque #view
      AXGroup frame=10,40,466,186 #viewport
      AXScrollBar frame=476,40,14,186 #vertical
      AXScrollBar frame=10,226,466,14 #horizontal
)"));
    sim().setAttribute(QStringLiteral("view"), QStringLiteral("AXValue"),
        AXValue::fromString(QStringLiteral("First line of notes\nSecond line")));
    sim().setAttribute(QStringLiteral("view"), QStringLiteral("AXDescription"),
        AXValue::fromString(QStringLiteral("Notes of the day")));
    sim().callLog().clear();
    const AimRead result = read(Point { 200, 150 });
    EXPECT_EQ(result,
        (AimRead { Peek { screen(Rect(10, 40, 480, 200)), "textarea", QStringLiteral("Notes"), false }, {} }));
    const std::map<QString, QString> roles { { QStringLiteral("sampleWin"), QStringLiteral("AXWindow") },
        { QStringLiteral("view"), QStringLiteral("AXTextArea") }, { QStringLiteral("viewport"), QStringLiteral("AXGroup") } };
    EXPECT_LE(busCalls(sim().callLog().calls(), roles, 3, { { QStringLiteral("viewport"), QStringLiteral("children") } }),
        12u);
    EXPECT_EQ(sim().callLog().readCount(QStringLiteral("view"), QStringLiteral("AXDescription")), 0u);
}

} // namespace
} // namespace plim
