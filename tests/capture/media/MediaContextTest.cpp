/*
 * Checks how a media player's state is read from a captured accessibility tree. observe() needs a
 * usable slider and two buttons, and from the tree it builds a MediaObservation with position,
 * duration, frames and title. Later tests fill in observations by hand and check what is derived
 * from them: whether an element or window belongs to the player, whether the player fits a region,
 * and where playback stands at a given moment. sliderVerdict() judges a new slider reading against
 * the previous one. Many tests are tables of named rows, and the name is printed when a check
 * fails.
 */
#include "capture/media/MediaContext.h"

#include "capture/support/ParserTreeBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace plim::MediaContext {
namespace {

using test::Ax;
using test::button;
using test::capture;
using test::group;
using test::node;
using test::text;

// What a slider reports. Each part can be absent on its own, since the choice of slider depends on
// which of them are there.
struct Slider {
    std::optional<double> number;
    std::optional<double> maxValue;
    const char* description = nullptr;
};

Ax slider(Slider s)
{
    AXTreeNode n;
    n.role = QStringLiteral("AXSlider");
    n.number = s.number;
    n.maxValue = s.maxValue;
    // A null description leaves the node's field as it was, so a slider without text is not given
    // an empty one.
    if (s.description != nullptr)
        n.valueDescription = QString::fromUtf8(s.description);
    return Ax(n);
}

// A player of two buttons and the slider, on a 400 x 300 frame.
AXCapture playerWith(Ax seek)
{
    // The player's group is nested in a larger framed one, so a test can tell the player's own 400
    // x 300 from the surrounding 1000 x 800.
    return capture(
        group({ group({ button("Play"), button("Mute"), seek.at(10, 280, 380, 10) }).at(0, 0, 400, 300) })
            .at(0, 0, 1000, 800));
}

TEST(MediaContextTest, PlayerNeedsTwoButtonsAnywhereInTheTree)
{
    // A reading of 30 out of 300 is accepted as seconds, so the button count decides the first two
    // checks. The second button may sit deeper in the tree, and none of these nodes needs a frame.
    const Ax seek = slider({ 30, 300, nullptr });
    EXPECT_EQ(observe(capture(group({ button("Play"), seek }))), std::nullopt);
    EXPECT_NE(observe(capture(group({ button("Play"), seek, group({ button("Far away") }) }))), std::nullopt);
    EXPECT_EQ(observe(capture(group({ button("Play"), button("Stop") }))), std::nullopt); // no slider
}

TEST(MediaContextTest, SliderChoiceAndReading)
{
    struct Case {
        const char* name;
        Slider slider;
        std::optional<double> position;
        std::optional<double> duration;
        bool readsSeconds;
        bool fractional;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // "1:23 of 4:56" is 83 and 296 seconds. A maximum of 296.2 agrees with that, so the slider's
    // own numbers are kept with their fraction; a maximum of 1.0 does not, so the whole seconds of
    // the text are used. Without a description a maximum of 60 is accepted and 59.5 is not. A
    // single time is held against the numbers: 3:00 is 180, which exceeds a maximum of 100 but
    // lies within 300.
    const Case cases[] = {
        { "description agrees with maximum", { 83.4, 296.2, "1:23 of 4:56" }, 83.4, 296.2, true, true },
        { "normalised slider reads its text", { 0.28, 1.0, "1:23 of 4:56" }, 83, 296, false, false },
        { "description without numbers", { std::nullopt, std::nullopt, "1:23 / 4:56" }, 83, 296, false,
            false },
        { "volume slider", { 40, 100, nullptr }, std::nullopt, std::nullopt, false, false },
        { "short maximum without description", { 10, 59.5, nullptr }, std::nullopt, std::nullopt, false,
            false },
        { "a minute long without description", { 10, 60, nullptr }, 10, 60, true, false },
        { "spoken description near the value", { 125, 600, "Seek, 2 minutes 5 seconds" }, 125, 600, true,
            false },
        { "description naming a unit", { 30, 90, "elapsed time in seconds" }, 30, 90, true, false },
        { "description of something else", { 30, 90, "loudness" }, std::nullopt, std::nullopt, false, false },
        { "value beyond its maximum", { 400, 300, nullptr }, std::nullopt, std::nullopt, false, false },
        { "negative value", { -1, 300, nullptr }, std::nullopt, std::nullopt, false, false },
        { "one time far from the value on a 0-100 bar", { 5, 100, "3:00" }, std::nullopt, std::nullopt, false,
            false },
        { "one time within the maximum", { 5, 300, "3:00" }, 5, 300, true, false },
        // Other applications may report anything; numbers that are not finite are no reading.
        { "value not a number", { nan, 300, nullptr }, std::nullopt, std::nullopt, false, false },
        { "maximum infinite", { 10, inf, nullptr }, std::nullopt, std::nullopt, false, false },
        { "text times when the value is not a number", { nan, 296, "1:23 of 4:56" }, 83, 296, false, false },
    };
    for (const Case& c : cases) {
        // The two buttons and the frames are the same in each row, so the slider alone decides the
        // outcome.
        const std::optional<MediaObservation> media = observe(playerWith(slider(c.slider)));
        // A row without a position expects no observation at all, rather than one with empty
        // times.
        if (!c.position) {
            EXPECT_EQ(media, std::nullopt) << c.name;
            continue;
        }
        ASSERT_TRUE(media) << c.name;
        EXPECT_EQ(media->positionSeconds, c.position) << c.name;
        EXPECT_EQ(media->durationSeconds, c.duration) << c.name;
        // This is true where the slider's own number served as the position. It is false where the
        // times came from the text, as with the normalised slider.
        EXPECT_EQ(media->sliderReadsSeconds, c.readsSeconds) << c.name;
        EXPECT_EQ(media->isFractional, c.fractional) << c.name;
        EXPECT_EQ(media->seekFrame, Rect(10, 280, 380, 10)) << c.name;
        EXPECT_EQ(media->playerFrame, Rect(0, 0, 400, 300)) << c.name;
        // observe() sets neither the time of the reading nor a rate. With both unset, positionAt()
        // returns the position unchanged.
        EXPECT_EQ(media->readAt, std::nullopt) << c.name;
        EXPECT_EQ(media->playbackRate, std::nullopt) << c.name;
    }
}

TEST(MediaContextTest, DescribedSliderComesBeforeAnEarlierNumericOne)
{
    // The first slider would do on its own, since 20 of 120 passes as seconds. The described one
    // still wins, and its duration of 50 is accepted although a bare maximum below 60 would not
    // be.
    const AXCapture tree = capture(group({ button("a"), button("b"), slider({ 20, 120, nullptr }),
        slider({ std::nullopt, std::nullopt, "0:05 of 0:50" }) }));
    const std::optional<MediaObservation> media = observe(tree);
    ASSERT_TRUE(media);
    EXPECT_EQ(media->positionSeconds, 5);
    EXPECT_EQ(media->durationSeconds, 50);
}

TEST(MediaContextTest, PlayerIsTheDeepestFramedSubtreeWithSliderAndButtons)
{
    const Ax seek = slider({ 30, 300, nullptr }).at(5, 5, 10, 2);
    // The innermost group holds the slider but a single button; its parent has no frame; the
    // grandparent is the first framed subtree with two buttons.
    const AXTreeNode root
        = group({ group({ group({ group({ button("Play"), seek }).at(0, 0, 50, 50), button("Next") }) })
                        .at(0, 0, 200, 100),
                    button("Elsewhere") })
              .at(0, 0, 900, 900);
    // The outermost 900 x 900 group also holds the slider and two buttons, so this result shows
    // that the deepest match is taken and not the first one met from the root.
    EXPECT_EQ(findPlayer(root, seek), Rect(0, 0, 200, 100));
    // A slider that is nowhere in the tree gives no player.
    EXPECT_EQ(findPlayer(root, slider({ 1, 2, nullptr })), std::nullopt);
}

TEST(MediaContextTest, TitleSources)
{
    struct Case {
        const char* name;
        AXCapture tree;
        std::optional<QString> title;
    };
    const Ax seek = slider({ 30, 300, nullptr }).at(10, 280, 380, 10);
    // Builds the same player around the title candidates a row needs. The slider and both buttons
    // are there each time, so observe() has a result and the title is what varies.
    auto inPlayer = [&](std::initializer_list<Ax> extra) {
        Ax player = group({ button("Play"), button("Mute"), seek }).at(0, 0, 400, 300);
        for (const Ax& e : extra)
            player.add(e);
        return player;
    };
    // The page title loses its "(3)" counter, and because the host contains "streamly" it loses
    // the " - Streamly" ending too.
    AXCapture paged = capture(node("AXWindow", { inPlayer({}) }).title("Window"));
    paged.pageTitle = QStringLiteral("(3) Lecture 4 - Streamly");
    paged.pageURL = QUrl(QStringLiteral("https://video.streamly.example/watch"));
    // No page URL is set here, so the counter and the outer blanks go but "- Streamly" stays.
    AXCapture windowed = capture(node("AXWindow", { inPlayer({}) }).title("Window"));
    windowed.windowTitle = QStringLiteral("  (2) Talk - Streamly ");
    // Has neither a page title nor a window title. Its root is an AXWindow titled "Window", and
    // the absence of a title in the expected result shows that this one is not used as a fallback.
    AXCapture untitledWindow = capture(node("AXWindow", { inPlayer({}) }).title("Window"));
    // In "Now playing: 12:04" the removed part starts at the leftmost place that matches, so "
    // playing: 12:04" goes and "Now" remains. In "Morning Lecture 12:04" only the clock goes, and
    // the second line is dropped. The heading at x 500 lies outside the player, which ends at 400,
    // so the static text inside is used instead. "First" and "Second" are both 20 high, and the
    // earlier one wins.
    const Case cases[] = {
        { "heading wins over a taller text",
            capture(group({ inPlayer({ node("AXHeading").title("  The   Heading ").at(0, 0, 100, 10),
                text("Big text").at(0, 20, 300, 80) }) })),
            QStringLiteral("The Heading") },
        { "heading value from a descendant",
            capture(
                group({ inPlayer({ node("AXHeading", { text("  inner  value ") }).at(0, 0, 100, 10) }) })),
            QStringLiteral("inner value") },
        { "heading outside the player does not count",
            capture(group({ inPlayer({ text("Small").at(0, 0, 50, 10) }),
                node("AXHeading").title("Page").at(500, 0, 10, 10) })),
            QStringLiteral("Small") },
        { "without a player frame a heading anywhere counts",
            capture(group({ button("a"), button("b"), seek, node("AXHeading").title("Anywhere") })),
            QStringLiteral("Anywhere") },
        { "tallest static text, earlier on ties",
            capture(group({ inPlayer({ text("First").at(0, 0, 10, 20), text("Second").at(0, 30, 10, 20),
                text("Short").at(0, 60, 10, 5) }) })),
            QStringLiteral("First") },
        { "trailing clock removed",
            capture(group({ inPlayer({ text("Morning Lecture 12:04\nsecond line").at(0, 0, 10, 20) }) })),
            QStringLiteral("Morning Lecture") },
        { "leftmost match takes the labelled clock",
            capture(group({ inPlayer({ text("Now playing: 12:04").at(0, 0, 10, 20) }) })),
            QStringLiteral("Now") },
        { "a clock alone is no title, the window's title is",
            capture(group({ inPlayer({ text("3:12").at(0, 0, 10, 20) }) }).title(" Root  title ")),
            QStringLiteral("Root title") },
        { "root label when its title is blank", capture(group({ inPlayer({}) }).title("   ").label("Label")),
            QStringLiteral("Label") },
        { "a window root's title is not used; page title cleaned for its host", paged,
            QStringLiteral("Lecture 4") },
        { "window title cleaned without a host", windowed, QStringLiteral("Talk - Streamly") },
        { "nothing at all", untitledWindow, std::nullopt },
    };
    for (const Case& c : cases) {
        const std::optional<MediaObservation> media = observe(c.tree);
        ASSERT_TRUE(media) << c.name;
        EXPECT_EQ(media->title, c.title) << c.name;
    }
}

TEST(MediaContextTest, LargestTextSkipsTextsWithoutLetters)
{
    // The heights are 90, 80, 70, 10 and none. The first two texts have no letters, the third is a
    // button and not a static text, and the last has no frame, which leaves the one of height 10.
    std::vector<AXTreeNode> candidates { text("12 34").at(0, 0, 1, 90), text("   ").at(0, 0, 1, 80),
        Ax("AXButton").value("Button text").at(0, 0, 1, 70), text("Kept").at(0, 0, 1, 10), text("No frame") };
    EXPECT_EQ(largestText(candidates), QStringLiteral("Kept"));
    EXPECT_EQ(largestText({}), std::nullopt);
}

TEST(MediaContextTest, Matches)
{
    MediaObservation media;
    media.playerFrame = Rect(100, 100, 400, 300);
    struct Case {
        const char* name;
        std::optional<Rect> element;
        std::optional<Rect> window;
        bool expected;
    };
    // The player covers 100 to 500 across and 100 to 400 down; grown by one point that is 99 to
    // 501 and 99 to 401. The 402 x 302 element at 99 fills this exactly and matches, while one
    // starting at 98 does not. A window with the player's own frame matches even if the element
    // lies elsewhere, but a large window that merely contains the player does not.
    const Case cases[] = {
        { "window equal to the player, element outside", Rect(0, 0, 10, 10), Rect(100, 100, 400, 300), true },
        { "element touching the edge within a point", Rect(99, 99, 402, 302), std::nullopt, true },
        { "element beyond the grown frame", Rect(98, 100, 10, 10), std::nullopt, false },
        { "element inside", Rect(200, 200, 10, 10), Rect(0, 0, 2000, 2000), true },
        { "large window, element outside", Rect(0, 0, 10, 10), Rect(0, 0, 2000, 2000), false },
        { "thin element", Rect(200, 200, 0.5, 10), std::nullopt, false },
        { "no frames", std::nullopt, std::nullopt, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(media.matches(c.element, c.window), c.expected) << c.name;

    // A player half a point high is too thin to match, even when the window has the very same
    // frame.
    MediaObservation thin;
    thin.playerFrame = Rect(0, 0, 400, 0.5);
    EXPECT_FALSE(thin.matches(Rect(0, 0, 1, 0.2), Rect(0, 0, 400, 0.5)));
    // Without a player frame there is nothing to compare with, so the answer is no.
    EXPECT_FALSE(MediaObservation {}.matches(Rect(0, 0, 10, 10), Rect(0, 0, 10, 10)));
}

TEST(MediaContextTest, Fits)
{
    MediaObservation media;
    // A 400 x 300 player covers 12 percent of a 1000 x 1000 region, which is too little to fit,
    // and 48 percent of a 500 x 500 one, which is enough. With no region given, the player fits.
    media.playerFrame = Rect(0, 0, 400, 300);
    EXPECT_FALSE(media.fits(Rect(0, 0, 1000, 1000)));
    EXPECT_TRUE(media.fits(Rect(0, 0, 500, 500)));
    EXPECT_TRUE(media.fits(std::nullopt));
    // A player without height, or without a frame as in the last check, cannot be weighed against
    // the region and is let through.
    media.playerFrame = Rect(0, 0, 400, 0);
    EXPECT_TRUE(media.fits(Rect(0, 0, 1000, 1000)));
    EXPECT_TRUE(MediaObservation {}.fits(Rect(0, 0, 1000, 1000)));
}

TEST(MediaContextTest, PositionAt)
{
    struct Case {
        const char* name;
        std::optional<double> position;
        std::optional<double> duration;
        std::optional<double> readAt;
        std::optional<double> rate;
        double moment;
        MediaObservation::Freeze freeze;
        std::optional<double> expected;
    };
    using F = MediaObservation::Freeze;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The position moves on by the time since the reading multiplied by the rate: 10 + (103.5 -
    // 100) * 1 is 13.5, and at double rate 10 + (101 - 100) * 2 is 12. A duration of 12 caps the
    // 13.5. A moment before the reading counts backwards, so 90 gives 0. A rate that is not a
    // number ends in 0 rather than spreading into the result, and a missing position stays missing
    // even when the duration is known.
    const Case cases[] = {
        { "advances", 10, std::nullopt, 100, 1, 103.5, F::advancing, 13.5 },
        { "stops at the duration", 10, 12, 100, 1, 103.5, F::advancing, 12 },
        { "never below zero", 10, std::nullopt, 100, 1, 90, F::advancing, 0 },
        { "double rate", 10, std::nullopt, 100, 2, 101, F::advancing, 12 },
        { "frozen", 10, std::nullopt, 100, 1, 103.5, F::frozen, 10 },
        { "not dated", 10, std::nullopt, std::nullopt, std::nullopt, 103.5, F::advancing, 10 },
        { "not a number becomes zero", 10, std::nullopt, 100, nan, 103.5, F::advancing, 0 },
        { "no position", std::nullopt, 20, 100, 1, 103.5, F::advancing, std::nullopt },
    };
    for (const Case& c : cases) {
        MediaObservation media;
        media.positionSeconds = c.position;
        media.durationSeconds = c.duration;
        media.readAt = c.readAt;
        media.playbackRate = c.rate;
        // The moments, rates and results here are exact in binary floating point, so they can be
        // compared without a tolerance.
        EXPECT_EQ(media.positionAt(c.moment, c.freeze), c.expected) << c.name;
    }
}

TEST(MediaContextTest, SliderVerdict)
{
    struct Case {
        const char* name;
        std::optional<double> reading;
        Confirmation confirmation;
        std::optional<double> duration;
        double previous;
        double elapsed;
        SliderRefresh expected;
    };
    using C = Confirmation;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A reading 0.004 away from the previous one counts as unchanged. It means paused only if 0.2
    // has elapsed and confirmation is given; after 0.05, or without confirmation, it stays
    // unverified. A reading that moved means playing at once, even unconfirmed after 0.01. With a
    // duration of 300, a reading of 300.5 is still accepted and 305 is not. A missing, negative or
    // non-numeric reading is unverified. The paused and playing results carry the new reading,
    // 10.004, and not the previous 10.000.
    const Case cases[] = {
        { "unchanged, settled and confirmed", 10.004, C::given, 300, 10.000, 0.2,
            SliderRefresh::paused(10.004) },
        { "unchanged too soon", 10.004, C::given, 300, 10.000, 0.05, SliderRefresh::unverified() },
        { "unchanged without confirmation", 10.004, C::missing, 300, 10.000, 0.2,
            SliderRefresh::unverified() },
        { "moved", 10.2, C::missing, 300, 10.0, 0.01, SliderRefresh::playing(10.2) },
        { "past the duration", 305, C::given, 300, 10.0, 0.2, SliderRefresh::unverified() },
        { "within a second of the duration", 300.5, C::given, 300, 10.0, 0.2, SliderRefresh::playing(300.5) },
        { "no duration bounds nothing", 5000, C::given, std::nullopt, 10.0, 0.2,
            SliderRefresh::playing(5000) },
        { "missing", std::nullopt, C::given, 300, 10.0, 0.2, SliderRefresh::unverified() },
        { "not a number", nan, C::given, 300, 10.0, 0.2, SliderRefresh::unverified() },
        { "negative", -1, C::given, 300, 10.0, 0.2, SliderRefresh::unverified() },
    };
    for (const Case& c : cases)
        EXPECT_EQ(sliderVerdict(c.reading, c.confirmation, c.duration, c.previous, c.elapsed), c.expected)
            << c.name;
}

} // namespace
} // namespace plim::MediaContext
