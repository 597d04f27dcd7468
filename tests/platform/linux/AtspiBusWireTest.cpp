/*
 * Sends real D-Bus messages over a private connection to a scripted bridge and checks how AtspiBus
 * carries them and how AtspiWire decodes the answers. The bridge picks its answer by method name,
 * so a test chooses a reply shape, an error or silence by what it calls. Single calls, property
 * reads and batches all pass through that one bridge, and each is given an absolute deadline. The
 * log and counter of the peer bus then show what was really sent. A test first has to check that
 * the private connection is ready.
 */
#include "AtspiPeerBus.h"
#include "platform/linux/AtspiBus.h"
#include "platform/linux/AtspiWire.h"

#include <atspi/atspi-constants.h>

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <utility>

using WireReference = plim::testing::BridgeReference;

namespace plim {
namespace {

using namespace std::chrono_literals;

// The destination of most calls here. The bridge never looks at the destination of a message, so
// calls to another name reach it as well.
const QString bridgeName = QStringLiteral(":1.9");
const QString objectPath = QStringLiteral("/org/a11y/atspi/accessible/7");

// Wraps a bus name and path as the structure (so), the form in which AT-SPI refers to an
// accessible object.
QVariant reference(const QString& busName, const QString& path)
{
    return QVariant::fromValue(WireReference { busName, QDBusObjectPath(path) });
}

// Answers each method with one of the shapes that the bridges of real toolkits send; the method's
// name says which. "Echo" answers with the signature of what it was sent, "Never" not at all.
class ShapeBridge final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    // Returning true claims the message. Returning false would make Qt send an error reply of its
    // own, so even a call that is left unanswered must return true. Apart from the property Get,
    // the choice rests on the member name alone and the interface is ignored.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString member = message.member();
        if (member == QLatin1String("Never")) {
            return true;
        }
        // "Hold" is answered only once "Release" comes, both with the path they were sent to:
        // a caller that waits for the first before it sends the second waits in vain.
        if (member == QLatin1String("Hold")) {
            m_held.push_back(message);
            return true;
        }
        if (member == QLatin1String("Release")) {
            // The list is emptied before the replies go out, so a later "Release" cannot answer
            // the same message twice.
            for (const QDBusMessage& held : std::exchange(m_held, {})) {
                connection.send(held.createReply(held.path()));
            }
            return connection.send(message.createReply(message.path()));
        }
        if (member == QLatin1String("Where")) {
            return connection.send(message.createReply(message.path()));
        }
        if (member == QLatin1String("Vanished")) {
            return connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"), QStringLiteral("no such name")));
        }
        if (member == QLatin1String("Echo")) {
            // The signature is the one that arrived on the wire, so it shows how the caller
            // marshalled its arguments. A call without arguments gets an empty string.
            return connection.send(message.createReply(message.signature()));
        }
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")
            && member == QLatin1String("Get")) {
            // Get takes the interface name first and the property name second. Any property other
            // than "Parent" answers with the same text.
            const QString name = message.arguments().value(1).toString();
            const QVariant value = name == QLatin1String("Parent")
                ? reference(QStringLiteral(":1.9"), QStringLiteral("/org/a11y/atspi/accessible/root"))
                : QVariant(QStringLiteral("Save as…"));
            // The reply of Get is a variant by the standard properties interface, so the value
            // needs the QDBusVariant wrapper; without it the signature would be s or (so) instead
            // of v.
            return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        }
        if (member == QLatin1String("GetAll")) {
            // Sent as a{sv}: each value travels in its own variant, which puts a structure inside
            // a variant inside a map for "Parent".
            const QVariantMap all { { QStringLiteral("Name"), QStringLiteral("Ünïcode ✓") },
                { QStringLiteral("ChildCount"), 3 },
                { QStringLiteral("Parent"),
                    reference(QStringLiteral(":1.9"), QStringLiteral("/org/a11y/atspi/accessible/root")) } };
            return connection.send(message.createReply(QVariant::fromValue(all)));
        }
        if (member == QLatin1String("GetParent")) {
            return connection.send(message.createReply(reference(QStringLiteral(":1.4"), QStringLiteral("/p/1"))));
        }
        if (member == QLatin1String("GetNothing")) {
            return connection.send(
                message.createReply(reference(QStringLiteral(":1.4"), QStringLiteral("/org/a11y/atspi/null"))));
        }
        if (member == QLatin1String("GetChildren")) {
            return connection.send(message.createReply(childList()));
        }
        if (member == QLatin1String("GetExtents")) {
            // Builds one argument that is a structure of four integers, (iiii). GetRangeExtents
            // below sends four separate integers instead, and callers must cope with both.
            QDBusArgument box;
            box.beginStructure();
            box << 10 << -20 << 300 << 40;
            box.endStructure();
            return connection.send(message.createReply(QVariant::fromValue(box)));
        }
        if (member == QLatin1String("GetRangeExtents")) {
            QDBusMessage reply = message.createReply();
            reply.setArguments({ 1, 2, 3, 4 });
            return connection.send(reply);
        }
        if (member == QLatin1String("GetState")) {
            // The state set travels as two 32-bit words. States 0 to 31 are bits of the first and
            // later ones are bits of the second, counted from 32, so state 33 would be bit 1 of
            // the second word.
            return connection.send(message.createReply(QVariant::fromValue(
                QList<uint> { (1U << ATSPI_STATE_FOCUSED) | (1U << ATSPI_STATE_SHOWING), 1U << (ATSPI_STATE_VISITED - 32) })));
        }
        if (member == QLatin1String("GetAttributes")) {
            return connection.send(message.createReply(QVariant::fromValue(
                QMap<QString, QString> { { QStringLiteral("toolkit"), QStringLiteral("Qt") },
                    { QStringLiteral("id"), QStringLiteral("save") } })));
        }
        if (member == QLatin1String("GetInterfaces")) {
            return connection.send(message.createReply(
                QStringList { QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("org.a11y.atspi.Text") }));
        }
        if (member == QLatin1String("GetRole")) {
            return connection.send(message.createReply(uint(ATSPI_ROLE_PUSH_BUTTON)));
        }
        if (member == QLatin1String("GetTextAtOffset")) {
            QDBusMessage reply = message.createReply();
            // Three top-level arguments, sii: the text, then the two integers 12 and 24.
            reply.setArguments({ QStringLiteral("second line\n"), 12, 24 });
            return connection.send(reply);
        }
        if (member == QLatin1String("Gone")) {
            return connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"), QStringLiteral("no such object")));
        }
        if (member == QLatin1String("Refused")) {
            return connection.send(message.createErrorReply(
                QStringLiteral("org.example.Bridge.Error.Refused"), QStringLiteral("not now")));
        }
        // Whatever was not matched above ends here. The tests rely on it for the made-up method
        // "Frobnicate".
        return connection.send(message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), message.member()));
    }

private:
    // Touched by the bridge's own thread only.
    QList<QDBusMessage> m_held;

    // The middle entry points to AT-SPI's null object, so a decoder that skips nulls returns two
    // entries from these three.
    static QVariant childList()
    {
        QList<WireReference> children;
        for (const char* path : { "/c/1", "/org/a11y/atspi/null", "/c/3" }) {
            children.push_back(WireReference { QStringLiteral(":1.9"), QDBusObjectPath(QString::fromLatin1(path)) });
        }
        return QVariant::fromValue(children);
    }
};

// Deadlines are points in time, not durations, so this is asked anew for each call. Five seconds
// leaves room for a slow machine, while calls that are meant to time out use 300 ms.
AtspiBus::Deadline soon()
{
    return std::chrono::steady_clock::now() + 5s;
}

// One row of the decoding table: the signature shown on failure, the bridge method that produces
// it, and the check to run on its reply.
struct Shape {
    const char* what;
    QString method;
    std::function<void(const AtspiBus::Reply&)> check;
};

class AtspiBusWireTest : public ::testing::Test {
protected:
    // The peer is built with the bridge, which is therefore declared first: it exists before the
    // peer and is destroyed after it.
    AtspiBusWireTest()
        : m_peer(m_bridge, QStringLiteral("/org/a11y/atspi/accessible"))
    {
    }

    static void SetUpTestSuite()
    {
        // Qt can only marshal a custom type inside a QVariant once the type is registered, so this
        // runs before the first test. The bridge's replies with references, lists of them and
        // string maps depend on it.
        qDBusRegisterMetaType<WireReference>();
        qDBusRegisterMetaType<QList<WireReference>>();
        qDBusRegisterMetaType<QMap<QString, QString>>();
    }

    ShapeBridge m_bridge;
    // Inside plim, testing means plim::testing, which is why the GoogleTest base class above is
    // written with leading colons.
    testing::AtspiPeerBus m_peer;
};

TEST_F(AtspiBusWireTest, EachShapeOfTheBridgesDecodes)
{
    ASSERT_TRUE(m_peer.ready()) << "no private bus connection";
    const Shape shapes[] = {
        { "(so)", QStringLiteral("GetParent"),
            [](const AtspiBus::Reply& reply) {
                EXPECT_EQ(AtspiWire::objectPath(reply.first()),
                    std::optional(AtspiWire::ObjectPath { QStringLiteral(":1.4"), QStringLiteral("/p/1") }));
            } },
        { "(so) of the null object", QStringLiteral("GetNothing"),
            [](const AtspiBus::Reply& reply) {
                // A reference to the null object decodes to no object at all, not to a path that
                // callers would have to recognise.
                EXPECT_EQ(AtspiWire::objectPath(reply.first()), std::nullopt);
            } },
        { "a(so), the null one left out", QStringLiteral("GetChildren"),
            [](const AtspiBus::Reply& reply) {
                const std::vector<AtspiWire::ObjectPath> expected { { QStringLiteral(":1.9"), QStringLiteral("/c/1") },
                    { QStringLiteral(":1.9"), QStringLiteral("/c/3") } };
                EXPECT_EQ(AtspiWire::objectPaths(reply.first()), expected);
            } },
        { "(iiii)", QStringLiteral("GetExtents"),
            [](const AtspiBus::Reply& reply) {
                // The decoder gets all the arguments, not just the first, because a rectangle may
                // come as one structure or as four integers. The negative y also shows that the
                // numbers are read as signed.
                EXPECT_EQ(AtspiWire::rect(reply.arguments), std::optional(Rect(10, -20, 300, 40)));
            } },
        { "iiii", QStringLiteral("GetRangeExtents"),
            [](const AtspiBus::Reply& reply) {
                EXPECT_EQ(AtspiWire::rect(reply.arguments), std::optional(Rect(1, 2, 3, 4)));
            } },
        { "au", QStringLiteral("GetState"),
            [](const AtspiBus::Reply& reply) {
                const AtspiStates states = AtspiWire::states(reply.first());
                EXPECT_TRUE(states.has(ATSPI_STATE_FOCUSED));
                EXPECT_TRUE(states.has(ATSPI_STATE_SHOWING));
                // This state lies in the second word, so it is found only if both words are read.
                EXPECT_TRUE(states.has(ATSPI_STATE_VISITED));
                EXPECT_FALSE(states.has(ATSPI_STATE_ACTIVE));
            } },
        { "a{ss}", QStringLiteral("GetAttributes"),
            [](const AtspiBus::Reply& reply) {
                const QMap<QString, QString> expected { { QStringLiteral("toolkit"), QStringLiteral("Qt") },
                    { QStringLiteral("id"), QStringLiteral("save") } };
                EXPECT_EQ(AtspiWire::stringMap(reply.first()), expected);
            } },
        { "as", QStringLiteral("GetInterfaces"),
            [](const AtspiBus::Reply& reply) {
                EXPECT_EQ(AtspiWire::stringList(reply.first()),
                    (QStringList { QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("org.a11y.atspi.Text") }));
            } },
        { "a{sv}", QStringLiteral("GetAll"),
            [](const AtspiBus::Reply& reply) {
                const QVariantMap all = AtspiWire::propertyMap(reply.first());
                EXPECT_EQ(all.value(QStringLiteral("Name")).toString(), QStringLiteral("Ünïcode ✓"));
                EXPECT_EQ(all.value(QStringLiteral("ChildCount")).toInt(), 3);
                // The value taken from the map can go straight to the decoder, with no variant
                // left to unwrap.
                EXPECT_EQ(AtspiWire::objectPath(all.value(QStringLiteral("Parent"))),
                    std::optional(AtspiWire::ObjectPath {
                        QStringLiteral(":1.9"), QStringLiteral("/org/a11y/atspi/accessible/root") }));
            } },
        { "u", QStringLiteral("GetRole"),
            [](const AtspiBus::Reply& reply) { EXPECT_EQ(reply.first().toUInt(), uint(ATSPI_ROLE_PUSH_BUTTON)); } },
        { "sii", QStringLiteral("GetTextAtOffset"),
            [](const AtspiBus::Reply& reply) {
                // Guards the indexing below. In a lambda a failed ASSERT leaves only the lambda,
                // so the loop goes on to the next shape.
                ASSERT_EQ(reply.arguments.size(), 3);
                EXPECT_EQ(reply.arguments[0].toString(), QStringLiteral("second line\n"));
                EXPECT_EQ(reply.arguments[1].toInt(), 12);
                EXPECT_EQ(reply.arguments[2].toInt(), 24);
            } },
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        const AtspiBus::Reply reply
            = m_peer.bus().call(bridgeName, objectPath, QStringLiteral("org.a11y.atspi.Accessible"), shape.method, {}, soon());
        // A failed call ends the test here, so no check ever sees a reply without arguments.
        ASSERT_TRUE(reply.ok()) << reply.errorName.toStdString();
        shape.check(reply);
    }
}

TEST_F(AtspiBusWireTest, APropertyComesOutOfItsVariant)
{
    ASSERT_TRUE(m_peer.ready()) << "no private bus connection";
    const AtspiBus::Reply name = m_peer.bus().property(
        bridgeName, objectPath, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name"), soon());
    ASSERT_TRUE(name.ok());
    // The bare string is expected: property() removes the variant that Get wraps around the value.
    EXPECT_EQ(name.first(), QVariant(QStringLiteral("Save as…")));
    const AtspiBus::Reply parent = m_peer.bus().property(
        bridgeName, objectPath, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Parent"), soon());
    ASSERT_TRUE(parent.ok());
    // The same unwrapping has to leave a structure in a form the decoder can read.
    EXPECT_EQ(AtspiWire::objectPath(parent.first()),
        std::optional(AtspiWire::ObjectPath { QStringLiteral(":1.9"), QStringLiteral("/org/a11y/atspi/accessible/root") }));
}

TEST_F(AtspiBusWireTest, ArgumentsGoOutInTheTypesTheBridgesExpect)
{
    ASSERT_TRUE(m_peer.ready()) << "no private bus connection";
    struct Case {
        const char* what;
        QVariantList arguments;
        QString signature;
    };
    // Each row pairs arguments with the signature they must have on the wire. A QVariantList
    // nested in the arguments becomes a structure: the match rule's nine members give
    // (aiia{ss}iaiiasib), and the uint, int and bool after it give uib. Its empty lists and empty
    // map must still carry their element types, since D-Bus has no untyped containers.
    const Case cases[] = {
        { "point and coordinate type", { 12, -3, uint(ATSPI_COORD_TYPE_SCREEN) }, QStringLiteral("iiu") },
        { "text and flag", { QStringLiteral("typed ✓"), true, 0.5 }, QStringLiteral("sbd") },
        { "wide numbers", { qint64(-1), quint64(1) }, QStringLiteral("xt") },
        { "a collection's match rule",
            { QVariantList { QVariant::fromValue(QList<int> { 4, 0 }), 0, QVariant::fromValue(QMap<QString, QString>()),
                  0, QVariant::fromValue(QList<int>()), 0, QStringList(), 0, false },
                uint(0), 1, true },
            QStringLiteral("(aiia{ss}iaiiasib)uib") },
        { "lists and maps",
            { QVariant::fromValue(QList<uint> { 1, 2 }), QStringList { QStringLiteral("a") },
                QVariantMap { { QStringLiteral("k"), 1 } }, QVariant::fromValue(QDBusObjectPath(QStringLiteral("/a"))),
                QVariant::fromValue(QDBusVariant(QStringLiteral("v"))) },
            QStringLiteral("auasa{sv}ov") },
        { "nothing", {}, QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AtspiBus::Reply reply = m_peer.bus().call(
            bridgeName, objectPath, QStringLiteral("org.a11y.atspi.Test"), QStringLiteral("Echo"), c.arguments, soon());
        ASSERT_TRUE(reply.ok()) << reply.errorName.toStdString();
        // The reply holds the signature the bridge received, so an int sent as u or a list sent as
        // av would show up here.
        EXPECT_EQ(reply.first().toString(), c.signature);
    }
}

TEST_F(AtspiBusWireTest, FailuresKeepTheirNamesAndMapAsBefore)
{
    ASSERT_TRUE(m_peer.ready()) << "no private bus connection";
    struct Case {
        const char* what;
        QString method;
        QVariantList arguments;
        AtspiBus::Deadline deadline;
        AXError error;
        QString errorName;
    };
    // Read once for the whole table, so the 300 ms row counts from here and not from its own call.
    // The rows before it are answered at once and use up little of that time.
    const auto now = std::chrono::steady_clock::now();
    // Covers three sources of failure: errors the bridge sends, which keep their D-Bus name; a
    // deadline that runs out; and arguments that cannot be marshalled. GetRole would be answered
    // if it were sent, so its failure comes from the past deadline alone, and no error name is
    // expected. D-Bus does not allow an empty structure, hence the last row.
    const Case cases[] = {
        { "no such method", QStringLiteral("Frobnicate"), {}, now + 5s, AXError::attributeUnsupported,
            QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod") },
        { "no such object", QStringLiteral("Gone"), {}, now + 5s, AXError::invalidUIElement,
            QStringLiteral("org.freedesktop.DBus.Error.UnknownObject") },
        { "the bridge's own error", QStringLiteral("Refused"), {}, now + 5s, AXError::failure,
            QStringLiteral("org.example.Bridge.Error.Refused") },
        { "no answer before the deadline", QStringLiteral("Never"), {}, now + 300ms, AXError::cannotComplete,
            QStringLiteral("org.freedesktop.DBus.Error.NoReply") },
        { "a deadline already past", QStringLiteral("GetRole"), {}, now - 1ms, AXError::cannotComplete, QString() },
        { "an argument the bus has no type for", QStringLiteral("Echo"), { QVariant::fromValue(QSize(1, 2)) },
            now + 5s, AXError::failure, QStringLiteral("org.freedesktop.DBus.Error.Failed") },
        { "an empty structure", QStringLiteral("Echo"), { QVariantList() }, now + 5s, AXError::failure,
            QStringLiteral("org.freedesktop.DBus.Error.Failed") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AtspiBus::Reply reply = m_peer.bus().call(
            bridgeName, objectPath, QStringLiteral("org.a11y.atspi.Test"), c.method, c.arguments, c.deadline);
        EXPECT_EQ(reply.error, c.error);
        EXPECT_EQ(reply.errorName, c.errorName);
        // The text that comes with a D-Bus error must not be mistaken for a result.
        EXPECT_TRUE(reply.arguments.isEmpty());
    }
    // A bad name is refused before libdbus sees it, which would end the program.
    const AtspiBus::Reply badPath = m_peer.bus().call(
        bridgeName, QStringLiteral("not a path"), QStringLiteral("org.a11y.atspi.Test"), QStringLiteral("Echo"), {}, soon());
    EXPECT_EQ(badPath.error, AXError::failure);
}

TEST_F(AtspiBusWireTest, CallsSentTogetherAnswerInOrderEachSettledAlone)
{
    ASSERT_TRUE(m_peer.ready()) << "no private bus connection";
    // The log keeps nothing until recording starts, so this has to come before the batch.
    m_peer.log().startRecording();
    // The second request fails on purpose in the middle of the batch. The third is marked as a
    // property read by its last field, and its empty braces stand for no arguments.
    const std::vector<AtspiBus::Request> requests {
        { QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRole") },
        { QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Frobnicate") },
        { QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name"), {}, true },
        { QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"), { uint(ATSPI_COORD_TYPE_SCREEN) } },
    };
    const std::vector<AtspiBus::Reply> replies = m_peer.bus().callAll(bridgeName, objectPath, requests, soon());
    // There is one reply for each request, failed ones included, so a reply is matched to its
    // request by index.
    ASSERT_EQ(replies.size(), requests.size());
    EXPECT_EQ(replies[0].first().toUInt(), uint(ATSPI_ROLE_PUSH_BUTTON));
    EXPECT_EQ(replies[1].error, AXError::attributeUnsupported);
    EXPECT_EQ(replies[2].first(), QVariant(QStringLiteral("Save as…")));
    EXPECT_EQ(AtspiWire::rect(replies[3].arguments), std::optional(Rect(10, -20, 300, 40)));
    QStringList methods;
    for (const AtspiCallRecord& call : m_peer.log().callsOn(bridgeName, objectPath)) {
        methods << call.method;
    }
    // Calls are logged in the order they were requested. A property read is logged as "Get:" and
    // the property name, which tells it apart from a method.
    EXPECT_EQ(methods,
        (QStringList { QStringLiteral("GetRole"), QStringLiteral("Frobnicate"), QStringLiteral("Get:Name"),
            QStringLiteral("GetExtents") }));
}

// The unanswered call may use up the deadline, but it must not cost its neighbour the answer that
// did arrive.
TEST_F(AtspiBusWireTest, CallsSentTogetherAllEndAtTheDeadline)
{
    ASSERT_TRUE(m_peer.ready()) << "no private bus connection";
    const std::vector<AtspiBus::Request> requests {
        { QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRole") },
        { QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Never") },
    };
    const std::vector<AtspiBus::Reply> replies = m_peer.bus().callAll(
        bridgeName, objectPath, requests, std::chrono::steady_clock::now() + 300ms);
    ASSERT_EQ(replies.size(), 2U);
    EXPECT_TRUE(replies[0].ok());
    EXPECT_EQ(replies[1].error, AXError::cannotComplete);
}

TEST_F(AtspiBusWireTest, CallsToDifferentObjectsGoOutTogetherEachToItsOwn)
{
    ASSERT_TRUE(m_peer.ready()) << "no private bus connection";
    m_peer.log().startRecording();
    // The counter is compared with this earlier state, so only the calls of this batch are
    // counted.
    const AtspiCallCounter::Counts before = m_peer.counter().counts();
    const QString other = QStringLiteral("/org/a11y/atspi/accessible/8");
    const QString elsewhere = QStringLiteral(":1.20");
    const QString test = QStringLiteral("org.a11y.atspi.Test");
    // The first is answered only after the last has arrived: one wait for all, or none answered.
    const std::vector<AtspiBus::Addressed> requests {
        { bridgeName, objectPath, { test, QStringLiteral("Hold") } },
        { bridgeName, other, { QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name"), {}, true } },
        { elsewhere, other, { test, QStringLiteral("Vanished") } },
        { bridgeName, other, { test, QStringLiteral("Frobnicate") } },
        { elsewhere, objectPath, { test, QStringLiteral("Release") } },
    };
    const std::vector<AtspiBus::Reply> replies = m_peer.bus().callAll(requests, soon());
    ASSERT_EQ(replies.size(), requests.size());
    EXPECT_TRUE(replies[0].ok());
    // The bridge answers with the path a message was sent to, so this shows that the held call
    // went to its own object.
    EXPECT_EQ(replies[0].first(), QVariant(objectPath));
    EXPECT_EQ(replies[1].first(), QVariant(QStringLiteral("Save as…")));
    // ServiceUnknown means that the owner of the bus name has gone, so its elements are reported
    // as invalid.
    EXPECT_EQ(replies[2].error, AXError::invalidUIElement);
    EXPECT_EQ(replies[3].error, AXError::attributeUnsupported);
    EXPECT_EQ(replies[4].first(), QVariant(objectPath));
    // The application that vanished is known by its own name, not by its neighbours'.
    EXPECT_TRUE(m_peer.bus().hasVanished(elsewhere));
    EXPECT_FALSE(m_peer.bus().hasVanished(bridgeName));
    // Counted and logged each on its own object, as single calls are.
    EXPECT_EQ(m_peer.counter().counts().since(before).total(), requests.size());
    // Lists the logged methods for one pair of bus name and path, since both names are used with
    // both paths here.
    const auto methodsOn = [this](const QString& busName, const QString& path) {
        QStringList methods;
        for (const AtspiCallRecord& call : m_peer.log().callsOn(busName, path)) {
            methods << call.method;
        }
        return methods;
    };
    EXPECT_EQ(methodsOn(bridgeName, objectPath), QStringList { QStringLiteral("Hold") });
    EXPECT_EQ(methodsOn(bridgeName, other), (QStringList { QStringLiteral("Get:Name"), QStringLiteral("Frobnicate") }));
    EXPECT_EQ(methodsOn(elsewhere, other), QStringList { QStringLiteral("Vanished") });
    EXPECT_EQ(methodsOn(elsewhere, objectPath), QStringList { QStringLiteral("Release") });
}

TEST_F(AtspiBusWireTest, CallsToDifferentObjectsKeepTheDeadline)
{
    ASSERT_TRUE(m_peer.ready()) << "no private bus connection";
    const QString other = QStringLiteral("/org/a11y/atspi/accessible/8");
    const QString test = QStringLiteral("org.a11y.atspi.Test");
    const std::vector<AtspiBus::Addressed> requests {
        { bridgeName, objectPath, { test, QStringLiteral("Where") } },
        { bridgeName, other, { test, QStringLiteral("Never") } },
    };
    // Both requests are sent and only the first is answered, so the batch returns when the 300 ms
    // are over.
    const std::vector<AtspiBus::Reply> late
        = m_peer.bus().callAll(requests, std::chrono::steady_clock::now() + 300ms);
    ASSERT_EQ(late.size(), 2U);
    EXPECT_EQ(late[0].first(), QVariant(objectPath));
    EXPECT_EQ(late[1].error, AXError::cannotComplete);

    // Past its deadline, the batch sends nothing.
    m_peer.log().startRecording();
    const std::vector<AtspiBus::Reply> past
        = m_peer.bus().callAll(requests, std::chrono::steady_clock::now() - 1ms);
    // Even when nothing is sent, each request gets its own reply, so callers can still index by
    // request.
    ASSERT_EQ(past.size(), 2U);
    for (const AtspiBus::Reply& reply : past) {
        EXPECT_EQ(reply.error, AXError::cannotComplete);
    }
    // "Where" would have been answered, so the empty log is what shows that it never went out.
    EXPECT_TRUE(m_peer.log().callsOn(bridgeName, objectPath).empty());
    EXPECT_TRUE(m_peer.log().callsOn(bridgeName, other).empty());
}

} // namespace
} // namespace plim
