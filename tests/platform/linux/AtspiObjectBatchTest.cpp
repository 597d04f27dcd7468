#include "AtspiPeerBus.h"
#include "platform/linux/AtspiBus.h"
#include "platform/linux/AtspiObject.h"
#include "platform/linux/AtspiReadRecord.h"

#include <atspi/atspi-constants.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>

using BatchChildReference = plim::testing::BridgeReference;

namespace plim {
namespace {

const QString busName = QStringLiteral(":1.9");
const QString prefix = QStringLiteral("/org/a11y/atspi/accessible/");

QString pathOf(const char* name)
{
    return prefix + QString::fromLatin1(name);
}

AtspiWire::ObjectPath objectOf(const char* name)
{
    return AtspiWire::ObjectPath { busName, pathOf(name) };
}

// A small tree of a page's text inside a window, as an application's bridge answers it:
//   2 the window (frame) > 5 a section (filler) > 6 a scroll pane > 7 a paragraph;
//   4 an object the application has dropped; 8 a slider; 9 a password field.
// Each object answers its role, its frame and, for the texts, its text and the extents of its
// characters (eight pixels wide, in a row from the frame's corner).
class TreeBridge final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString name = message.path().section(u'/', -1);
        const QString member = message.member();
        if (name == QLatin1String("4")) {
            return connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"), QStringLiteral("dropped")));
        }
        if (member == QLatin1String("GetRole")) {
            return connection.send(message.createReply(QVariant::fromValue(uint(roleOf(name)))));
        }
        if (member == QLatin1String("GetExtents")) {
            const Rect frame = frameOf(name);
            QDBusArgument box;
            box.beginStructure();
            box << int(frame.minX()) << int(frame.minY()) << int(frame.width()) << int(frame.height());
            box.endStructure();
            return connection.send(message.createReply(QVariant::fromValue(box)));
        }
        if (member == QLatin1String("GetChildren")) {
            // The window holds three paragraphs; nothing else holds anything.
            QList<BatchChildReference> children;
            if (name == QLatin1String("2")) {
                for (const char* child : { "3", "7", "1" }) {
                    children.push_back(BatchChildReference { QStringLiteral(":1.9"), QDBusObjectPath(pathOf(child)) });
                }
            }
            return connection.send(message.createReply(QVariant::fromValue(children)));
        }
        if (member == QLatin1String("GetText")) {
            return connection.send(message.createReply(
                name == QLatin1String("9") ? QStringLiteral("secret") : QStringLiteral("Plain words")));
        }
        if (member == QLatin1String("GetCharacterExtents")) {
            const Rect frame = frameOf(name);
            const int offset = message.arguments().value(0).toInt();
            QDBusMessage reply = message.createReply();
            reply.setArguments({ int(frame.minX()) + 8 * offset + m_shift, int(frame.minY()), 8, 16 });
            return connection.send(reply);
        }
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")
            && member == QLatin1String("Get")
            && message.arguments().value(1).toString() == QLatin1String("MaximumValue")) {
            return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(100.0))));
        }
        // Only the paragraph has an identifier.
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")
            && member == QLatin1String("Get")
            && message.arguments().value(1).toString() == QLatin1String("AccessibleId") && name == QLatin1String("7")) {
            return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QStringLiteral("intro")))));
        }
        return connection.send(message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), message.member()));
    }

    // Moves every character by `pixels` to the right, as a text scrolled sideways does.
    void shiftCharacters(int pixels) { m_shift = pixels; }

    static std::uint32_t roleOf(const QString& name)
    {
        if (name == QLatin1String("2")) {
            return ATSPI_ROLE_FRAME;
        }
        if (name == QLatin1String("5")) {
            return ATSPI_ROLE_FILLER;
        }
        if (name == QLatin1String("6")) {
            return ATSPI_ROLE_SCROLL_PANE;
        }
        if (name == QLatin1String("8")) {
            return ATSPI_ROLE_SLIDER;
        }
        if (name == QLatin1String("9")) {
            return ATSPI_ROLE_PASSWORD_TEXT;
        }
        return ATSPI_ROLE_PARAGRAPH;
    }

    static Rect frameOf(const QString& name)
    {
        if (name == QLatin1String("2")) {
            return Rect(0, 0, 800, 600);
        }
        if (name == QLatin1String("6")) {
            return Rect(0, 30, 400, 300);
        }
        return Rect(10, 40, 300, 40);
    }

private:
    std::atomic<int> m_shift = 0;
};

class AtspiObjectBatchTest : public ::testing::Test {
protected:
    AtspiObjectBatchTest()
        : m_peer(m_bridge, QStringLiteral("/org/a11y/atspi/accessible"))
    {
        m_peer.log().startRecording();
    }

    static void SetUpTestSuite()
    {
        qDBusRegisterMetaType<BatchChildReference>();
        qDBusRegisterMetaType<QList<BatchChildReference>>();
    }

    AtspiBus& bus() { return m_peer.bus(); }

    // The object as a read that keeps a record (`m_record`) reaches it.
    AtspiObject object(const char* name)
    {
        return AtspiObject::remembered(m_record, bus(), busName, pathOf(name),
            std::chrono::steady_clock::now() + std::chrono::seconds(5), AtspiTextOffsets::Unit::codePoints);
    }

    // What an earlier read learnt of the objects: their roles, role names, interfaces and parents.
    void know(const char* name, const char* roleName, const std::optional<AtspiWire::ObjectPath>& parent,
        QStringList interfaces = { QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("org.a11y.atspi.Component") })
    {
        const AtspiWire::ObjectPath object = objectOf(name);
        bus().facts().setRole(object, TreeBridge::roleOf(QString::fromLatin1(name)));
        if (roleName != nullptr) {
            bus().facts().setRoleName(object, AtspiRoleName { QString::fromLatin1(roleName), std::nullopt });
        }
        bus().facts().setInterfaces(object, interfaces);
        if (parent) {
            bus().facts().setParent(object, *parent, AtspiObjectFacts::Clock::now());
        }
    }

    QStringList methodsOn(const char* name)
    {
        QStringList methods;
        for (const AtspiCallRecord& call : m_peer.log().callsOn(busName, pathOf(name))) {
            methods << call.method;
        }
        return methods;
    }

    // How many times the calls were sent: calls sent together leave the same moment in the log.
    std::size_t sendings()
    {
        std::set<std::chrono::steady_clock::time_point> moments;
        for (const AtspiCallRecord& call : m_peer.log().calls()) {
            moments.insert(call.sent);
        }
        return moments.size();
    }

    TreeBridge m_bridge;
    testing::AtspiPeerBus m_peer;
    std::shared_ptr<AtspiReadRecord> m_record = std::make_shared<AtspiReadRecord>();
};

constexpr AtspiObject::Needs frameNeeds
    = AtspiObject::Needs(AtspiObject::Need::role) | AtspiObject::Needs(AtspiObject::Need::extents);

TEST_F(AtspiObjectBatchTest, AnElementsFrameComesWithItsAncestorsLivesAndTheFramesThatClipIt)
{
    ASSERT_TRUE(m_peer.ready()) << "no private bus connection";
    know("7", "AXStaticText", objectOf("6"));
    know("6", "AXScrollArea", objectOf("5"));
    know("5", "AXGroup", objectOf("2"));
    // Above the window nothing is asked, though its parent is known.
    know("2", "AXWindow", objectOf("1"));
    know("1", "AXGroup", std::nullopt);
    {
        AtspiObject element = object("7");
        element.fetchAlongAncestors(frameNeeds);
        ASSERT_TRUE(element.extents().ok());
        EXPECT_EQ(element.extents().value(), Rect(10, 40, 300, 40));
    }
    EXPECT_EQ(sendings(), 1U);
    EXPECT_EQ(methodsOn("7"), QStringList { QStringLiteral("GetExtents") });
    EXPECT_EQ(methodsOn("6"), (QStringList { QStringLiteral("GetRole"), QStringLiteral("GetExtents") }));
    EXPECT_EQ(methodsOn("5"), QStringList { QStringLiteral("GetRole") });
    EXPECT_EQ(methodsOn("2"), (QStringList { QStringLiteral("GetRole"), QStringLiteral("GetExtents") }));
    EXPECT_TRUE(methodsOn("1").isEmpty());

    // The read's later requests find the answers in its record: no call is made for them.
    const std::size_t before = m_peer.log().calls().size();
    for (const char* name : { "6", "5", "2" }) {
        SCOPED_TRACE(name);
        AtspiObject ancestor = object(name);
        EXPECT_EQ(ancestor.check(), AXError::success);
    }
    AtspiObject scroll = object("6");
    ASSERT_TRUE(scroll.extents().ok());
    EXPECT_EQ(scroll.extents().value(), Rect(0, 30, 400, 300));
    AtspiObject window = object("2");
    ASSERT_TRUE(window.extents().ok());
    EXPECT_EQ(window.extents().value(), Rect(0, 0, 800, 600));
    EXPECT_EQ(m_peer.log().calls().size(), before);
}

TEST_F(AtspiObjectBatchTest, TheWalkUpStopsWhereAParentIsNotKnownAndAGoneAncestorStaysGone)
{
    ASSERT_TRUE(m_peer.ready()) << "no private bus connection";
    know("7", "AXStaticText", objectOf("4"));
    know("4", "AXScrollArea", objectOf("6"));
    // The scroll pane's parent is not known: nothing above it is asked.
    know("6", "AXScrollArea", std::nullopt);
    know("5", "AXGroup", objectOf("2"));
    {
        AtspiObject element = object("7");
        element.fetchAlongAncestors(frameNeeds);
    }
    EXPECT_EQ(sendings(), 1U);
    EXPECT_EQ(methodsOn("4"), (QStringList { QStringLiteral("GetRole"), QStringLiteral("GetExtents") }));
    EXPECT_EQ(methodsOn("6"), (QStringList { QStringLiteral("GetRole"), QStringLiteral("GetExtents") }));
    EXPECT_TRUE(methodsOn("5").isEmpty());
    EXPECT_TRUE(methodsOn("2").isEmpty());

    // The dropped ancestor answered that it is gone, and is known so without asking again.
    const std::size_t before = m_peer.log().calls().size();
    AtspiObject gone = object("4");
    EXPECT_EQ(gone.check(), AXError::invalidUIElement);
    EXPECT_EQ(m_peer.log().calls().size(), before);
    EXPECT_EQ(gone.extents().error(), AXError::invalidUIElement);
}

// A text is asked with an object's other calls only where the object is known to have one and
// its role is known not to be a password's.
TEST_F(AtspiObjectBatchTest, ATextIsAskedAheadOnlyOfAnObjectKnownNotToHideIt)
{
    ASSERT_TRUE(m_peer.ready()) << "no private bus connection";
    const QStringList withText { QStringLiteral("org.a11y.atspi.Accessible"),
        QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("org.a11y.atspi.Text") };
    know("7", "AXStaticText", std::nullopt, withText);
    know("9", "AXTextField", std::nullopt, withText);
    // 3's role has not been read, 5's interfaces do not hold the text interface.
    bus().facts().setInterfaces(objectOf("3"), withText);
    know("5", "AXGroup", std::nullopt);
    struct Case {
        const char* name;
        QStringList calls;
    };
    const Case cases[] = {
        { "7", { QStringLiteral("GetExtents"), QStringLiteral("GetText") } },
        { "9", { QStringLiteral("GetExtents") } },
        { "3", { QStringLiteral("GetRole"), QStringLiteral("GetExtents") } },
        { "5", { QStringLiteral("GetExtents") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AtspiObject element = object(c.name);
        element.fetch(frameNeeds | AtspiObject::Needs(AtspiObject::Need::text));
        EXPECT_EQ(methodsOn(c.name), c.calls);
    }
    AtspiObject paragraph = object("7");
    ASSERT_TRUE(paragraph.text().ok());
    EXPECT_EQ(paragraph.text().value().text(), QStringLiteral("Plain words"));
    EXPECT_EQ(methodsOn("7").count(QStringLiteral("GetText")), 1) << "the text was asked again";
}

TEST_F(AtspiObjectBatchTest, AMaximumValueIsAskedAheadOfAnObjectKnownToHaveOne)
{
    ASSERT_TRUE(m_peer.ready()) << "no private bus connection";
    know("8", "AXSlider", std::nullopt,
        { QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("org.a11y.atspi.Value") });
    know("5", "AXGroup", std::nullopt);
    for (const char* name : { "8", "5" }) {
        AtspiObject element = object(name);
        element.fetch(AtspiObject::Needs(AtspiObject::Need::role) | AtspiObject::Needs(AtspiObject::Need::maximumValue));
    }
    EXPECT_EQ(methodsOn("8"), QStringList { QStringLiteral("Get:MaximumValue") });
    EXPECT_TRUE(methodsOn("5").isEmpty());
    AtspiObject slider = object("8");
    const AtspiBus::Reply maximum = slider.maximumValue();
    ASSERT_TRUE(maximum.ok());
    EXPECT_EQ(maximum.first().toDouble(), 100.0);
    EXPECT_EQ(methodsOn("8").size(), 1) << "the maximum was asked again";
}

// A read that goes on to each child in turn has the first children asked together, each with what
// the read asks of its parent.
TEST_F(AtspiObjectBatchTest, TheFirstChildrenAreAskedTogetherAsTheirParentWasAsked)
{
    ASSERT_TRUE(m_peer.ready()) << "no private bus connection";
    constexpr AtspiObject::Needs whole = frameNeeds | AtspiObject::Needs(AtspiObject::Need::states)
        | AtspiObject::Needs(AtspiObject::Need::children);
    {
        AtspiObject window = object("2");
        // Nothing is asked ahead of a list not read yet.
        window.fetchChildren(whole, 2);
        EXPECT_TRUE(m_peer.log().calls().empty());
        window.fetch(whole);
        m_peer.log().startRecording();
        window.fetchChildren(whole, 2);
    }
    EXPECT_EQ(sendings(), 1U);
    const QStringList each { QStringLiteral("GetRole"), QStringLiteral("GetState"), QStringLiteral("GetChildren"),
        QStringLiteral("GetExtents") };
    EXPECT_EQ(methodsOn("3"), each);
    EXPECT_EQ(methodsOn("7"), each);
    EXPECT_TRUE(methodsOn("1").isEmpty()) << "only the first two were to be asked";

    m_peer.log().startRecording();
    AtspiObject second = object("7");
    second.fetch(whole);
    EXPECT_EQ(second.check(), AXError::success);
    ASSERT_TRUE(second.extents().ok());
    EXPECT_EQ(second.extents().value(), Rect(10, 40, 300, 40));
    EXPECT_TRUE(m_peer.log().calls().empty()) << "the child was asked again";
}

// Where the bridge does not answer GetAll, the identifier is a Get sent with the other calls; its
// answer, or its failure, is kept for the read.
TEST_F(AtspiObjectBatchTest, AnIdentifierIsAskedWithTheOtherCalls)
{
    ASSERT_TRUE(m_peer.ready()) << "no private bus connection";
    know("7", "AXStaticText", std::nullopt);
    know("5", "AXGroup", std::nullopt);
    struct Case {
        const char* name;
        AXError error;
        QString identifier;
    };
    for (const Case& c : { Case { "7", AXError::success, QStringLiteral("intro") },
             Case { "5", AXError::attributeUnsupported, QString() } }) {
        SCOPED_TRACE(c.name);
        {
            AtspiObject element = object(c.name);
            element.fetch(frameNeeds | AtspiObject::Needs(AtspiObject::Need::accessibleId));
        }
        EXPECT_EQ(methodsOn(c.name), (QStringList { QStringLiteral("GetExtents"), QStringLiteral("Get:AccessibleId") }));
        AtspiObject element = object(c.name);
        const AtspiBus::Reply id = element.accessibleId();
        EXPECT_EQ(id.error, c.error);
        EXPECT_EQ(id.first().toString(), c.identifier);
        EXPECT_EQ(methodsOn(c.name).size(), 2) << "the identifier was asked again";
    }
}

// The geometry an earlier read kept of a text stands on its text, its frame and its witness
// character: all three come with the element's first calls, and what the witness confirms is
// taken up without measuring again; a witness that moved drops it.
TEST_F(AtspiObjectBatchTest, TheKeptGeometrysWitnessComesWithTheFirstCalls)
{
    ASSERT_TRUE(m_peer.ready()) << "no private bus connection";
    const QStringList withText { QStringLiteral("org.a11y.atspi.Accessible"),
        QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("org.a11y.atspi.Text") };
    struct Case {
        const char* what;
        int shift;
        // Calls on the text after its first batch, for the extents of its fifth character.
        QStringList later;
    };
    const Case cases[] = {
        { "the witness stands where it stood", 0, {} },
        { "the text scrolled sideways", 4, { QStringLiteral("GetCharacterExtents") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_record = std::make_shared<AtspiReadRecord>();
        m_peer.log().startRecording();
        m_bridge.shiftCharacters(c.shift);
        know("7", "AXStaticText", std::nullopt, withText);
        bus().textGeometry().keep(objectOf("7"),
            AtspiTextGeometry::Kept { QStringLiteral("Plain words"), Rect(10, 40, 300, 40), ATSPI_COORD_TYPE_SCREEN,
                2, Rect(26, 40, 8, 16), { { 2, Rect(26, 40, 8, 16) }, { 5, Rect(50, 40, 8, 16) } }, {}, {}, false,
                AtspiTextGeometry::Clock::now() });
        {
            AtspiObject element = object("7");
            element.fetch(frameNeeds | AtspiObject::Needs(AtspiObject::Need::geometry));
        }
        EXPECT_EQ(sendings(), 1U);
        EXPECT_EQ(methodsOn("7"),
            (QStringList { QStringLiteral("GetExtents"), QStringLiteral("GetText"),
                QStringLiteral("GetCharacterExtents") }));
        const std::size_t before = m_peer.log().calls().size();
        AtspiObject element = object("7");
        const AXResult<Rect> fifth = element.characterExtents(5);
        ASSERT_TRUE(fifth.ok());
        EXPECT_EQ(fifth.value(), Rect(50 + c.shift, 40, 8, 16));
        const QStringList all = methodsOn("7");
        EXPECT_EQ(all.mid(qsizetype(before)), c.later);
        bus().textGeometry().forget(objectOf("7"));
    }
}

} // namespace
} // namespace plim
