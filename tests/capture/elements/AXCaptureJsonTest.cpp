/*
 * Fixes the JSON form of an accessibility capture in both directions. Writing is compared with
 * exact text where order and layout matter and with parsed values where only numbers do. Reading
 * is checked for what it forgives, what it refuses and what it must be able to write back. The two
 * directions have to agree, since a capture that was read is expected to survive being written and
 * read again.
 */
#include "capture/elements/AXCapture.h"
#include "model/JsonReader.h"
#include "model/JsonWriter.h"

#include <gtest/gtest.h>

#include <limits>

namespace plim {
namespace {

// Returns the written bytes unparsed, so comparisons also cover member order, indentation and
// escaping.
std::string text(const AXCapture& capture)
{
    return capture.jsonData().toStdString();
}

AXTreeNode node(std::optional<QString> role)
{
    AXTreeNode result;
    result.role = std::move(role);
    return result;
}

TEST(AXCaptureJson, WritesTheWorkedExample)
{
    AXTreeNode button = node(QStringLiteral("AXButton"));
    button.selected = true;
    AXTreeNode window = node(QStringLiteral("AXWindow"));
    window.frame = Rect(0, 0, 100, 50);
    window.children = { button };
    // The clip height 50.25 is written as 50.3, and whole numbers carry no decimal point. Absent
    // members and flags that are false are left out altogether, which is why the window has no
    // "selected" entry.
    const AXCapture capture { Rect(0, 0, 100, 50.25), window, std::nullopt, std::nullopt, std::nullopt };

    EXPECT_EQ(text(capture), R"({
  "clip" : [
    0,
    0,
    100,
    50.3
  ],
  "root" : {
    "children" : [
      {
        "role" : "AXButton",
        "selected" : true
      }
    ],
    "frame" : [
      0,
      0,
      100,
      50
    ],
    "role" : "AXWindow"
  }
})");
}

TEST(AXCaptureJson, WritesEveryMemberInSortedOrderWithSlashesPlain)
{
    AXTreeNode slider;
    slider.role = QStringLiteral("AXSlider");
    slider.subrole = QStringLiteral("AXSeek");
    slider.title = QStringLiteral("Position");
    // The slash and the accented letter are written plainly, while quotes and the line break are
    // escaped. The expected text is a raw string, so its \n is a backslash and a letter.
    slider.value = QStringLiteral("a/b \"q\" é\n");
    slider.number = 0.25;
    slider.maxValue = 1e21;
    slider.valueDescription = QStringLiteral("1:00");
    slider.label = QStringLiteral("seek");
    // The space in the address comes out percent-encoded, as %20.
    slider.url = QUrl(QStringLiteral("https://example.com/a b?x=1"));
    slider.truncated = true;
    const AXCapture capture { std::nullopt, slider, QStringLiteral("Win"), QStringLiteral("Page"),
        QUrl(QStringLiteral("https://example.com/watch?v=1")) };

    EXPECT_EQ(text(capture), R"({
  "pageTitle" : "Page",
  "pageURL" : "https://example.com/watch?v=1",
  "root" : {
    "label" : "seek",
    "maxValue" : 1e+21,
    "number" : 0.25,
    "role" : "AXSlider",
    "subrole" : "AXSeek",
    "title" : "Position",
    "truncated" : true,
    "url" : "https://example.com/a%20b?x=1",
    "value" : "a/b \"q\" é\n",
    "valueDescription" : "1:00"
  },
  "windowTitle" : "Win"
})");
}

TEST(AXCaptureJson, RoundsRectanglesToOneDecimalAfterNormalising)
{
    struct Case {
        Rect rect;
        std::vector<double> written;
    };
    // Halves round away from zero, so 1.25 gives 1.3 and -1.25 gives -1.3. Normalising comes
    // first: in the last row y becomes 0.04 - 100.75 = -100.71 and then -100.7, while the height
    // 100.75 becomes 100.8.
    const Case cases[] = {
        { Rect(1.25, -1.25, 12.34, 7.0), { 1.3, -1.3, 12.3, 7 } },
        { Rect(10, 0, -4, 2), { 6, 0, 4, 2 } },
        { Rect(0.05, 0.04, 2.25, -100.75), { 0.1, -100.7, 2.3, 100.8 } },
    };
    for (const Case& c : cases) {
        AXTreeNode root;
        root.frame = c.rect;
        const nlohmann::json json
            = JsonReader::parseBytes(AXCapture { std::nullopt, root, {}, {}, {} }.jsonData());
        EXPECT_EQ(json["root"]["frame"].get<std::vector<double>>(), c.written);
    }
}

TEST(AXCaptureJson, NodesWithNothingReadAreEmptyObjects)
{
    const AXCapture capture;
    // The root is written even when it is empty, because the reader refuses a capture without one.
    // Flags missing from the text read back as false.
    const AXCapture back = AXCapture::fromJSONData(capture.jsonData());
    EXPECT_EQ(back, capture);
    EXPECT_FALSE(back.root.selected);
    EXPECT_FALSE(back.root.truncated);
    EXPECT_TRUE(back.root.children.empty());
    EXPECT_EQ(JsonReader::parseBytes(capture.jsonData())["root"], nlohmann::json::object());
}

TEST(AXCaptureJson, NumbersThatAreNotFiniteFailTheWrite)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // JSON has no form for NaN or infinity, so the write must throw instead of producing a file
    // that could not be read back as the same capture.
    AXTreeNode slider;
    slider.number = nan;
    EXPECT_THROW(AXCapture({ std::nullopt, slider, {}, {}, {} }).jsonData(), JsonWriteError);
    // The earlier bad value is cleared first, so that the next throw can only come from maxValue.
    slider.number.reset();
    slider.maxValue = infinity;
    EXPECT_THROW(AXCapture({ std::nullopt, slider, {}, {}, {} }).jsonData(), JsonWriteError);
    EXPECT_THROW(
        AXCapture({ Rect(0, 0, infinity, 1), AXTreeNode {}, {}, {}, {} }).jsonData(), JsonWriteError);
    AXTreeNode framed;
    framed.frame = Rect(nan, 0, 1, 1);
    EXPECT_THROW(AXCapture({ std::nullopt, framed, {}, {}, {} }).jsonData(), JsonWriteError);
}

TEST(AXCaptureJson, RoundTripsWhatItCanExpress)
{
    AXTreeNode leaf = node(QStringLiteral("AXStaticText"));
    leaf.value = QStringLiteral("Hello");
    // The rectangles here have at most one decimal and positive sizes, so rounding and normalising
    // leave them alone and full equality can be expected.
    leaf.frame = Rect(1.5, 2, 3, 4);
    AXTreeNode link = node(QStringLiteral("AXLink"));
    link.url = QUrl(QStringLiteral("https://example.com/x"));
    link.children = { leaf };
    AXTreeNode root = node(QStringLiteral("AXWebArea"));
    root.children = { link, node(QStringLiteral("AXImage")) };
    const AXCapture capture { Rect(0, 0, 10, 10), root, QStringLiteral("W"), QStringLiteral("P"),
        QUrl(QStringLiteral("https://example.com/")) };
    EXPECT_EQ(AXCapture::fromJSONData(capture.jsonData()), capture);

    // This one does not return as it was: (10, 0, -4, 2.25) is normalised and rounded on writing
    // and reads back as (6, 0, 4, 2.3).
    AXTreeNode skewed;
    skewed.frame = Rect(10, 0, -4, 2.25);
    const AXCapture back = AXCapture::fromJSONData(AXCapture { std::nullopt, skewed, {}, {}, {} }.jsonData());
    EXPECT_EQ(back.root.frame, Rect(6, 0, 4, 2.3));
}

TEST(AXCaptureJson, ReadsLenientlyWhereTheFormAllows)
{
    // Null counts as absent, unknown members are ignored, and an unusable address or an array of
    // numbers with the wrong length drops only that member. The rest of the node and its children
    // are still read.
    const AXCapture capture = AXCapture::fromJSONData(QByteArrayLiteral(R"({"windowTitle":null,"extra":[1],
        "clip":[1,2,3],"pageURL":"not a url","root":{"url":"ht tp://bad","frame":[1,2,3],"role":"AXGroup",
        "selected":null,"children":[{"frame":[1,2,3,4,5]},{"title":"t","truncated":true}]}})"));
    EXPECT_FALSE(capture.clip.has_value());
    EXPECT_FALSE(capture.windowTitle.has_value());
    EXPECT_FALSE(capture.pageURL.has_value());
    EXPECT_EQ(capture.root.role, QStringLiteral("AXGroup"));
    EXPECT_FALSE(capture.root.url.has_value());
    EXPECT_FALSE(capture.root.frame.has_value());
    EXPECT_FALSE(capture.root.selected);
    ASSERT_EQ(capture.root.children.size(), 2u);
    EXPECT_FALSE(capture.root.children[0].frame.has_value());
    EXPECT_EQ(capture.root.children[1].title, QStringLiteral("t"));
    EXPECT_TRUE(capture.root.children[1].truncated);
}

// Every capture that reads can be written again: a rectangle whose numbers would overflow when
// normalised or rounded reads as absent, as a malformed one does; the largest that fit still read.
TEST(AXCaptureJson, ReadsOnlyRectanglesItCanWriteBack)
{
    // 1e308 is finite, but ten times it is not, whereas ten times 1e307 still fits. In the fourth
    // row the left edge itself overflows, at -2e308. In the sixth, normalising brings x to 0 but
    // leaves a width of 1e308, so it is refused as well.
    const struct {
        const char* frame;
        bool kept;
    } cases[] = {
        { "[1e308, 0, 1, 1]", false },
        { "[0, -1e308, 1, 1]", false },
        { "[0, 0, 1.7976931348623157e308, 1]", false },
        { "[-1e308, 0, -1e308, 1]", false },
        { "[1e307, -1e307, 1e307, 1]", true },
        { "[1e308, 0, -1e308, 1]", false },
        { "[0.05, 0.15, 2.25, 1e300]", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        // The same rectangle is used for the clip and for the root frame, so both must apply the
        // same limit.
        const QByteArray json = QByteArray(R"({"clip":)") + c.frame + R"(,"root":{"role":"AXGroup","frame":)"
            + c.frame + "}}";
        const AXCapture capture = AXCapture::fromJSONData(json);
        EXPECT_EQ(capture.clip.has_value(), c.kept);
        EXPECT_EQ(capture.root.frame.has_value(), c.kept);
        EXPECT_EQ(capture.root.role, QStringLiteral("AXGroup"));
        EXPECT_NO_THROW(AXCapture::fromJSONData(capture.jsonData()));
    }
}

TEST(AXCaptureJson, RefusesWhatIsNotACapture)
{
    // A wrong type is an error where null or a wrong length is not: a frame of three numbers reads
    // as absent, but a frame that is a number, or four entries with a string among them, is
    // refused. The root must be present and must be an object.
    const char* texts[] = {
        "not json",
        "[]",
        "{}",
        R"({"root":null})",
        R"({"root":{"role":3}})",
        R"({"root":{"number":"1"}})",
        R"({"root":{"frame":5}})",
        R"({"root":{"frame":[1,"2",3,4]}})",
        R"({"root":{"children":{}}})",
        R"({"root":{"children":[1]}})",
        R"({"root":{"selected":"yes"}})",
        R"({"root":{},"clip":"0,0,1,1"})",
    };
    for (const char* text : texts) {
        EXPECT_THROW(AXCapture::fromJSONData(QByteArray(text)), JsonReadError) << text;
    }
}

TEST(AXCaptureJson, NestingBeyondTheReadersCapIsRefusedNotRecursedInto)
{
    std::string text;
    // The brackets are closed again below, so the text is well formed and its depth is the only
    // ground for refusal. The reader has to throw before such nesting can exhaust the stack.
    constexpr int depth = 100'000;
    for (int i = 0; i < depth; ++i) {
        text += R"({"children":[)";
    }
    for (int i = 0; i < depth; ++i) {
        text += "]}";
    }
    EXPECT_THROW(
        AXCapture::fromJSONData(QByteArray::fromStdString(R"({"root":)" + text + "}")), JsonReadError);
}

} // namespace
} // namespace plim
