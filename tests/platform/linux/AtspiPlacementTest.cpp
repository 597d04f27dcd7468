// Where toolkits place what they answer, when it is not where the screen has it: GTK 4 answers in
// window coordinates only (and leaves the offset at a point unanswered in 4.8), an office suite's
// own widgets leave the height of the GTK menu bar above them out, and a KDE editor component
// answers the same offset wherever the point lies. Each bridge here answers as the real one did.
#include "AtspiPeerBus.h"
#include "platform/linux/AtspiElementRef.h"
#include "platform/linux/AtspiHitTest.h"
#include "platform/linux/AtspiObject.h"
#include "platform/linux/AtspiTextLines.h"
#include "platform/linux/AtspiTextReader.h"

#include <atspi/atspi-constants.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>

namespace plim::placementtest {

using Reference = plim::testing::BridgeReference;

namespace {

const QString busName = QStringLiteral(":1.3");
const QString prefix = QStringLiteral("/org/a11y/atspi/accessible");
const QString notSupported = QStringLiteral("org.freedesktop.DBus.Error.NotSupported");

QString pathOf(const char* name)
{
    return prefix + QLatin1Char('/') + QLatin1String(name);
}

// One object of a bridge: what it answers, each in the coordinates it is asked for (the type is
// the last argument of every positional call).
struct Node {
    std::uint32_t role = ATSPI_ROLE_PANEL;
    std::function<std::optional<Rect>(std::uint32_t type)> extents;
    std::vector<QString> children;
    QString text;
    std::function<std::optional<Rect>(int offset, std::uint32_t type)> character;
    // What GetOffsetAtPoint answers for (x, y, type); none leaves the call unanswered.
    std::function<std::optional<int>(int x, int y, std::uint32_t type)> offsetAt;
    bool measuresRanges = true;
    // GTK 4.8 says of nothing below a window that it shows, only that it is visible.
    bool showing = true;
    // Whether GetAccessibleAtPoint names a child (else it answers the null object).
    bool answersAtPoint = true;
};

class TreeBridge final : public QDBusVirtualObject {
public:
    std::map<QString, Node> nodes;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const auto found = nodes.find(message.path());
        const QString member = message.member();
        const QVariantList in = message.arguments();
        if (found == nodes.end()) {
            return connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"), member));
        }
        const Node& node = found->second;
        if (member == QLatin1String("GetRole")) {
            return connection.send(message.createReply(QVariant::fromValue(uint(node.role))));
        }
        if (member == QLatin1String("GetState")) {
            const uint showing = node.showing ? 1U << ATSPI_STATE_SHOWING : 0U;
            return connection.send(
                message.createReply(QVariant::fromValue(QList<uint> { showing | 1U << ATSPI_STATE_VISIBLE, 0U })));
        }
        if (member == QLatin1String("GetInterfaces")) {
            QStringList interfaces { QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("org.a11y.atspi.Component") };
            if (node.character) {
                interfaces << QStringLiteral("org.a11y.atspi.Text");
            }
            return connection.send(message.createReply(QVariant::fromValue(interfaces)));
        }
        if (member == QLatin1String("GetChildren")) {
            QList<Reference> children;
            for (const QString& child : node.children) {
                children.push_back(Reference { busName, QDBusObjectPath(child) });
            }
            return connection.send(message.createReply(QVariant::fromValue(children)));
        }
        if (member == QLatin1String("GetExtents")) {
            return reply(message, connection, node.extents(in.value(0).toUInt()));
        }
        if (member == QLatin1String("GetAccessibleAtPoint")) {
            const std::uint32_t type = in.value(2).toUInt();
            const Point point { in.value(0).toDouble(), in.value(1).toDouble() };
            QString hit = QStringLiteral("/org/a11y/atspi/null");
            for (const QString& child : node.answersAtPoint ? node.children : std::vector<QString> {}) {
                const std::optional<Rect> frame = nodes.at(child).extents(type);
                if (frame && frame->contains(point)) {
                    hit = child;
                }
            }
            return connection.send(message.createReply(QVariant::fromValue(Reference { busName, QDBusObjectPath(hit) })));
        }
        if (member == QLatin1String("GetText")) {
            return connection.send(message.createReply(QVariant::fromValue(node.text)));
        }
        if (member == QLatin1String("GetTextAtOffset")) {
            // Lines with their breaks, as the bridges of GTK and Qt give them.
            const int offset = in.value(0).toInt();
            const int start = offset <= 0 ? 0 : int(node.text.lastIndexOf(u'\n', offset - 1) + 1);
            const qsizetype lineFeed = node.text.indexOf(u'\n', offset);
            const int end = lineFeed < 0 ? int(node.text.size()) : int(lineFeed + 1);
            return connection.send(message.createReply(
                QVariantList { node.text.mid(start, end - start), start, end }));
        }
        if (member == QLatin1String("GetCharacterExtents")) {
            return reply(message, connection, node.character(in.value(0).toInt(), in.value(1).toUInt()));
        }
        if (member == QLatin1String("GetRangeExtents")) {
            if (!node.measuresRanges) {
                return connection.send(message.createErrorReply(notSupported, QString()));
            }
            const std::uint32_t type = in.value(2).toUInt();
            std::optional<Rect> bounds = node.character(in.value(0).toInt(), type);
            for (int offset = in.value(0).toInt() + 1; bounds && offset < in.value(1).toInt(); ++offset) {
                const std::optional<Rect> cell = node.character(offset, type);
                bounds = cell ? std::optional(bounds->unionWith(*cell)) : std::nullopt;
            }
            return reply(message, connection, bounds);
        }
        if (member == QLatin1String("GetOffsetAtPoint")) {
            ++offsetQuestions;
            const std::optional<int> at = node.offsetAt(in.value(0).toInt(), in.value(1).toInt(), in.value(2).toUInt());
            return !at || connection.send(message.createReply(QVariant::fromValue(*at)));
        }
        return connection.send(
            message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member));
    }

    std::atomic<int> offsetQuestions = 0;

private:
    static bool reply(const QDBusMessage& message, const QDBusConnection& connection, const std::optional<Rect>& rect)
    {
        if (!rect) {
            return connection.send(message.createErrorReply(notSupported, QStringLiteral("Unsupported coordinate space")));
        }
        // As the toolkit gave it: a negative size stays negative.
        return connection.send(message.createReply(
            QVariantList { int(rect->origin.x), int(rect->origin.y), int(rect->size.width), int(rect->size.height) }));
    }
};

class AtspiPlacementTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qDBusRegisterMetaType<Reference>();
        qDBusRegisterMetaType<QList<Reference>>();
    }

    // Built once the test has laid out the bridge's objects.
    void connect()
    {
        m_peer = std::make_unique<testing::AtspiPeerBus>(m_bridge, prefix);
        ASSERT_TRUE(m_peer->ready());
    }

    AtspiBus& bus() { return m_peer->bus(); }

    // One request's view of an object.
    AtspiObject object(const QString& path)
    {
        return AtspiObject(bus(), busName, path, std::chrono::steady_clock::now() + std::chrono::seconds(5),
            AtspiTextOffsets::Unit::codePoints);
    }

    // The object's parent as a read would have found it a moment ago.
    void knowParent(const QString& path, const QString& parent)
    {
        bus().facts().setParent(AtspiWire::ObjectPath { busName, path }, AtspiWire::ObjectPath { busName, parent },
            AtspiObjectFacts::Clock::now());
    }

    AXResult<AXValue> readText(const QString& path, const QString& attribute, const AXValue& parameter,
        std::chrono::milliseconds within = std::chrono::seconds(5))
    {
        AtspiObject view(bus(), busName, path, std::chrono::steady_clock::now() + within, AtspiTextOffsets::Unit::codePoints);
        return AtspiTextReader::read(view, attribute, parameter, m_lines);
    }

    TreeBridge m_bridge;
    std::unique_ptr<testing::AtspiPeerBus> m_peer;
    AtspiTextLines m_lines;
};

// GTK 4 (4.8): frames in window coordinates whatever is asked, characters in window coordinates
// only, no ranges, no offset at a point; its window lies at (150, 100) with a margin of 5 around
// the 790 by 590 that it tells of.
class Gtk4PlacementTest : public AtspiPlacementTest {
protected:
    void SetUp() override
    {
        const auto windowOnly = [](Rect rect) {
            return [rect](std::uint32_t) { return std::optional(rect); };
        };
        m_bridge.nodes[window] = Node { ATSPI_ROLE_FRAME, windowOnly(Rect(0, 0, 790, 590)), { view } };
        Node text { ATSPI_ROLE_TEXT, windowOnly(Rect(0, 47, 790, 543)), {}, lines };
        text.character = [](int offset, std::uint32_t type) -> std::optional<Rect> {
            if (type != ATSPI_COORD_TYPE_WINDOW) {
                return std::nullopt;
            }
            const int row = int(lines.left(offset).count(u'\n'));
            const int column = offset <= 0 ? 0 : offset - int(lines.lastIndexOf(u'\n', offset - 1) + 1);
            return Rect(12 + 9 * column, 61 + 20 * row, 9, 17);
        };
        text.offsetAt = [](int, int, std::uint32_t) { return std::nullopt; };
        text.measuresRanges = false;
        m_bridge.nodes[view] = text;
        ASSERT_NO_FATAL_FAILURE(connect());
        bus().placing().noteWindowCoordinates(busName, true);
        bus().placing().setLocator([](const QString& name, const Size& size, AtspiPlacing::Deadline) {
            // The window stack's window of the process, 800 by 600 at (150, 100).
            return name == busName && size == Size { 790, 590 } ? std::optional(Point { 155, 105 }) : std::nullopt;
        });
        knowParent(view, window);
        knowParent(window, QLatin1String(AtspiElementRef::applicationPath));
    }

    static inline const QString window = pathOf("window");
    static inline const QString view = pathOf("view");
    static inline const QString lines = QStringLiteral("First line of the notes here\nSecond line follows it\n");
};

TEST_F(Gtk4PlacementTest, FramesAndCharactersComeOnScreenFromTheWindowsPlace)
{
    struct Case {
        const char* what;
        std::function<std::optional<Rect>()> read;
        Rect expected;
    };
    const Case cases[] = {
        { "the window's frame",
            [&] {
                AtspiObject top = object(window);
                const AXResult<Rect> frame = top.extents();
                return frame.ok() ? std::optional(frame.value()) : std::nullopt;
            },
            Rect(155, 105, 790, 590) },
        { "the text view's frame",
            [&] {
                AtspiObject text = object(view);
                const AXResult<Rect> frame = text.extents();
                return frame.ok() ? std::optional(frame.value()) : std::nullopt;
            },
            Rect(155, 152, 790, 543) },
        { "a character of the second line",
            [&] {
                const AXResult<AXValue> bounds = readText(view, QStringLiteral("AXBoundsForRange"),
                    AXValue::fromRange(AXRange { lines.indexOf(QStringLiteral("Second")) + 1, 1 }));
                return bounds.ok() ? bounds->asRect() : std::nullopt;
            },
            Rect(176, 186, 9, 17) },
        // From its first and last characters: the toolkit measures no ranges.
        { "the first line",
            [&] {
                const AXResult<AXValue> bounds = readText(view, QStringLiteral("AXBoundsForRange"),
                    AXValue::fromRange(AXRange { 0, lines.indexOf(u'\n') }));
                return bounds.ok() ? bounds->asRect() : std::nullopt;
            },
            Rect(167, 166, 9 * 28, 17) },
    };
    for (const Case& row : cases) {
        EXPECT_EQ(row.read(), row.expected) << row.what;
    }
}

// The hit test asks the window for its child at the point in the window's own coordinates.
TEST_F(Gtk4PlacementTest, TheHitTestAsksInWindowCoordinates)
{
    AtspiObject top = object(window);
    AtspiApplications applications(bus());
    struct NoWindows final : AtspiWindowStack {
        std::vector<AtspiStackedWindow> frontToBack() override { return {}; }
    } windows;
    AtspiHitTest hitTest(bus(), applications, windows);
    const AXResult<AtspiWire::ObjectPath> inside = hitTest.down(top, Point { 300, 400 });
    ASSERT_TRUE(inside.ok());
    EXPECT_EQ(inside.value().second, view);
    // Above the text view in the window (its header bar): the window itself.
    AtspiObject again = object(window);
    const AXResult<AtspiWire::ObjectPath> above = hitTest.down(again, Point { 300, 130 });
    ASSERT_TRUE(above.ok());
    EXPECT_EQ(above.value().second, window);
}

// Below a container that names no child at the point, the children's frames tell: in GTK 4.8,
// where nothing below the window says it shows, by their being visible.
TEST_F(Gtk4PlacementTest, BelowAContainerThatNamesNoChildVisibleChildrenAreTaken)
{
    const auto windowOnly = [](Rect rect) {
        return [rect](std::uint32_t) { return std::optional(rect); };
    };
    const QString grid = pathOf("grid");
    const QString cell = pathOf("cell");
    const QString label = pathOf("label");
    m_bridge.nodes[window].children.push_back(grid);
    m_bridge.nodes[view].extents = windowOnly(Rect(0, 47, 400, 543));
    m_bridge.nodes[grid] = Node { ATSPI_ROLE_TABLE, windowOnly(Rect(400, 47, 390, 543)), { cell } };
    m_bridge.nodes[grid].answersAtPoint = false;
    m_bridge.nodes[grid].showing = false;
    m_bridge.nodes[cell] = Node { ATSPI_ROLE_TABLE_CELL, windowOnly(Rect(410, 60, 140, 130)), { label } };
    m_bridge.nodes[cell].answersAtPoint = false;
    m_bridge.nodes[cell].showing = false;
    m_bridge.nodes[label] = Node { ATSPI_ROLE_LABEL, windowOnly(Rect(415, 170, 130, 16)) };
    m_bridge.nodes[label].showing = false;
    knowParent(grid, window);

    AtspiApplications applications(bus());
    struct NoWindows final : AtspiWindowStack {
        std::vector<AtspiStackedWindow> frontToBack() override { return {}; }
    } windows;
    AtspiHitTest hitTest(bus(), applications, windows);
    // The label at (415, 170) of the window, which lies at (155, 105).
    AtspiObject top = object(window);
    const AXResult<AtspiWire::ObjectPath> found = hitTest.down(top, Point { 155 + 420, 105 + 175 });
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value().second, label);
}

// An offset at a point that the toolkit never answers costs one short wait, once: the character
// under a point is then found from the characters' places.
TEST_F(Gtk4PlacementTest, AnUnansweredOffsetAtAPointIsAskedOnce)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto started = std::chrono::steady_clock::now();
        // A read with less time than the usual wait still learns it, and still answers.
        const AXResult<AXValue> range = readText(view, QStringLiteral("AXRangeForPosition"),
            AXValue::fromPoint(Point { 200, 190 }), std::chrono::milliseconds(attempt == 0 ? 240 : 5000));
        EXPECT_EQ(range.error(), AXError::illegalArgument) << attempt;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << attempt;
    }
    EXPECT_EQ(m_bridge.offsetQuestions, 1);
    EXPECT_EQ(bus().placing().offsetAtPoint(busName), AtspiPlacing::OffsetAtPoint::unanswered);
}

// An office suite under GTK 3: its root pane fills the GTK panel below the menu bar but says it
// starts 25 pixels higher, where the window's content does; everything below it says the same.
class OfficePlacementTest : public AtspiPlacementTest {
protected:
    void build(Rect rootPane)
    {
        const auto screen = [](Rect rect) {
            return [rect](std::uint32_t) { return std::optional(rect); };
        };
        m_bridge.nodes[frame] = Node { ATSPI_ROLE_FRAME, screen(Rect(0, 0, 1280, 1024)), { panel } };
        m_bridge.nodes[panel] = Node { ATSPI_ROLE_PANEL, screen(Rect(0, 44, 1280, 980)), { root } };
        m_bridge.nodes[root] = Node { ATSPI_ROLE_ROOT_PANE, screen(rootPane), { document } };
        m_bridge.nodes[document] = Node { ATSPI_ROLE_DOCUMENT_TEXT, screen(Rect(0, 122, 1207, 855)), { paragraph } };
        Node words { ATSPI_ROLE_PARAGRAPH, screen(Rect(207, 217, 793, 37)), {}, QStringLiteral("Paragraph 01 tells") };
        words.character = [](int offset, std::uint32_t) { return std::optional(Rect(282 + 8 * offset, 217, 8, 19)); };
        words.offsetAt = [](int x, int y, std::uint32_t) { return y >= 217 && y < 236 ? std::max(0, (x - 282) / 8) : -1; };
        m_bridge.nodes[paragraph] = words;
        ASSERT_NO_FATAL_FAILURE(connect());
        knowParent(root, panel);
        knowParent(panel, frame);
        knowParent(frame, QLatin1String(AtspiElementRef::applicationPath));
    }

    // The paragraph's frame and first character as a read that went down from the window finds them.
    std::pair<std::optional<Rect>, std::optional<Rect>> paragraphFromTheWindow()
    {
        for (const QString& path : { frame, panel, root, document }) {
            AtspiObject step = object(path);
            step.placement();
            step.children();
        }
        AtspiObject words = object(paragraph);
        const AXResult<Rect> box = words.extents();
        const AXResult<Rect> first = words.characterExtents(0);
        return { box.ok() ? std::optional(box.value()) : std::nullopt,
            first.ok() ? std::optional(first.value()) : std::nullopt };
    }

    static inline const QString frame = pathOf("frame");
    static inline const QString panel = pathOf("panel");
    static inline const QString root = pathOf("pane");
    static inline const QString document = pathOf("document");
    static inline const QString paragraph = pathOf("paragraph");
};

TEST_F(OfficePlacementTest, ARootPaneThatLeavesOutTheMenuBarIsMovedDownWithAllBelowIt)
{
    ASSERT_NO_FATAL_FAILURE(build(Rect(0, 19, 1280, 980)));
    const auto [box, first] = paragraphFromTheWindow();
    EXPECT_EQ(box, Rect(207, 242, 793, 37));
    EXPECT_EQ(first, Rect(282, 242, 8, 19));
    // Asked where the application draws it, the paragraph hears the place it counts from.
    const AXResult<AXValue> range
        = readText(paragraph, QStringLiteral("AXRangeForPosition"), AXValue::fromPoint(Point { 300, 250 }));
    ASSERT_TRUE(range.ok());
    EXPECT_EQ(range->asRange(), (AXRange { 2, 1 }));
}

TEST_F(OfficePlacementTest, ARootPaneWhereItsContainerIsStaysWhereItIs)
{
    ASSERT_NO_FATAL_FAILURE(build(Rect(0, 44, 1280, 980)));
    const auto [box, first] = paragraphFromTheWindow();
    EXPECT_EQ(box, Rect(207, 217, 793, 37));
    EXPECT_EQ(first, Rect(282, 217, 8, 19));
    EXPECT_FALSE(bus().placing().hasShiftedTrees(busName));
}

// A KDE editor component answers 0 for every point: that is no position, and the application is
// not asked again.
TEST_F(AtspiPlacementTest, AnOffsetThatDoesNotDependOnThePointIsNoPosition)
{
    const QString view = pathOf("view");
    Node editor { ATSPI_ROLE_TEXT, [](std::uint32_t) { return std::optional(Rect(10, 60, 600, 400)); }, {},
        QStringLiteral("one\ntwo\nthree\n") };
    editor.character = [](int offset, std::uint32_t) { return std::optional(Rect(20 + 7 * offset, 70, 7, 0)); };
    editor.offsetAt = [](int, int, std::uint32_t) { return 0; };
    m_bridge.nodes[view] = editor;
    ASSERT_NO_FATAL_FAILURE(connect());

    for (const Point point : { Point { 40, 120 }, Point { 300, 300 } }) {
        AtspiObject text = object(view);
        const AXResult<std::int64_t> at = text.offsetAtPoint(point);
        ASSERT_TRUE(at.ok());
        EXPECT_EQ(at.value(), -1);
    }
    EXPECT_EQ(bus().placing().offsetAtPoint(busName), AtspiPlacing::OffsetAtPoint::pointIgnored);
    EXPECT_EQ(m_bridge.offsetQuestions, 2);
    EXPECT_EQ(readText(view, QStringLiteral("AXRangeForPosition"), AXValue::fromPoint(Point { 40, 120 })).error(),
        AXError::illegalArgument);
}

// A KDE editor component gives every character a width but no height, at its row's top, and a
// line break a negative size: a row is as high as the distance to the next row (on the last
// row, from the row above), and a line break has no box.
TEST_F(AtspiPlacementTest, CharactersWithoutHeightTakeTheirRowsHeight)
{
    const QString view = pathOf("view");
    const QString words = QStringLiteral("one\ntwo\nthree\n");
    Node editor { ATSPI_ROLE_TEXT, [](std::uint32_t) { return std::optional(Rect(10, 60, 600, 400)); }, {}, words };
    editor.character = [words](int offset, std::uint32_t) -> std::optional<Rect> {
        const int row = int(words.left(offset).count(u'\n'));
        const int column = offset <= 0 ? 0 : offset - int(words.lastIndexOf(u'\n', offset - 1) + 1);
        if (words.at(offset) == u'\n') {
            return Rect(20 + 7 * column, 70 + 17 * row, -7 * column, -1 - 17 * row);
        }
        return Rect(20 + 7 * column, 70 + 17 * row, 7, 0);
    };
    editor.offsetAt = [](int, int, std::uint32_t) { return 0; };
    m_bridge.nodes[view] = editor;
    ASSERT_NO_FATAL_FAILURE(connect());

    const struct {
        const char* what;
        AXRange range;
        Rect expected;
    } cases[] = {
        { "a character of the first row", { 1, 1 }, Rect(27, 70, 7, 17) },
        { "a character of a middle row", { 5, 1 }, Rect(27, 87, 7, 17) },
        { "a character of the last row", { 8, 1 }, Rect(20, 104, 7, 17) },
        { "a row's words", { 4, 3 }, Rect(20, 87, 21, 17) },
        { "a line break", { 3, 1 }, Rect(41, 70, 0, 0) },
    };
    for (const auto& row : cases) {
        const AXResult<AXValue> bounds
            = readText(view, QStringLiteral("AXBoundsForRange"), AXValue::fromRange(row.range));
        ASSERT_TRUE(bounds.ok()) << row.what;
        EXPECT_EQ(bounds->asRect(), row.expected) << row.what;
    }
    const AXResult<AXValue> several = readText(view, QStringLiteral("AXBoundsForCharacters"),
        AXValue::fromList({ AXValue::fromNumber(5), AXValue::fromNumber(7) }));
    ASSERT_TRUE(several.ok() && several->asList());
    ASSERT_EQ(several->asList()->size(), 2U);
    EXPECT_EQ(several->asList()->at(0).asRect(), Rect(27, 87, 7, 17));
    EXPECT_EQ(several->asList()->at(1).asRect(), Rect(41, 87, 0, 0));
}

// A toolkit that answers 0 only at the text's start is believed. Within one read, each point is
// asked once, and a text whose answers have followed the point already is not asked its far
// corner again when the first character lies under another point.
TEST_F(AtspiPlacementTest, TheFirstCharacterUnderThePointIsBelieved)
{
    const QString view = pathOf("view");
    Node editor { ATSPI_ROLE_TEXT, [](std::uint32_t) { return std::optional(Rect(10, 60, 600, 400)); }, {},
        QStringLiteral("one\ntwo\nthree\n") };
    editor.character = [](int offset, std::uint32_t) { return std::optional(Rect(20 + 7 * offset, 70, 7, 17)); };
    editor.offsetAt = [](int x, int y, std::uint32_t) { return x < 27 && y < 87 ? 0 : 13; };
    m_bridge.nodes[view] = editor;
    ASSERT_NO_FATAL_FAILURE(connect());

    AtspiObject text = object(view);
    const AXResult<std::int64_t> at = text.offsetAtPoint(Point { 22, 75 });
    ASSERT_TRUE(at.ok());
    EXPECT_EQ(at.value(), 0);
    EXPECT_EQ(m_bridge.offsetQuestions, 2) << "the point and the far corner";
    EXPECT_EQ(bus().placing().offsetAtPoint(busName), AtspiPlacing::OffsetAtPoint::answered);

    AtspiObject again = object(view);
    const struct {
        Point point;
        std::int64_t offset;
        int questions;
    } asks[] = {
        { Point { 300, 300 }, 13, 3 },
        { Point { 22, 75 }, 0, 4 },
        { Point { 300, 300 }, 13, 4 },
        { Point { 22, 75 }, 0, 4 },
    };
    for (const auto& ask : asks) {
        const AXResult<std::int64_t> answer = again.offsetAtPoint(ask.point);
        ASSERT_TRUE(answer.ok());
        EXPECT_EQ(answer.value(), ask.offset);
        EXPECT_EQ(m_bridge.offsetQuestions, ask.questions);
    }
}

} // namespace
} // namespace plim::placementtest
namespace plim {
inline void PrintTo(const Rect& rect, std::ostream* out)
{
    *out << "(" << rect.minX() << ", " << rect.minY() << ", " << rect.width() << ", " << rect.height() << ")";
}
} // namespace plim
