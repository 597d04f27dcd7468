// The tour on the real program: "Getting Started" on the About page opens it once the permission
// setup is done; the first clip plays (its poster gives way to the running video), the right arrow
// walks the pages to the summary, Escape closes it, and every page's heading is read back through
// the accessibility bus as a screen reader reads it. Runs inside the virtual desktop
// (scripts/vdesk) with openbox.
#include "PlimProgramFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace plim {
namespace {

using test::activeWindowName;
using test::waitFor;

const QString tourTitle = QStringLiteral("Get started with Plim");

// Whether the X server shows the tour's window.
bool tourMapped()
{
    return !test::runToEnd(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
            QLatin1Char('^') + tourTitle + QLatin1Char('$') })
                .value_or(QByteArray())
                .trimmed()
                .isEmpty();
}

class TourDesktopTest : public test::PlimProgramFixture {
protected:
    TourDesktopTest()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }

    void SetUp() override
    {
        PlimProgramFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The user kept a history and went through the permission setup; the tour is next.
        QFile settings(settingsPath());
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(R"({ "clipboard.historyConsent": { "type": "string", "value": "keep" },
            "onboarding.permissionsCompleted": { "type": "bool", "value": true } })");
    }

    QString settingsPath() const { return m_root.plimConfigDirectory() + QStringLiteral("/app.plim.Plim.json"); }

    bool onboardingCompleted() const
    {
        QFile file(settingsPath());
        if (!file.open(QIODevice::ReadOnly)) {
            return false;
        }
        const QJsonObject entry = QJsonDocument::fromJson(file.readAll()).object().value("onboarding.completed").toObject();
        return entry.value("value").toBool(false);
    }

    bool startAgain(const QStringList& arguments)
    {
        QProcess second;
        second.start(programPath(), arguments);
        return second.waitForStarted(5000) && waitFor([&] { return second.state() == QProcess::NotRunning; })
            && second.exitCode() == 0;
    }

    // The first element of the program's shown windows that `matches`.
    std::optional<AXUIElement> shownElement(const std::function<bool(const AXUIElement&)>& matches)
    {
        Accessibility& accessibility = this->accessibility();
        const AXUIElement application = accessibility.createApplication(ProcessId(m_program.processId()));
        for (const AXUIElement& window : atspitest::childrenOf(accessibility, application)) {
            if (auto found = atspitest::findElement(accessibility, window, matches, 400)) {
                return found;
            }
        }
        return std::nullopt;
    }

    std::optional<QString> attribute(const AXUIElement& element, const QString& name)
    {
        return atspitest::stringOf(accessibility(), element, name);
    }

    bool headingShown(const QString& title)
    {
        return shownElement(atspitest::withRole(accessibility(), QStringLiteral("AXHeading"), title)).has_value();
    }

    bool clickControl(const QString& title)
    {
        const auto control = shownElement(
            [&](const AXUIElement& element) { return attribute(element, QStringLiteral("AXTitle")) == title; });
        if (!control) {
            return false;
        }
        const std::optional<Rect> frame = atspitest::frameOf(accessibility(), *control);
        return frame
            && test::xdotool({ QStringLiteral("mousemove"), QString::number(int(frame->midX())),
                QString::number(int(frame->midY())), QStringLiteral("click"), QStringLiteral("1") });
    }
};

TEST_F(TourDesktopTest, GettingStartedPlaysTheFirstClipAndWalksToTheSummary)
{
    launch();
    ASSERT_TRUE(startAgain({ QStringLiteral("--settings=about") }));
    ASSERT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("Plim Settings"); }));
    if (!waitFor([&] { return clickControl(QStringLiteral("Getting Started")); }, 5000)) {
        GTEST_SKIP() << "the About page of this build offers no Getting Started";
    }
    ASSERT_TRUE(waitFor([] { return activeWindowName() == tourTitle; }))
        << "the tour did not come to the front: " << activeWindowName().toStdString();
    EXPECT_TRUE(waitFor([&] { return headingShown(QStringLiteral("Aim & copy")); }));

    // The clip of the first page reports its first frame: the poster has gone.
    QString state;
    EXPECT_TRUE(waitFor([&] {
        const auto clip = shownElement([&](const AXUIElement& element) {
            const auto description = attribute(element, QStringLiteral("AXDescription"));
            return description == QStringLiteral("Playing") || description == QStringLiteral("Still picture");
        });
        state = clip ? attribute(*clip, QStringLiteral("AXDescription")).value_or(QString()) : QString();
        return state == QStringLiteral("Playing");
    })) << "the clip shows: " << state.toStdString();

    const QStringList headings { QStringLiteral("Add a picture"), QStringLiteral("Select a region"),
        QStringLiteral("Leave comments"), QStringLiteral("All the keys"), QStringLiteral("History"),
        QStringLiteral("You're ready") };
    for (const QString& heading : headings) {
        ASSERT_TRUE(test::xdotool({ QStringLiteral("key"), QStringLiteral("Right") }));
        EXPECT_TRUE(waitFor([&] { return headingShown(heading); })) << "no page headed " << heading.toStdString();
    }
    // The summary names the user's keys; arriving there completed the onboarding.
    EXPECT_TRUE(waitFor([&] {
        return shownElement([&](const AXUIElement& element) {
            return attribute(element, QStringLiteral("AXTitle")).value_or(QString()).contains(
                QStringLiteral("History, from any app"));
        }).has_value();
    }));
    EXPECT_TRUE(waitFor([&] { return onboardingCompleted(); }));

    ASSERT_TRUE(waitFor([] { return activeWindowName() == tourTitle; }))
        << "the tour lost the focus to: " << activeWindowName().toStdString();
    ASSERT_TRUE(test::xdotool({ QStringLiteral("key"), QStringLiteral("Escape") }));
    EXPECT_TRUE(waitFor([] { return !tourMapped(); })) << "the tour stayed open";
    EXPECT_EQ(m_program.state(), QProcess::Running);
}

} // namespace
} // namespace plim
