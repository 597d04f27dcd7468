/*
 * Runs a whole ContextBuilder against prepared reads, simulated screens and a simulated clock, and
 * checks what it returns or why it fails. A test first stores the observation, region or later
 * player result in the shared reads object, then calls a build method, then takes the result or
 * the error out of the returned variant. The reads object also records the arguments it was asked
 * with, so a test can check what was passed down. The expectations cover screen frames, media
 * moved on in time, builds in two stages, regions and details taken from a loaded PDF.
 */
#include "capture/context/ContextBuilder.h"

#include "capture/support/ContextBuilderFixture.h"

#include "capture/support/ParserTreeBuilder.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimScheduler.h"
#include "platform/sim/SimScreens.h"
#include "sources/PDFSourceAdapter.h"
#include "sources/PdfTestFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace plim {
namespace {

using namespace plim::test;
using BuildError = ContextBuilder::BuildError;
using Built = ContextBuilder::Built;

class ContextBuilderTest : public ::testing::Test {
protected:
    // Screen height 900: an accessibility rectangle (x, y, w, h) is (x, 900 - y - h, w, h) on screen.
    sim::SimScreens m_screens;
    // The simulated clock moves only when a test moves it, so capture dates can be compared
    // exactly.
    sim::SimClock m_clock;
    PreparedReads m_reads;
    // The builder is constructed from the three members above, which therefore have to be declared
    // before it. The null argument means no PDF adapter; the PDF test makes a builder of its own.
    ContextBuilder m_builder { m_reads, m_screens, m_clock, nullptr };
};

// Nothing is put into m_reads here, and both entry points must then report the missing permission
// instead of an empty result.
TEST_F(ContextBuilderTest, NotTrusted)
{
    EXPECT_EQ(
        std::get<BuildError>(m_builder.buildElement(Point { 1, 2 }, 5, true)), BuildError::notTrusted());
    EXPECT_EQ(std::get<BuildError>(m_builder.buildRegion(Rect(0, 0, 10, 10), std::nullopt)),
        BuildError::notTrusted());
}

TEST_F(ContextBuilderTest, ElementFailures)
{
    struct Case {
        const char* name;
        std::optional<AXNodeSnapshot> pointed;
        BuildError expected;
    };
    // A window, or no element at all, is blamed on the app as not accessible, while a scroll area
    // or an element without a role counts as nothing readable. An element without a role is thus
    // not the same as no element. The app name in the error keeps its spaces.
    const Case cases[] = {
        { "scroll area", element("AXScrollArea"), BuildError::nothingReadable(QStringLiteral(" Editor ")) },
        { "window", element("AXWindow"), BuildError::appNotAccessible(QStringLiteral(" Editor ")) },
        { "nothing pointed", std::nullopt, BuildError::appNotAccessible(QStringLiteral(" Editor ")) },
        { "no role", element(nullptr), BuildError::nothingReadable(QStringLiteral(" Editor ")) },
    };
    for (const Case& c : cases) {
        m_reads.observation = observing(c.pointed);
        const ContextBuilder::Result result = m_builder.buildElement(Point { 1, 2 }, std::nullopt, false);
        ASSERT_TRUE(std::holds_alternative<BuildError>(result)) << c.name;
        EXPECT_EQ(std::get<BuildError>(result), c.expected) << c.name;
    }
}

TEST_F(ContextBuilderTest, ElementFrames)
{
    struct Case {
        const char* name;
        AXObservation observation;
        std::optional<Rect> element;
        std::optional<Rect> image;
        std::optional<Rect> visible;
        bool media;
    };
    AXNodeSnapshot text = element("AXStaticText", "Words");
    // Accessibility rectangles count y down from the top and screen rectangles count it up from
    // the bottom, so this one lands at y = 900 - 20 - 50 = 830. The visible part below also gives
    // 900 - 30 - 40 = 830, because both end at the same lower edge.
    text.frame = Rect(10, 20, 100, 50);
    AXObservation plain = observing(text);
    plain.visibleFrame = Rect(10, 30, 100, 40);
    AXObservation thin = plain;
    // A width of 3.9 is just under the limit of 4 for a usable frame, so the visible part is
    // dropped while the element frame stays.
    thin.visibleFrame = Rect(10, 30, 3.9, 100);
    AXNodeSnapshot picture = element("AXImage");
    picture.frame = Rect(0, 0, 300, 300);
    AXObservation pictured = observing(picture);
    pictured.visibleFrame = Rect(0, 100, 300, 200);
    AXObservation played = plain;
    played.media = mediaAt(5);
    // This copy still carries its media, so the last row shows that a selection suppresses both
    // the frames and the media.
    AXObservation selected = played;
    selected.selectedText = QStringLiteral("Words");
    // Only the picture gets an image frame, and it is the visible part, not the whole element: 900
    // - 100 - 200 = 600 with height 200. With media the visible part replaces the element frame
    // too, so its height is 40 and not 50.
    const Case cases[] = {
        { "element and visible part", plain, Rect(10, 830, 100, 50), std::nullopt, Rect(10, 830, 100, 40),
            false },
        { "a thin visible part is not used", thin, Rect(10, 830, 100, 50), std::nullopt, std::nullopt,
            false },
        { "picture photographed where visible", pictured, Rect(0, 600, 300, 300), Rect(0, 600, 300, 200),
            Rect(0, 600, 300, 200), false },
        { "media: the visible part is the element", played, Rect(10, 830, 100, 40), std::nullopt,
            Rect(10, 830, 100, 40), true },
        { "selection: no frames, no media", selected, std::nullopt, std::nullopt, std::nullopt, false },
    };
    for (const Case& c : cases) {
        m_reads.observation = c.observation;
        const ContextBuilder::Result result = m_builder.buildElement(Point { 5, 6 }, 42, true);
        ASSERT_TRUE(std::holds_alternative<Built>(result)) << c.name;
        const Built& built = std::get<Built>(result);
        EXPECT_EQ(built.elementFrame, c.element) << c.name;
        EXPECT_EQ(built.imageFrame, c.image) << c.name;
        EXPECT_EQ(built.visibleFrame, c.visible) << c.name;
        EXPECT_EQ(built.media.has_value(), c.media) << c.name;
        EXPECT_EQ(built.item.capturedAt, m_clock.now()) << c.name;
    }
    // These hold the arguments of the last call in the loop; each row passes the same ones.
    EXPECT_EQ(m_reads.askedPoint, (Point { 5, 6 }));
    EXPECT_EQ(m_reads.askedPreferAimed, true);
    EXPECT_EQ(m_reads.askedTimeout, 0.25f);
}

TEST_F(ContextBuilderTest, PlimMomentCarriesTheMediaForward)
{
    AXObservation observation = observing(element("AXButton"));
    observation.pointed->title = QStringLiteral("Play");
    observation.media = mediaAt(10, 100);
    observation.media->readAt = 50;
    observation.media->playbackRate = 2;
    m_reads.observation = observation;
    // The second argument is the moment of the key. The media was read at 50 with rate 2, so at 55
    // it has moved from 10 to 10 + 5 * 2 = 20.
    const ContextBuilder::Result result = m_builder.buildElement(Point {}, 55, false);
    ASSERT_TRUE(std::holds_alternative<Built>(result));
    EXPECT_EQ(std::get<Built>(result).item.source.mediaTime, QStringLiteral("0:20 / 1:40"));
}

// A staged build gives the plim without the search for a player; its rest gives the plim with the
// player the search found, at the key's moment and with the key's date, or nothing without one. A
// read with nothing to plim without the player is finished at once.
TEST_F(ContextBuilderTest, AStagedBuildLeavesThePlayerForItsRest)
{
    AXObservation button = observing(element("AXButton"));
    button.pointed->title = QStringLiteral("Play");
    AXObservation played = button;
    played.media = mediaAt(10, 100);
    played.media->readAt = 50;
    played.media->playbackRate = 2;
    // The title gives the second stage a different text, so the two results cannot be mistaken for
    // each other.
    played.media->title = QStringLiteral("Holiday");
    // With this set, the reads hold the player back and offer it as a rest; m_reads.rest is what
    // that later search will find.
    m_reads.staged = true;
    m_reads.observation = button;
    m_reads.rest = played;
    ContextBuilder::Staged staged = m_builder.buildElementStaged(Point { 1, 2 }, 55, true);
    ASSERT_TRUE(std::holds_alternative<Built>(staged.result));
    const Built first = std::get<Built>(staged.result);
    EXPECT_EQ(textOf(first.item), QStringLiteral("Play"));
    EXPECT_EQ(first.media, std::nullopt);
    EXPECT_EQ(m_reads.askedPreferAimed, true);
    ASSERT_TRUE(staged.rest);
    // Time passes between the stages, so the equal dates below prove that the rest reuses the date
    // of the first stage and does not ask the clock again.
    m_clock.advance(3);
    const std::optional<ContextBuilder::Result> again = staged.rest();
    ASSERT_TRUE(again.has_value());
    ASSERT_TRUE(std::holds_alternative<Built>(*again));
    // This refers into the value held by again, which has to stay alive for the checks that
    // follow.
    const Built& second = std::get<Built>(*again);
    EXPECT_EQ(textOf(second.item), QStringLiteral("Holiday"));
    EXPECT_EQ(second.item.source.mediaTime, QStringLiteral("0:20 / 1:40")) << "at the key's moment";
    EXPECT_EQ(second.item.capturedAt, first.item.capturedAt);
    EXPECT_EQ(second.media, played.media);

    // Now the search finds no player. The rest is still offered, since that is not known
    // beforehand, and calling it yields nothing, which leaves the first result standing.
    m_reads.rest.reset();
    staged = m_builder.buildElementStaged(Point { 1, 2 }, 55, true);
    ASSERT_TRUE(staged.rest);
    EXPECT_EQ(staged.rest(), std::nullopt);

    // A bare group plims nothing without its player: it is not left for later.
    m_reads.observation = observing(element("AXGroup"));
    AXObservation group = *m_reads.observation;
    group.media = played.media;
    // The rest has to be prepared before the build, because here the build runs it itself and
    // returns the player in its first result.
    m_reads.rest = group;
    staged = m_builder.buildElementStaged(Point { 1, 2 }, 55, true);
    EXPECT_FALSE(staged.rest);
    ASSERT_TRUE(std::holds_alternative<Built>(staged.result));
    EXPECT_EQ(std::get<Built>(staged.result).media, played.media);
}

TEST_F(ContextBuilderTest, Regions)
{
    using test::capture;
    using test::group;
    using test::text;
    // Normalised, this begins at x = 100 - 50 = 50 and is 50 wide, which is what regionBounds
    // expects below.
    const Rect rect(100, 200, -50, 40); // given with a negative width
    const AXCapture readable = capture(group({ text("Region words").at(50, 200, 80, 20) }));
    // The root has a child but no text anywhere, which must be told apart from the next capture,
    // whose root has no children at all.
    const AXCapture unreadable = capture(group({ group({}) }));
    const AXCapture empty = capture(group({}));
    struct Case {
        const char* name;
        std::optional<QString> regionText;
        std::optional<AXCapture> tree;
        std::optional<QString> selection;
        std::optional<BuildError> error;
    };
    // An empty region text counts as already read, so the tree is not parsed although it has
    // words. Without a capture the build fails even when region text is present. A tree without
    // text is reported as nothing readable, but a bare root as an app that is not accessible.
    const Case cases[] = {
        { "parsed from the capture", std::nullopt, readable, QStringLiteral("Region words"), std::nullopt },
        { "text read already, even empty: not parsed", QString(), readable, QString(), std::nullopt },
        { "no capture", QStringLiteral("words"), std::nullopt, std::nullopt,
            BuildError::appNotAccessible(QStringLiteral(" Editor ")) },
        { "capture without readable text", std::nullopt, unreadable, std::nullopt,
            BuildError::nothingReadable(QStringLiteral(" Editor ")) },
        { "empty capture", std::nullopt, empty, std::nullopt,
            BuildError::appNotAccessible(QStringLiteral(" Editor ")) },
    };
    for (const Case& c : cases) {
        // The pointed element has text of its own, which must not show up in a region result.
        AXObservation observation = observing(element("AXStaticText", "pointed"));
        observation.regionText = c.regionText;
        observation.documentURL = QUrl(QStringLiteral("file:///docs/plan.txt"));
        m_reads.region = ContextBuilderObservationSource::RegionObservation { observation, c.tree };
        const ContextBuilder::Result result = m_builder.buildRegion(rect, Rect(0, 0, 5, 5));
        // The second argument is a separate box that goes down to the reads as it is; it does not
        // affect the bounds of the result.
        EXPECT_EQ(m_reads.askedBox, Rect(0, 0, 5, 5)) << c.name;
        // Rows with an error end here. Below, the expected selection is dereferenced, so each row
        // without an error has to provide one.
        if (c.error) {
            ASSERT_TRUE(std::holds_alternative<BuildError>(result)) << c.name;
            EXPECT_EQ(std::get<BuildError>(result), *c.error) << c.name;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<Built>(result)) << c.name;
        const Built& built = std::get<Built>(result);
        const SourceContext expected {
            .kind = SourceContext::Kind::region,
            .appName = QStringLiteral("Editor"),
            .bundleIdentifier = QStringLiteral(" org.example.editor"),
            .windowTitle = QStringLiteral("notes.txt"),
            .documentTitle = QStringLiteral("notes.txt"),
            .documentURL = QUrl(QStringLiteral("file:///docs/plan.txt")),
            .fileName = QStringLiteral("plan.txt"),
            .regionBounds = Rect(50, 200, 50, 40),
            .selection = c.selection,
        };
        EXPECT_EQ(built.item.source, expected) << c.name;
        EXPECT_EQ(textOf(built.item), *c.selection) << c.name;
        EXPECT_EQ(built.elementFrame, rect) << c.name;
        EXPECT_EQ(built.visibleFrame, rect) << c.name;
        EXPECT_EQ(built.imageFrame, std::nullopt) << c.name;
        EXPECT_EQ(built.media, std::nullopt) << c.name;
    }
}

TEST_F(ContextBuilderTest, AdvancingMedia)
{
    AXObservation observation = observing(element("AXGroup"));
    observation.pointed->title = QStringLiteral("Player");
    observation.media = mediaAt(10, 100);
    observation.media->readAt = 50;
    observation.media->playbackRate = 1;
    m_reads.observation = observation;
    // The moment equals the time of the reading, so the position starts at 10, still unmoved.
    const Built withoutFile = std::get<Built>(m_builder.buildElement(Point {}, 50, false));
    const Built moved = withoutFile.advancingMedia(80);
    // Comparing with a copy that differs in one field proves that advancing touches nothing but
    // the media time: 10 + (80 - 50) = 40, shown as 0:40.
    Built expected = withoutFile;
    expected.item.source.mediaTime = QStringLiteral("0:40 / 1:40");
    EXPECT_EQ(moved, expected);

    observation.documentURL = QUrl(QStringLiteral("file:///Music/song.mp3"));
    m_reads.observation = observation;
    const Built withFile = std::get<Built>(m_builder.buildElement(Point {}, 50, false));
    EXPECT_EQ(withFile.item.source.timestampURL, QUrl(QStringLiteral("file:///Music/song.mp3#t=10")));
    // At 500 the position would be 460, so it is held at the duration 100. The displayed time and
    // the time link must be updated together, or they would point to different places.
    const Built movedFile = withFile.advancingMedia(500);
    EXPECT_EQ(movedFile.item.source.mediaTime, QStringLiteral("1:40 / 1:40"));
    EXPECT_EQ(movedFile.item.source.timestampURL, QUrl(QStringLiteral("file:///Music/song.mp3#t=100")));
    // The stored media keeps its original position and reading time. Each advance starts from
    // them, so advancing twice does not count the same time twice.
    EXPECT_EQ(movedFile.media, withFile.media);

    Built unpositioned = withFile;
    // Without a position there is nothing to move, and the result comes back unchanged, with its
    // old time and link.
    unpositioned.media->positionSeconds.reset();
    EXPECT_EQ(unpositioned.advancingMedia(500), unpositioned);
}

TEST_F(ContextBuilderTest, CachedPdfDescriptionEnrichesTheItem)
{
    // The directory removes itself when the test ends, so it is declared before the objects that
    // work with the file in it.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("paper.pdf"));
    // The file has two pages and a title in its metadata, which supply the page count and the
    // document title expected at the end.
    ASSERT_TRUE(test::writeFile(file,
        test::makePdf({ { QStringList { QStringLiteral("Abstract: Findings.") },
                            QStringList { QStringLiteral("Two") } },
            QStringLiteral("The Paper"), {} })));
    sim::SimScheduler scheduler(m_clock);
    PDFSourceAdapter adapter(scheduler);
    ContextBuilder builder(m_reads, m_screens, m_clock, &adapter);

    AXObservation observation = observing(element("AXStaticText", "Some words"));
    observation.documentURL = QUrl::fromLocalFile(file);
    observation.windowTitle = QStringLiteral("paper.pdf - Viewer");
    m_reads.observation = observation;

    // Nothing loaded: nothing changes, and no file is opened here.
    SourceContext before = std::get<Built>(builder.buildElement(Point {}, std::nullopt, false)).item.source;
    EXPECT_EQ(before.kind, SourceContext::Kind::element);
    EXPECT_EQ(before.pdfPageCount, std::nullopt);

    // Loading is only queued here and completes when the scheduler runs. The callback is empty
    // because the builder takes the metadata from the adapter, not from this call.
    adapter.loadMetadata(QUrl::fromLocalFile(file), [](std::optional<PDFSourceAdapter::Metadata>) {});
    scheduler.runUntilIdle();
    SourceContext after = std::get<Built>(builder.buildElement(Point {}, std::nullopt, false)).item.source;
    // Starting from the earlier source shows that the loaded PDF changes just the kind, title,
    // page count and abstract. The title from the file replaces the one taken from the window.
    SourceContext expected = before;
    expected.kind = SourceContext::Kind::pdf;
    expected.documentTitle = QStringLiteral("The Paper");
    expected.pdfPageCount = 2;
    // No empty line ends the paragraph, so it runs on into the second page.
    expected.abstract = QStringLiteral("Findings.\nTwo");
    EXPECT_EQ(after, expected);
}

} // namespace
} // namespace plim
