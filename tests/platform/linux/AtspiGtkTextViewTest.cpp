#include "AtspiPeerBus.h"
#include "platform/linux/AtspiAttributeReader.h"
#include "platform/linux/AtspiBus.h"
#include "platform/linux/AtspiObject.h"
#include "platform/linux/AtspiTextLines.h"
#include "platform/linux/AtspiTextReader.h"

#include <atspi/atspi-constants.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

namespace plim {
namespace {

// A GTK 3 text view's bridge reduced to what the text reads ask: its role and interfaces, its
// text, the extents of a character and of a range, the offset at a point and the line at an
// offset. Cells are 8 by 17 from (482, 294), one row per line; the line at an offset runs from
// its start to the next line's start, as GTK gives it.
class GtkTextBridge final : public QDBusVirtualObject {
public:
    explicit GtkTextBridge(QString text)
        : m_text(std::move(text))
    {
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString member = message.member();
        const QVariantList in = message.arguments();
        if (member == QLatin1String("GetRole")) {
            return connection.send(message.createReply(QVariant::fromValue(uint(role))));
        }
        if (member == QLatin1String("GetInterfaces")) {
            return connection.send(message.createReply(
                QVariant::fromValue(QStringList { QStringLiteral("org.a11y.atspi.Accessible"),
                    QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("org.a11y.atspi.Text") })));
        }
        if (member == QLatin1String("GetText")) {
            return connection.send(message.createReply(QVariant::fromValue(m_text)));
        }
        if (member == QLatin1String("GetCharacterExtents")) {
            return connection.send(message.createReply(extents(cell(in.value(0).toInt()))));
        }
        if (member == QLatin1String("GetRangeExtents")) {
            Rect bounds = cell(in.value(0).toInt());
            for (int offset = in.value(0).toInt() + 1; offset < in.value(1).toInt(); ++offset) {
                bounds = bounds.unionWith(cell(offset));
            }
            return connection.send(message.createReply(extents(bounds)));
        }
        if (member == QLatin1String("GetTextAtOffset")) {
            const int offset = std::clamp(in.value(0).toInt(), 0, int(m_text.size()));
            const int start = lineStart(offset);
            const int feed = int(m_text.indexOf(u'\n', offset));
            const int end = feed < 0 ? int(m_text.size()) : feed + 1;
            return connection.send(
                message.createReply(QVariantList { m_text.mid(start, end - start), start, end }));
        }
        if (member == QLatin1String("GetOffsetAtPoint")) {
            return connection.send(
                message.createReply(QVariant::fromValue(offsetAt(in.value(0).toInt(), in.value(1).toInt()))));
        }
        if (member == QLatin1String("GetExtents")) {
            return connection.send(message.createReply(extents(frame)));
        }
        if (member == QLatin1String("GetNSelections")) {
            return connection.send(message.createReply(QVariant::fromValue(selection ? 1 : 0)));
        }
        if (member == QLatin1String("GetSelection") && selection) {
            return connection.send(message.createReply(QVariantList { selection->first, selection->second }));
        }
        return connection.send(
            message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member));
    }

    // The view's frame on screen.
    Rect frame { 472, 284, 400, 300 };
    // Rows scrolled out above the view's top: every cell stands that many rows higher.
    int scrolledRows = 0;
    // The text shown: a text changed in the view is laid out anew.
    void setText(QString text) { m_text = std::move(text); }
    AtspiRole role = ATSPI_ROLE_TEXT;
    // The selected offsets, none when nothing is selected.
    std::optional<std::pair<int, int>> selection;

private:
    // GTK gives the nearest place: the start of the text above its first line, the end below its
    // last, a line's end (its line feed) right of it.
    int offsetAt(int x, int y) const
    {
        const int row = y < 294 - 17 * scrolledRows ? -1 : int(std::floor((y - 294) / 17.0)) + scrolledRows;
        const QStringList lines = m_text.split(u'\n');
        if (row < 0) {
            return 0;
        }
        if (row >= lines.size()) {
            return int(m_text.size());
        }
        int start = 0;
        for (int above = 0; above < row; ++above) {
            start += int(lines[above].size()) + 1;
        }
        return start + std::clamp(x < 482 ? 0 : (x - 482) / 8, 0, int(lines[row].size()));
    }
    int lineStart(int offset) const
    {
        return offset <= 0 ? 0 : int(m_text.lastIndexOf(u'\n', offset - 1)) + 1;
    }
    Rect cell(int offset) const
    {
        const int row = int(m_text.left(offset).count(u'\n'));
        const int column = offset - lineStart(offset);
        return Rect(482 + 8 * column, 294 + 17 * (row - scrolledRows), 8, 17);
    }
    static QVariantList extents(const Rect& rect)
    {
        return { int(rect.minX()), int(rect.minY()), int(rect.width()), int(rect.height()) };
    }

    QString m_text;
};

// Eight lines of code, the last one without a line feed.
const QString listing = QStringLiteral("int main()\n{\n    int a = 1;\n    int b = 2;\n    return a + b;\n"
                                       "    // done\n    ;\n}");

class AtspiGtkTextViewTest : public ::testing::Test {
protected:
    AtspiGtkTextViewTest()
        : m_bridge(listing)
        , m_peer(m_bridge, QStringLiteral("/org/a11y/atspi/accessible"))
    {
        m_peer.log().startRecording();
    }

    // One request's view of the text view: what it asked stays with it, as within one read.
    AtspiObject request()
    {
        return AtspiObject(m_peer.bus(), QStringLiteral(":1.3"),
            QStringLiteral("/org/a11y/atspi/accessible/29"),
            std::chrono::steady_clock::now() + std::chrono::seconds(5), AtspiTextOffsets::Unit::codePoints);
    }

    AXResult<AXValue> read(AtspiObject& object, const char* attribute, const AXValue& parameter)
    {
        return AtspiTextReader::read(object, QString::fromLatin1(attribute), parameter, m_lines);
    }

    std::optional<Rect> bounds(AtspiObject& object, AXRange range)
    {
        const AXResult<AXValue> found = AtspiTextReader::read(
            object, QStringLiteral("AXBoundsForRange"), AXValue::fromRange(range), m_lines);
        return found.ok() ? found->asRect() : std::nullopt;
    }

    std::size_t calls(const char* method)
    {
        const std::vector<AtspiCallRecord> all = m_peer.log().calls();
        return std::size_t(std::count_if(all.begin(), all.end(),
            [&](const AtspiCallRecord& call) { return call.method == QLatin1String(method); }));
    }
    std::size_t allCalls() { return m_peer.log().calls().size(); }
    // Forgets the calls made so far.
    void recordAfresh() { m_peer.log().startRecording(); }

    bool ready() const { return m_peer.ready(); }
    GtkTextBridge& bridge() { return m_bridge; }

    // A move of the pointer onto the view, read as the text aim reads it in one read: the view's
    // frame, the character at the point and its cell, then its line's range and the bounds of its
    // text without the line feed.
    struct Aimed {
        std::optional<AXRange> line;
        std::optional<Rect> rect;
    };
    Aimed aimAt(Point point)
    {
        AtspiObject object = request();
        if (!object.extents().ok()) {
            return {};
        }
        const AXResult<AXValue> at = read(object, "AXRangeForPosition", AXValue::fromPoint(point));
        if (!at.ok() || !at->asRange() || !bounds(object, AXRange { at->asRange()->location, 1 })) {
            return {};
        }
        const AXResult<AXValue> number
            = read(object, "AXLineForIndex", AXValue::fromNumber(double(at->asRange()->location)));
        const AXResult<AXValue> range = number.ok() && number->asNumber()
            ? read(object, "AXRangeForLine", AXValue::fromNumber(*number->asNumber()))
            : AXResult<AXValue>(AXError::failure);
        const AXResult<AXValue> text
            = range.ok() && range->asRange() ? read(object, "AXStringForRange", range.value()) : AXResult<AXValue>(AXError::failure);
        if (!text.ok() || !text->asString()) {
            return {};
        }
        const AXRange line = *range->asRange();
        const qsizetype printed = text->asString()->endsWith(u'\n') ? text->asString()->size() - 1 : text->asString()->size();
        return Aimed { line, bounds(object, AXRange { line.location, printed }) };
    }

    // The line starting at `start`, without its line feed, as the text aim measures it.
    static AXRange line(qsizetype start)
    {
        const qsizetype feed = listing.indexOf(u'\n', start);
        return AXRange { start, (feed < 0 ? listing.size() : feed) - start };
    }

private:
    GtkTextBridge m_bridge;
    testing::AtspiPeerBus m_peer;
    AtspiTextLines m_lines;
};

TEST_F(AtspiGtkTextViewTest, ALineMeasuredAgainInOneReadAsksTheBusNothing)
{
    ASSERT_TRUE(ready());
    struct Case {
        const char* what;
        AXRange range;
        Rect expected;
    };
    const Case cases[] = {
        { "a line inside the text", line(13), Rect(482, 328, 112, 17) },
        // Without its last character, which is measured on its own.
        { "the last line, to the text's end", line(listing.lastIndexOf(u'\n') + 1), Rect(482, 413, 8, 17) },
        { "a line of the text's first paragraph", line(0), Rect(482, 294, 80, 17) },
    };
    for (const Case& row : cases) {
        AtspiObject object = request();
        EXPECT_EQ(bounds(object, row.range), row.expected) << row.what;
        const std::size_t asked = allCalls();
        EXPECT_EQ(bounds(object, row.range), row.expected) << row.what;
        EXPECT_EQ(allCalls(), asked) << row.what;

        // Another read asks afresh: a frame is never kept beyond the read that asked it.
        AtspiObject later = request();
        const std::size_t before = calls("GetRangeExtents") + calls("GetCharacterExtents");
        EXPECT_EQ(bounds(later, row.range), row.expected) << row.what;
        EXPECT_GT(calls("GetRangeExtents") + calls("GetCharacterExtents"), before) << row.what;
    }
}

// A pointer coming back over the view finds its line without measuring it again while nothing
// changed; a text changed, scrolled or moved between the two moves is measured afresh, and the
// second move outlines the line that is there now.
TEST_F(AtspiGtkTextViewTest, ASecondMoveOverTheViewFollowsWhatChangedSinceTheFirst)
{
    ASSERT_TRUE(ready());
    const Point point { 490, 330 };
    const Aimed firstAim { AXRange { 13, 15 }, Rect(482, 328, 112, 17) };
    struct Case {
        const char* what;
        std::function<void(GtkTextBridge&)> change;
        Aimed expected;
        bool measuredAgain;
    };
    const Case cases[] = {
        { "nothing changed", [](GtkTextBridge&) {}, firstAim, false },
        { "scrolled by a row", [](GtkTextBridge& view) { view.scrolledRows = 1; },
            Aimed { AXRange { 28, 15 }, Rect(482, 328, 112, 17) }, true },
        { "a line written above", [](GtkTextBridge& view) { view.setText(QStringLiteral("// top\n") + listing); },
            Aimed { AXRange { 18, 2 }, Rect(482, 328, 8, 17) }, true },
        { "the window moved", [](GtkTextBridge& view) { view.frame = Rect(473, 284, 400, 300); }, firstAim, true },
        { "scrolled by two rows", [](GtkTextBridge& view) { view.scrolledRows = 2; },
            Aimed { AXRange { 43, 18 }, Rect(482, 328, 136, 17) }, true },
    };
    for (const Case& row : cases) {
        bridge().setText(listing);
        bridge().scrolledRows = 0;
        bridge().frame = Rect(472, 284, 400, 300);
        const Aimed first = aimAt(point);
        ASSERT_EQ(first.line, firstAim.line) << row.what;
        ASSERT_EQ(first.rect, firstAim.rect) << row.what;

        row.change(bridge());
        recordAfresh();
        const Aimed second = aimAt(point);
        EXPECT_EQ(second.line, row.expected.line) << row.what;
        EXPECT_EQ(second.rect, row.expected.rect) << row.what;
        EXPECT_EQ(calls("GetOffsetAtPoint") > 0, row.measuredAgain) << row.what;
        if (!row.measuredAgain) {
            // The witness alone, asked where it was.
            EXPECT_EQ(calls("GetCharacterExtents"), 1u) << row.what;
            EXPECT_EQ(calls("GetRangeExtents"), 0u) << row.what;
        }
    }
}

TEST_F(AtspiGtkTextViewTest, APeekAtCodeMeasuresEachLineOnce)
{
    ASSERT_TRUE(ready());
    // The pointer on "return a + b;": the paragraph walk measures the lines around it up to the
    // text's start and end, then the fixed-width test measures the pointed line's neighbours
    // again (two passes: a narrow and a wide character are not all on the pointed line).
    QList<qsizetype> starts { 0 };
    for (qsizetype at = listing.indexOf(u'\n'); at >= 0; at = listing.indexOf(u'\n', at + 1)) {
        starts.push_back(at + 1);
    }
    ASSERT_EQ(starts.size(), 8);
    AtspiObject object = request();
    for (const qsizetype start : starts) {
        ASSERT_TRUE(bounds(object, line(start)).has_value());
    }
    for (const int index : { 3, 5, 2, 6 }) {
        ASSERT_TRUE(bounds(object, line(starts[index])).has_value());
    }
    // Six lines of two characters or more, one call each; "{" and "}" are single characters, and
    // the first character is measured once to tell whether the toolkit stacks its lines.
    EXPECT_EQ(calls("GetRangeExtents"), 6u);
    EXPECT_EQ(calls("GetCharacterExtents"), 3u);
}

// The first and last characters the view shows are those at its top-left and bottom-right corners;
// below the text's last line GTK answers the text's end, where the last character is the last shown.
TEST_F(AtspiGtkTextViewTest, TheVisibleRangeRunsFromTheTopLeftCornerToTheBottomRightOne)
{
    ASSERT_TRUE(ready());
    struct Case {
        const char* what;
        Rect frame;
        AXRange visible;
    };
    const Case cases[] = {
        { "scrolled to the text's end", Rect(481, 327, 400, 300), AXRange { 13, listing.size() - 13 } },
        { "the text's first rows", Rect(481, 293, 400, 60), AXRange { 0, 43 } },
        { "the whole text", Rect(481, 293, 400, 300), AXRange { 0, listing.size() } },
    };
    const AtspiAttributeReader reader([](AtspiObject&) { return std::optional<AtspiWire::ObjectPath>(); });
    for (const Case& row : cases) {
        bridge().frame = row.frame;
        AtspiObject object = request();
        const AXResult<AXValue> found
            = reader.read(object, QStringLiteral("AXVisibleCharacterRange"), AXUIElement());
        ASSERT_TRUE(found.ok()) << row.what;
        EXPECT_EQ(found->asRange(), row.visible) << row.what;
    }
}

// The selected text is asked of the focused element at every plim; with nothing selected it is
// empty, and neither the whole text nor the caret is fetched for it.
TEST_F(AtspiGtkTextViewTest, SelectedTextFetchesTheTextOnlyWhenSomethingIsSelected)
{
    ASSERT_TRUE(ready());
    const struct {
        const char* what;
        std::optional<std::pair<int, int>> selection;
        QString selected;
        std::size_t textCalls;
    } cases[] = {
        { "nothing selected", std::nullopt, QString(), 0 },
        { "a word selected", std::pair(17, 20), QStringLiteral("int"), 1 },
        { "a selection across lines", std::pair(11, 17), QStringLiteral("{\n    "), 1 },
    };
    const AtspiAttributeReader reader([](AtspiObject&) { return std::optional<AtspiWire::ObjectPath>(); });
    for (const auto& row : cases) {
        recordAfresh();
        bridge().selection = row.selection;
        AtspiObject object = request();
        const AXResult<AXValue> found = reader.read(object, QStringLiteral("AXSelectedText"), AXUIElement());
        ASSERT_TRUE(found.ok()) << row.what;
        EXPECT_EQ(found->asString(), row.selected) << row.what;
        EXPECT_EQ(calls("GetText"), row.textCalls) << row.what;
        EXPECT_EQ(calls("Get:CaretOffset"), 0u) << row.what;
    }
}

// The first characters of several lines measured together answer as each measured alone, and the
// reads of each that follow ask nothing more.
TEST_F(AtspiGtkTextViewTest, CharactersMeasuredTogetherAnswerTheReadsThatFollow)
{
    ASSERT_TRUE(ready());
    const std::vector<std::int64_t> starts { 0, 11, 13, 28, 43 };
    std::vector<AXValue> indexes;
    for (const std::int64_t start : starts) {
        indexes.push_back(AXValue::fromNumber(double(start)));
    }
    indexes.push_back(AXValue::fromNumber(9999));
    AtspiObject object = request();
    const AXResult<AXValue> together = read(object, "AXBoundsForCharacters", AXValue::fromList(indexes));
    ASSERT_TRUE(together.ok() && together->asList());
    ASSERT_EQ(together->asList()->size(), starts.size() + 1);
    EXPECT_EQ(calls("GetCharacterExtents"), starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::optional<Rect> alone = bounds(object, AXRange { starts[i], 1 });
        ASSERT_TRUE(alone.has_value()) << starts[i];
        EXPECT_EQ(together->asList()->at(i).asRect(), alone) << starts[i];
    }
    // Past the text: that one is told as not there, the others stand.
    EXPECT_EQ(together->asList()->back().asError(), AXError::illegalArgument);
    EXPECT_EQ(calls("GetCharacterExtents"), starts.size());
}

// A password field's bridge answers its text to anyone who asks; the reader itself tells none of
// it, so no caller depends on remembering to check the role first. (The tests above read the
// same bridge as a plain text.)
TEST_F(AtspiGtkTextViewTest, APasswordFieldsTextIsNeverAskedNorTold)
{
    ASSERT_TRUE(ready());
    bridge().role = ATSPI_ROLE_PASSWORD_TEXT;
    const AtspiAttributeReader reader([](AtspiObject&) { return std::optional<AtspiWire::ObjectPath>(); });
    for (const char* attribute : { "AXValue", "AXSelectedText", "AXSelectedTextRange",
             "AXVisibleCharacterRange", "AXNumberOfCharacters" }) {
        AtspiObject object = request();
        const AXResult<AXValue> found = reader.read(object, QString::fromLatin1(attribute), AXUIElement());
        EXPECT_EQ(found.error(), AXError::noValue) << attribute;
    }
    const struct {
        const char* attribute;
        AXValue parameter;
    } parameterised[] = {
        { "AXStringForRange", AXValue::fromRange(AXRange { 0, 3 }) },
        { "AXBoundsForRange", AXValue::fromRange(AXRange { 0, 3 }) },
        { "AXRangeForPosition", AXValue::fromPoint(Point { 490, 300 }) },
        { "AXLineForIndex", AXValue::fromNumber(2) },
        { "AXRangeForLine", AXValue::fromNumber(0) },
    };
    AtspiTextLines lines;
    for (const auto& row : parameterised) {
        AtspiObject object = request();
        const AXResult<AXValue> found
            = AtspiTextReader::read(object, QString::fromLatin1(row.attribute), row.parameter, lines);
        EXPECT_EQ(found.error(), AXError::noValue) << row.attribute;
    }
    for (const char* method : { "GetText", "GetTextAtOffset", "GetOffsetAtPoint", "GetCharacterExtents",
             "GetRangeExtents", "GetSelection" }) {
        EXPECT_EQ(calls(method), 0u) << method;
    }
}

} // namespace
} // namespace plim
