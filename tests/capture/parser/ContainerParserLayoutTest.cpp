/*
 * Checks how nodes become text boxes and how boxes become lines and paragraphs. A node first has
 * to pass the clip and containment rules to give a box; boxes are then thinned where they overlap,
 * grouped into lines by geometry or by line number, and put in reading order. Most cases use a few
 * boxes placed right at a limit. The last test instead compares large random layouts with a slow
 * pairwise version of the same rules, kept here as the reference.
 */
#include "capture/support/ParserTreeBuilder.h"

#include "capture/parser/ContainerParserLayout.h"
#include "capture/parser/ContainerParserOverlap.h"
#include "capture/parser/ContainerParserRenderer.h"

#include <gtest/gtest.h>

#include <random>

namespace plim::test {
namespace {

using namespace ContainerParser;

// A line of -1 means that the box has no line number, which matters only when the frames cannot be
// used for grouping.
TextBox box(const char* text, std::optional<Rect> frame, int line = -1)
{
    return TextBox { QString::fromUtf8(text), frame, false, line, QString() };
}

// Joins the raw box texts of each line with spaces, so a comparison covers both the grouping and
// the order within a line.
QStringList texts(const std::vector<Line>& lines)
{
    QStringList out;
    for (const Line& line : lines) {
        QStringList words;
        for (const TextBox& b : line) {
            words.append(b.text);
        }
        out.append(words.join(u' '));
    }
    return out;
}

TEST(ContainerParserClipTest, Table)
{
    const Rect clip(0, 0, 100, 100);
    struct Case {
        const char* name;
        std::optional<Rect> frame;
        std::optional<Rect> clip;
        bool passes;
    };
    // The half-height limit is inclusive: a box from 90 to 110 shows 10 of its 20 points and
    // passes, one from 91 shows 9 and fails. The 1 x 40 box lies wholly inside the clip and fails
    // for its width alone.
    const Case cases[] = {
        { "no frame, no clip", std::nullopt, std::nullopt, true },
        { "no frame under a clip", std::nullopt, clip, false },
        { "2 x 2 without clip", Rect(0, 0, 2, 2), std::nullopt, false },
        { "2 x 40 without clip", Rect(0, 0, 2, 40), std::nullopt, true },
        { "1 x 40 under a clip", Rect(10, 10, 1, 40), clip, false },
        { "exactly half the height visible", Rect(10, 90, 20, 20), clip, true },
        { "less than half the height visible", Rect(10, 91, 20, 20), clip, false },
        { "touching the clip only along an edge", Rect(100, 10, 20, 20), clip, false },
        { "under 1 point of width visible", Rect(99.5, 10, 20, 20), clip, false },
    };
    // The case name is printed with a failure, since the line number is the same for every row.
    for (const Case& c : cases) {
        EXPECT_EQ(passesClip(c.frame, c.clip), c.passes) << c.name;
    }
}

TEST(ContainerParserTextBox, FrameClipAndContainment)
{
    const Renderer plain = Renderer::forParse(std::nullopt);
    const Renderer clipped = Renderer::forParse(Rect(0, 0, 100, 100));
    const AXTreeNode loose = text("Hello");
    EXPECT_TRUE(plain.textBox(loose, nullptr, BadgeDetection::on));
    EXPECT_FALSE(clipped.textBox(loose, nullptr, BadgeDetection::on));

    // Mostly outside its parent: dropped; half inside: kept.
    const AXTreeNode parent = group({}).at(0, 0, 100, 20);
    // The text spans 60 to 160 and the parent ends at 100, so 40 of 100 points are inside.
    // Starting at 50 gives exactly half, which is enough.
    EXPECT_FALSE(plain.textBox(text("Hello").at(60, 0, 100, 20), &parent, BadgeDetection::on));
    EXPECT_TRUE(plain.textBox(text("Hello").at(50, 0, 100, 20), &parent, BadgeDetection::on));
    // A parent too small to judge by keeps the box.
    const AXTreeNode thin = group({}).at(0, 0, 3, 20);
    // The text lies completely outside this 3-point-wide parent and is still kept.
    EXPECT_TRUE(plain.textBox(text("Hello").at(60, 0, 100, 20), &thin, BadgeDetection::on));

    const std::optional<TextBox> made
        = plain.textBox(text("  Hello \n world ").at(0, 0, 50, 20), nullptr, BadgeDetection::on);
    ASSERT_TRUE(made);
    // Runs of spaces and line breaks collapse to one space, and the ends are trimmed.
    EXPECT_EQ(*made, (TextBox { "Hello world", Rect(0, 0, 50, 20), false, -1, QString() }));
}

TEST(ContainerParserTextBox, Badges)
{
    const Renderer renderer = Renderer::forParse(std::nullopt);
    // The parent is 40 wide and the label 20, so a left of 10 leaves equal margins of 10, while a
    // left of 2 leaves 2 and 18.
    auto pill = [](double left, const char* label) {
        return group({ text(label).at(left, 2, 20, 18) }).at(0, 0, 40, 22);
    };
    const AXTreeNode badge = pill(10, "New");
    const AXTreeNode skewed = pill(2, "New");
    const AXTreeNode wordy = pill(10, "A label of 25 characters.");

    const auto boxFor = [&](const AXTreeNode& parent, BadgeDetection detect) {
        return renderer.textBox(parent.children.front(), &parent, detect);
    };
    EXPECT_TRUE(boxFor(badge, BadgeDetection::on)->isBadge);
    EXPECT_FALSE(boxFor(badge, BadgeDetection::off)->isBadge);
    EXPECT_FALSE(boxFor(skewed, BadgeDetection::on)->isBadge);
    EXPECT_FALSE(isBadge(wordy.children.front(), wordy, "A label of 25 characters."));
    // The brackets are added when the line text is made, based on the badge flag.
    EXPECT_EQ(lineText({ *boxFor(badge, BadgeDetection::on) }), "[New]");

    // A pill with two texts, or a parent that is not a group, is no badge.
    AXTreeNode two = badge;
    two.children.push_back(text("x").at(10, 2, 20, 18));
    EXPECT_FALSE(isBadge(two.children.front(), two, "New"));
    AXTreeNode cell = badge;
    // Only the role changes, so the centred label alone does not make a badge.
    cell.role = QStringLiteral("AXCell");
    EXPECT_FALSE(isBadge(cell.children.front(), cell, "New"));
}

TEST(ContainerParserTextBoxes, StopAtTheFirstBoxAndSkipTinyNodes)
{
    const Renderer renderer = Renderer::forParse(std::nullopt);
    // The text inside the 2 x 2 group has no frame of its own; it is skipped because the walk does
    // not enter a node that small.
    const AXTreeNode tree = group({
        text("One"),
        button("Two").with({ text("inner") }),
        group({ text("hidden") }).at(0, 0, 2, 2),
        group({ text("Three"), text("Four") }),
    });
    QStringList found;
    for (const TextBox& b : renderer.textBoxes(tree, nullptr)) {
        found.append(b.text);
    }
    // The button has children, so its title is not its own text and its child's is.
    EXPECT_EQ(found, (QStringList { "One", "inner", "Three", "Four" }));
    // The third argument caps the number of boxes, here 2 of the 4 available.
    EXPECT_EQ(renderer.textBoxes(tree, nullptr, 2).size(), 2u);
    EXPECT_EQ(renderer.childTextBoxes({ &tree.children[0], &tree.children[3] }).size(), 3u);
}

TEST(ContainerParserLines, GroupingWithoutFrames)
{
    const std::vector<TextBox> boxes { box("a", std::nullopt, 0), box("b", std::nullopt, 0),
        box("c", std::nullopt, 1), box("d", std::nullopt, -1), box("e", std::nullopt, -1) };
    // Boxes with the same line number share a line, but -1 never matches another -1, so the last
    // two stay apart.
    EXPECT_EQ(texts(lines(boxes)), (QStringList { "a b", "c", "d", "e" }));
    // One box without a usable frame switches the whole set to the line numbers.
    const std::vector<TextBox> mixed { box("x", Rect(0, 0, 10, 10), 3), box("y", Rect(100, 0, 1, 10), 3) };
    EXPECT_EQ(texts(lines(mixed)), (QStringList { "x y" }));
}

TEST(ContainerParserLines, ReadingOrder)
{
    const std::vector<TextBox> row { box("right", Rect(200, 0, 50, 10)), box("left", Rect(10, 0, 50, 10)),
        box("middle", Rect(100, 1, 50, 10)) };
    // The middle box sits 1 point lower and still shares the line; only the left edges decide the
    // order.
    EXPECT_EQ(texts(lines(row)), (QStringList { "left middle right" }));

    // A box taller than 1.6 times the median keeps its line in tree order.
    const std::vector<TextBox> withTall { box("right", Rect(200, 0, 50, 10)),
        box("left", Rect(10, 0, 50, 10)), box("tall", Rect(100, 0, 50, 17)) };
    // The median height is 10, which puts the limit at 16, so the box of 17 is tall and the line
    // is not sorted by left edge.
    EXPECT_EQ(texts(lines(withTall)), (QStringList { "right left tall" }));

    const std::vector<TextBox> twoLines { box("second", Rect(0, 20, 50, 10)),
        box("first", Rect(0, 0, 50, 10)) };
    EXPECT_EQ(texts(lines(twoLines)), (QStringList { "first", "second" }));
}

TEST(ContainerParserLines, OverlapKeepsTheLaterBox)
{
    const std::vector<TextBox> same { box("old", Rect(0, 0, 50, 10)), box("new", Rect(0, 0, 50, 10)) };
    EXPECT_EQ(texts(lines(same)), (QStringList { "new" }));
    // Side by side on one line, touching: both stay.
    const std::vector<TextBox> adjacent { box("a", Rect(0, 0, 50, 10)), box("b", Rect(50, 0, 50, 10)) };
    EXPECT_EQ(texts(lines(adjacent)), (QStringList { "a b" }));
    // On one line, an overlap of a quarter of the narrower width drops the earlier box; less does not.
    const std::vector<TextBox> overlapping { box("a", Rect(0, 0, 50, 10)), box("b", Rect(37.5, 0, 50, 10)) };
    // The overlap is 50 - 37.5 = 12.5, exactly a quarter of 50. It covers only a quarter of the
    // earlier box's area, so the line rule drops it and not the area rule.
    EXPECT_EQ(texts(lines(overlapping)), (QStringList { "b" }));
    const std::vector<TextBox> grazing { box("a", Rect(0, 0, 50, 10)), box("b", Rect(38, 0, 50, 10)) };
    // Here the overlap is 12, just under the 12.5 needed.
    EXPECT_EQ(texts(lines(grazing)), (QStringList { "a b" }));
}

TEST(ContainerParserLines, LineTextIsNoneWithoutText)
{
    EXPECT_FALSE(lineText({}));
    EXPECT_FALSE(lineText({ box(" \n ", std::nullopt), box("\t", Rect(0, 0, 10, 10)) }));
    EXPECT_EQ(lineText({ box("  two   words ", std::nullopt) }), "two words");
}

TEST(ContainerParserParagraphs, GapDecides)
{
    const std::vector<TextBox> close { box("one", Rect(0, 0, 50, 10)), box("two", Rect(0, 19, 50, 10)) };
    // The gap from 10 to 19 is 9, less than the line height, so both lines form one paragraph
    // whose frame is the union, 0 to 29.
    EXPECT_EQ(paragraphs(close), (std::vector<Paragraph> { { Rect(0, 0, 50, 29), "one\ntwo" } }));
    const std::vector<TextBox> apart { box("one", Rect(0, 0, 50, 10)), box("two", Rect(0, 20, 50, 10)) };
    // A gap of 10, equal to the line height, already splits.
    EXPECT_EQ(paragraphs(apart),
        (std::vector<Paragraph> { { Rect(0, 0, 50, 10), "one" }, { Rect(0, 20, 50, 10), "two" } }));
    // A line without any frame is left out.
    const std::vector<TextBox> unframed { box("lost", std::nullopt, 0), box("kept", Rect(0, 0, 1, 10), 1) };
    // The kept box is too narrow for grouping by geometry, yet its frame is still good enough to
    // serve as the paragraph's frame.
    EXPECT_EQ(paragraphs(unframed), (std::vector<Paragraph> { { Rect(0, 0, 1, 10), "kept" } }));
}

// The pairwise rules as written, to compare the grid and sweep against.
std::vector<Line> referenceLines(const std::vector<TextBox>& boxes)
{
    // Needs at least one box and a frame on every box: the frames are read unchecked, and the
    // median of an empty set does not exist.
    const std::size_t n = boxes.size();
    std::vector<double> heights;
    for (const TextBox& b : boxes) {
        heights.push_back(b.frame->height());
    }
    std::vector<double> sorted = heights;
    std::sort(sorted.begin(), sorted.end());
    // For an even count this is the upper of the two middle heights, and the tall limit depends on
    // that choice.
    const double median = sorted[n / 2];
    std::vector<bool> tall(n);
    std::vector<Rect> frames;
    for (std::size_t i = 0; i < n; ++i) {
        tall[i] = heights[i] > 1.6 * median;
        frames.push_back(*boxes[i].frame);
    }
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < n; ++i) {
        bool dropped = false;
        // Only later boxes are compared, which is why the later one survives. A box that is itself
        // dropped can still drop an earlier one, as the inner loop does not look at kept. Tall
        // boxes neither drop others nor get dropped.
        for (std::size_t j = i + 1; j < n && !tall[i] && !dropped; ++j) {
            const Rect overlap = frames[i].intersection(frames[j]);
            if (tall[j] || overlap.isNull()) {
                continue;
            }
            const double area = overlap.width() * overlap.height();
            // The area is measured against the earlier box alone. On a shared line the width rule
            // has a floor of 4 points: for a box 10 wide a quarter would be 2.5, but 4 are needed.
            dropped = area >= 0.5 * frames[i].width() * frames[i].height()
                || (sharesLine(frames[i], frames[j])
                    && overlap.width()
                        >= std::max(4.0, 0.25 * std::min(frames[i].width(), frames[j].width())));
        }
        if (!dropped) {
            kept.push_back(i);
        }
    }
    // The sort must be stable so that boxes with equal tops stay in tree order, since the grouping
    // below depends on the order in which boxes arrive.
    std::stable_sort(
        kept.begin(), kept.end(), [&](auto a, auto b) { return frames[a].minY() < frames[b].minY(); });
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t i : kept) {
        bool joined = false;
        for (auto& group : groups) {
            // Sharing a line with any one member is enough, so a group can hold two boxes that do
            // not share a line with each other. The first matching group takes the box, and groups
            // are not merged later.
            if (std::any_of(group.begin(), group.end(),
                    [&](std::size_t m) { return sharesLine(frames[m], frames[i]); })) {
                group.push_back(i);
                joined = true;
                break;
            }
        }
        if (!joined) {
            groups.push_back({ i });
        }
    }
    std::vector<Line> result;
    for (auto& group : groups) {
        if (std::any_of(group.begin(), group.end(), [&](std::size_t i) { return tall[i]; })) {
            // The values are box indices, so sorting them restores tree order.
            std::stable_sort(group.begin(), group.end());
        } else {
            // Boxes with equal left edges keep their arrival order, which is from top to bottom.
            std::stable_sort(group.begin(), group.end(),
                [&](auto a, auto b) { return frames[a].minX() < frames[b].minX(); });
        }
        Line line;
        for (std::size_t i : group) {
            line.push_back(boxes[i]);
        }
        result.push_back(line);
    }
    return result;
}

TEST(ContainerParserLines, LargeSetsMatchThePairwiseRules)
{
    // Crowded, overlapping, multi-column layouts with a few tall and very wide boxes: the grid and
    // the sweep must give exactly what comparing every pair gives.
    std::mt19937 random(7);
    for (int round = 0; round < 30; ++round) {
        std::uniform_real_distribution<double> x(0, 600);
        // Even rounds squeeze the 300 boxes into a height of 120 for heavy overlap; odd rounds
        // spread them over 2000.
        std::uniform_real_distribution<double> y(0, round % 2 == 0 ? 120 : 2000);
        std::uniform_real_distribution<double> width(2, 120);
        std::uniform_int_distribution<int> heightPick(0, 19);
        std::vector<TextBox> boxes;
        for (int i = 0; i < 300; ++i) {
            const int pick = heightPick(random);
            // One pick in twenty gives a tall box of 40 and one gives a flat box of 2; the rest
            // are 10 to 13 high, for example pick 7 gives 13.
            const double height = pick == 0 ? 40 : pick == 1 ? 2 : 10 + pick % 4;
            // A width of 3000 reaches far beyond the 600 points over which left edges are spread,
            // so such a box can meet boxes in every column.
            const double w = pick == 2 ? 3000 : width(random);
            // Snap some positions so that exact ties and shared edges occur.
            const double left = pick % 3 == 0 ? std::round(x(random) / 10) * 10 : x(random);
            // A random number is drawn on both branches, so snapping does not change how many are
            // used per box.
            const double top = pick % 5 == 0 ? std::round(y(random) / 12) * 12 : y(random);
            // The index serves as the text, so equal texts mean the same boxes in the same places.
            boxes.push_back(TextBox { QString::number(i), Rect(left, top, w, height), false, -1, QString() });
        }
        // The reference calls sharesLine instead of restating it, so this comparison does not test
        // that rule itself.
        ASSERT_EQ(texts(lines(boxes)), texts(referenceLines(boxes))) << "round " << round;
    }
}

} // namespace
} // namespace plim::test
