/*
 * Checks which D-Bus calls an AtspiObject sends to read its name, description, identifier and
 * child count, and that the values come out the same whichever calls bring them. FakeBridge plays
 * the application and answers GetAll fully, in part or not at all, while PeerBus joins it to a
 * real AtspiBus and records each call. The tests fetch, read the values, then compare the log with
 * an expected list of methods. What the bus has learnt about an application's GetAll carries over
 * from one object to the next, so the order of the reads matters.
 */
#include "AtspiPeerBus.h"
#include "platform/linux/AtspiBus.h"
#include "platform/linux/AtspiObject.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>

namespace plim {
namespace {

const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");

// How a bridge answers Properties.GetAll on the accessible interface; `unknown`: a bridge whose
// toolkit has not been learnt (it could be one that crashes on a GetAll) and that is never asked.
enum class ReadAll { everything, error, withoutDescription, unknown };

// An application's bridge reduced to what the reads here ask: the role, and the Name and
// Description properties through Get and GetAll. Answers on a thread of its own, since the bus
// blocks the test's thread while it waits.
class FakeBridge final : public QDBusVirtualObject {
public:
    explicit FakeBridge(ReadAll readAll)
        : m_readAll(readAll)
    {
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Get is answered alike in every mode, so a read that falls back to single calls yields
        // the same values as GetAll. The property's name is the second argument, after the
        // interface's.
        if (message.interface() == properties && message.member() == QLatin1String("Get")) {
            const QString name = message.arguments().value(1).toString();
            return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(valueOf(message.path(), name)))));
        }
        if (message.interface() == properties && message.member() == QLatin1String("GetAll")) {
            // Counted before the mode is looked at, so a refused GetAll counts as asked too.
            ++readAlls;
            if (m_readAll == ReadAll::error) {
                return connection.send(message.createErrorReply(
                    QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), QStringLiteral("no GetAll here")));
            }
            // The reply succeeds even when Description is left out, so the reader has to notice
            // the missing key by itself. The child count of 3 is what the test of the count
            // expects.
            QVariantMap all { { QStringLiteral("Name"), valueOf(message.path(), QStringLiteral("Name")) },
                { QStringLiteral("ChildCount"), 3 },
                { QStringLiteral("AccessibleId"), valueOf(message.path(), QStringLiteral("AccessibleId")) } };
            if (m_readAll == ReadAll::everything) {
                all.insert(QStringLiteral("Description"), valueOf(message.path(), QStringLiteral("Description")));
            }
            return connection.send(message.createReply(QVariant::fromValue(all)));
        }
        if (message.member() == QLatin1String("GetRole")) {
            return connection.send(message.createReply(QVariant::fromValue(uint(62))));
        }
        // Any other call gets an error at once, so that a call the tests did not foresee does not
        // wait for its deadline.
        return connection.send(message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), message.member()));
    }

    // Atomic because the bridge's thread raises it while the test's thread reads it.
    std::atomic<int> readAlls = 0;

private:
    // Name and identifier end in the last section of the path, so answers for different objects
    // cannot be mixed up unnoticed: an object at `.../4` is named "Save 4" and identified as
    // "save-4". Every other property gets the description's text.
    static QString valueOf(const QString& path, const QString& property)
    {
        if (property == QLatin1String("AccessibleId")) {
            return QStringLiteral("save-") + path.section(u'/', -1);
        }
        return property == QLatin1String("Name") ? QStringLiteral("Save ") + path.section(u'/', -1)
                                                 : QStringLiteral("Writes the file");
    }

    ReadAll m_readAll;
};

// A bridge on the other end of a private connection, and the bus that reads it.
class PeerBus {
public:
    explicit PeerBus(ReadAll readAll)
        : m_bridge(readAll)
        , m_peer(m_bridge, QStringLiteral("/org/a11y/atspi/accessible"))
    {
        if (readAll != ReadAll::unknown) {
            // As when the application's toolkit was read and is not Qt.
            m_peer.bus().noteReadsAll(QStringLiteral(":1.9"), true);
        }
        m_peer.log().startRecording();
    }

    bool ready() const { return m_peer.ready(); }

    // Each call makes a new object whose five seconds start now. The bus name has to be the one
    // passed to `noteReadsAll`, since what is known of GetAll is kept under it.
    AtspiObject object(const QString& name)
    {
        return AtspiObject(m_peer.bus(), QStringLiteral(":1.9"),
            QStringLiteral("/org/a11y/atspi/accessible/") + name,
            std::chrono::steady_clock::now() + std::chrono::seconds(5), AtspiTextOffsets::Unit::codePoints);
    }

    AtspiBus& bus() { return m_peer.bus(); }
    AtspiCallLog& log() { return m_peer.log(); }
    FakeBridge& bridge() { return m_bridge; }

private:
    // Declared before the peer, which is constructed with it, and so destroyed after it.
    FakeBridge m_bridge;
    testing::AtspiPeerBus m_peer;
};

// Keeps the order of the calls, so comparing the result checks their sequence as well as their
// number.
QStringList methodsOf(const std::vector<AtspiCallRecord>& calls)
{
    QStringList methods;
    for (const AtspiCallRecord& call : calls) {
        methods << call.method;
    }
    return methods;
}

struct Case {
    const char* what;
    ReadAll readAll;
    // The calls of the first object's read, then of a second object's on the same application.
    QStringList first;
    QStringList second;
};

class AtspiObjectPropertiesTest : public ::testing::TestWithParam<Case> { };

TEST_P(AtspiObjectPropertiesTest, NameAndDescriptionReadTogetherEqualTheSingleReads)
{
    const Case& c = GetParam();
    PeerBus peer(c.readAll);
    ASSERT_TRUE(peer.ready()) << "no private bus connection";
    // The bridge's own count has to agree with the expected lists: 2 where GetAll serves both
    // objects, 1 where the first one's is refused or lacks Description, 0 for the unknown toolkit.
    const int readAllsAsked = c.first.count(QStringLiteral("GetAll")) + c.second.count(QStringLiteral("GetAll"));
    constexpr AtspiObject::Needs both
        = AtspiObject::Needs(AtspiObject::Need::name) | AtspiObject::Needs(AtspiObject::Need::description);

    // Both objects belong to the same application, and the second is read after the bus has seen
    // how the first one's GetAll went.
    for (const auto& [path, expected] : { std::pair { "1", c.first }, std::pair { "2", c.second } }) {
        SCOPED_TRACE(path);
        AtspiObject object = peer.object(QString::fromLatin1(path));
        object.fetch(both);
        ASSERT_TRUE(object.name().ok());
        EXPECT_EQ(object.name().value(), QStringLiteral("Save ") + QString::fromLatin1(path));
        ASSERT_TRUE(object.description().ok());
        EXPECT_EQ(object.description().value(), QStringLiteral("Writes the file"));
        const QString objectPath = QStringLiteral("/org/a11y/atspi/accessible/") + QString::fromLatin1(path);
        EXPECT_EQ(methodsOf(peer.log().callsOn(QStringLiteral(":1.9"), objectPath)), expected)
            << "later reads of the object ask nothing more";
    }
    // One refusal or one missing property is enough for the bus to stop using GetAll for the
    // application.
    EXPECT_EQ(peer.bus().readsAllProperties(QStringLiteral(":1.9")), c.readAll == ReadAll::everything);
    EXPECT_EQ(peer.bridge().readAlls.load(), readAllsAsked);
}

// After a refusal both properties are asked singly. After a GetAll without Description only that
// one is, since the name had already come. In both cases the second object goes straight to single
// Gets.
INSTANTIATE_TEST_SUITE_P(Bridges, AtspiObjectPropertiesTest,
    ::testing::Values(
        Case { "answers GetAll", ReadAll::everything, { "GetAll" }, { "GetAll" } },
        Case { "refuses GetAll", ReadAll::error, { "GetAll", "Get:Name", "Get:Description" },
            { "Get:Name", "Get:Description" } },
        Case { "leaves Description out of GetAll", ReadAll::withoutDescription, { "GetAll", "Get:Description" },
            { "Get:Name", "Get:Description" } },
        Case { "of a toolkit not known", ReadAll::unknown, { "Get:Name", "Get:Description" },
            { "Get:Name", "Get:Description" } }),
    [](const ::testing::TestParamInfo<Case>& info) {
        // Test names may not hold spaces, so "answers GetAll" becomes "answersGetAll". The cast is
        // there because `isalnum` is undefined for negative values.
        std::string name;
        for (const char ch : std::string(info.param.what)) {
            if (std::isalnum(static_cast<unsigned char>(ch))) {
                name += ch;
            }
        }
        return name;
    });

// A GetAll asked for the name and description tells the child count and the identifier too: a
// copy's later questions about them cost no call. A bridge without GetAll is asked for each.
TEST(AtspiObjectPropertiesAlsoToldTest, TheCountAndIdentifierAGetAllToldAreNotAskedAgain)
{
    struct Told {
        ReadAll readAll;
        QStringList calls; // after the name and description were read
    };
    for (const Told& told : { Told { ReadAll::everything, {} }, Told { ReadAll::error, { "Get:AccessibleId" } } }) {
        SCOPED_TRACE(int(told.readAll));
        PeerBus peer(told.readAll);
        ASSERT_TRUE(peer.ready()) << "no private bus connection";
        AtspiObject object = peer.object(QStringLiteral("4"));
        object.fetch(AtspiObject::Needs(AtspiObject::Need::name) | AtspiObject::Needs(AtspiObject::Need::description));
        const QString path = QStringLiteral("/org/a11y/atspi/accessible/4");
        // The calls made so far are 1 for the full GetAll, and 3 for the refusing bridge: the
        // GetAll and two Gets. Only what follows them is compared with `told.calls`.
        const std::size_t before = peer.log().callsOn(QStringLiteral(":1.9"), path).size();
        const AtspiBus::Reply id = object.accessibleId();
        ASSERT_TRUE(id.ok());
        EXPECT_EQ(id.first().toString(), QStringLiteral("save-4"));
        const std::vector<AtspiCallRecord> calls = peer.log().callsOn(QStringLiteral(":1.9"), path);
        EXPECT_EQ(methodsOf({ calls.begin() + std::ptrdiff_t(before), calls.end() }), told.calls);
        // Asked only where GetAll told the count: this bridge would answer a Get of ChildCount
        // with the description's text, not a number.
        if (told.readAll == ReadAll::everything) {
            const AXResult<std::int64_t> count = object.childCount();
            ASSERT_TRUE(count.ok());
            EXPECT_EQ(count.value(), 3);
            EXPECT_EQ(peer.log().callsOn(QStringLiteral(":1.9"), path).size(), calls.size()) << "the count was asked";
        }
    }
}

// The bus is told that GetAll works here, yet a single property is still read with Get. The
// bridge's counter confirms that no GetAll arrived for any object, while the log is looked up for
// this one path.
TEST(AtspiObjectPropertiesSingleTest, APropertyReadAloneStaysOneGet)
{
    PeerBus peer(ReadAll::everything);
    ASSERT_TRUE(peer.ready()) << "no private bus connection";
    AtspiObject object = peer.object(QStringLiteral("3"));
    object.fetch(AtspiObject::Needs(AtspiObject::Need::name));
    ASSERT_TRUE(object.name().ok());
    EXPECT_EQ(object.name().value(), QStringLiteral("Save 3"));
    EXPECT_EQ(methodsOf(peer.log().callsOn(QStringLiteral(":1.9"), QStringLiteral("/org/a11y/atspi/accessible/3"))),
        QStringList { QStringLiteral("Get:Name") });
    EXPECT_EQ(peer.bridge().readAlls.load(), 0);
}

} // namespace
} // namespace plim
