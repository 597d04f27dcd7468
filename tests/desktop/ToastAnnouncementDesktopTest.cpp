// A toast is spoken: a screen reader on this desktop reads out an accessible of role notification
// as its "showing" state turns on. The test listens on the accessibility bus as a screen reader
// does (its events registered with the bus's registry), while the program, with its preview
// panel off, plims the Qt sample's label and says so in a toast. Runs inside the virtual desktop
// (scripts/vdesk).
#include "PlimProgramFixture.h"

#include "platform/linux/AtspiBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace plim {
namespace {

using test::aimAndPress;
using test::waitFor;

// What a screen reader hears of: every object whose "showing" state turned on, as the bus told it.
class ShowingListener final : public QObject {
public:
    struct Shown {
        QString busName;
        QString path;
    };

    explicit ShowingListener(const QString& address)
        : m_bus(QDBusConnection::connectToBus(address, QStringLiteral("toast-listener")))
    {
        QDBusMessage registration = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
            QStringLiteral("/org/a11y/atspi/registry"), QStringLiteral("org.a11y.atspi.Registry"),
            QStringLiteral("RegisterEvent"));
        registration.setArguments({ QStringLiteral("object:state-changed:showing") });
        m_registered = m_bus.call(registration, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage
            && m_bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                QStringLiteral("StateChanged"), this, SLOT(take(QDBusMessage)));
    }
    ~ShowingListener() override { QDBusConnection::disconnectFromBus(QStringLiteral("toast-listener")); }

    bool isListening() const { return m_registered; }
    const std::vector<Shown>& shown() const { return m_shown; }

    // An accessible's role name and name, asked of the application that owns it.
    std::pair<QString, QString> roleAndName(const Shown& shown)
    {
        const QDBusMessage role = m_bus.call(QDBusMessage::createMethodCall(shown.busName, shown.path,
                                                 QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRoleName")),
            QDBus::Block, 5000);
        QDBusMessage nameCall = QDBusMessage::createMethodCall(shown.busName, shown.path,
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        nameCall.setArguments({ QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name") });
        const QDBusMessage name = m_bus.call(nameCall, QDBus::Block, 5000);
        return { role.arguments().value(0).toString(),
            name.arguments().value(0).value<QDBusVariant>().variant().toString() };
    }

private:
    Q_OBJECT

private slots:
    void take(const QDBusMessage& message)
    {
        if (message.arguments().value(0).toString() == QLatin1String("showing")
            && message.arguments().value(1).toInt() == 1) {
            m_shown.push_back({ message.service(), message.path() });
        }
    }

private:
    QDBusConnection m_bus;
    bool m_registered = false;
    std::vector<Shown> m_shown;
};

using ToastAnnouncementDesktopTest = test::PlimProgramFixture;

TEST_F(ToastAnnouncementDesktopTest, AToastShowsOnTheBusAsANotificationNamedWithItsText)
{
    const std::optional<QString> address = AtspiBus::address();
    ASSERT_TRUE(address) << "no accessibility bus";
    ShowingListener listener(*address);
    ASSERT_TRUE(listener.isListening()) << "the bus's registry took no event listener";
    // Without the preview panel, a plim is told by a toast.
    QFile settings(m_root.plimConfigDirectory() + QStringLiteral("/app.plim.Plim.json"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write(R"({ "clipboard.historyConsent": { "type": "string", "value": "keep" },
        "onboarding.permissionsCompleted": { "type": "bool", "value": true },
        "onboarding.completed": { "type": "bool", "value": true },
        "context.showPreviewHUD": { "type": "bool", "value": false } })");
    settings.close();
    startQtSample();
    launch();

    ASSERT_TRUE(aimAndPress(125, 116, QStringLiteral("c")));
    ASSERT_TRUE(test::waitForContextText().contains(QStringLiteral("Sample label")));

    std::vector<std::pair<QString, QString>> heard;
    const bool spoken = waitFor([&] {
        heard.clear();
        for (const ShowingListener::Shown& shown : listener.shown()) {
            heard.push_back(listener.roleAndName(shown));
            if (heard.back().first == QLatin1String("notification")
                && heard.back().second.startsWith(QStringLiteral("Plimmed"))) {
                return true;
            }
        }
        return false;
    });
    std::string said;
    for (const auto& [role, name] : heard) {
        said += role.toStdString() + " \"" + name.toStdString() + "\"; ";
    }
    EXPECT_TRUE(spoken) << "no notification with the toast's text showed; shown: " << said;
}

} // namespace
} // namespace plim

#include "ToastAnnouncementDesktopTest.moc"
