// Comment mode on the real desktop: the user aims at a widget of another application, presses
// the comment key, types and saves; the session lands on disk and a pin sits on the widget and
// follows its window when it moves.
#include "GtkEntryDemo.h"
#include "PlimProgramFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace plim {
namespace {

class CommentModeDesktopTest : public test::PlimProgramFixture {
protected:
    CommentModeDesktopTest()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }

    QString commentsRoot() const { return m_root.plimDataRoot() + QStringLiteral("/comments"); }

    // The one session folder, once there is one.
    std::optional<QString> sessionFolder() const
    {
        const QStringList folders = QDir(commentsRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (folders.size() != 1) {
            return std::nullopt;
        }
        return commentsRoot() + QLatin1Char('/') + folders.front() + QLatin1Char('/');
    }

    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The pin of a comment as a screen reader finds it among the program's windows.
    std::optional<Rect> pinFrame(const QString& name)
    {
        Accessibility& accessibility = this->accessibility();
        const AXUIElement application = accessibility.createApplication(ProcessId(m_program.processId()));
        const auto pin = atspitest::findElement(
            accessibility, application, atspitest::withRole(accessibility, QStringLiteral("AXButton"), name), 300);
        return pin ? atspitest::frameOf(accessibility, *pin) : std::nullopt;
    }
};

TEST_F(CommentModeDesktopTest, ACommentOnAGtkButtonIsSavedAndItsPinFollowsTheWindow)
{
    if (!test::GtkEntryDemo::installed()) {
        GTEST_SKIP() << "gtk3-demo is missing";
    }
    const QString title = QStringLiteral("Button Boxes");
    atspitest::RunningApplication demo(
        QStandardPaths::findExecutable(QStringLiteral("gtk3-demo")), { QStringLiteral("--run=button_box") });
    const QStringList window { QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
        QLatin1Char('^') + title + QLatin1Char('$') };
    ASSERT_TRUE(test::xdotool(window + QStringList { QStringLiteral("windowmove"), QStringLiteral("600"), QStringLiteral("100") }));
    ASSERT_TRUE(test::waitFor([&] {
        test::xdotool(window + QStringList { QStringLiteral("windowactivate") });
        return test::activeWindowName() == title;
    }));
    launch();

    std::optional<AXUIElement> button;
    std::optional<Rect> buttonFrame;
    ASSERT_TRUE(test::waitFor([&] {
        const AXUIElement application = accessibility().createApplication(demo.pid());
        button = atspitest::findElement(accessibility(), application,
            atspitest::withRole(accessibility(), QStringLiteral("AXButton"), QStringLiteral("OK")));
        buttonFrame = button ? atspitest::frameOf(accessibility(), *button) : std::nullopt;
        return buttonFrame && buttonFrame->minX() >= 600 && buttonFrame->width() > 10;
    })) << "no OK button of the demo on the bus";
    // The user aims at the button, anchors on it with the region key (a region not dragged open
    // is the element), and presses the comment key.
    const QString x = QString::number(int(buttonFrame->midX()));
    const QString y = QString::number(int(buttonFrame->midY()));
    ASSERT_TRUE(test::xdotool({ QStringLiteral("mousemove"), x, y, QStringLiteral("sleep"), QStringLiteral("0.3"),
        QStringLiteral("keydown"), QStringLiteral("Alt_L"), QStringLiteral("sleep"), QStringLiteral("0.8"),
        QStringLiteral("key"), QStringLiteral("r"), QStringLiteral("sleep"), QStringLiteral("0.3"),
        QStringLiteral("key"), QStringLiteral("n"), QStringLiteral("sleep"), QStringLiteral("0.2"),
        QStringLiteral("keyup"), QStringLiteral("Alt_L") }));

    // The editor opens with the keyboard: what the user types goes into it.
    ASSERT_TRUE(test::waitFor([&] { return shownWindowWith(QStringLiteral("New comment")).has_value(); }))
        << "the comment editor did not open";
    ASSERT_TRUE(test::xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
        QStringLiteral("Make this field wider") }));
    ASSERT_TRUE(test::xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+Return") }));

    std::optional<QString> folder;
    ASSERT_TRUE(test::waitFor([&] {
        folder = sessionFolder();
        return folder && contents(*folder + QStringLiteral("comments.md")).contains("Make this field wider");
    })) << "no session with the comment was written";
    const QByteArray markdown = contents(*folder + QStringLiteral("comments.md"));
    EXPECT_TRUE(markdown.contains("- [ ] #1 ")) << markdown.toStdString();
    EXPECT_TRUE(contents(*folder + QStringLiteral("img/01.png")).startsWith("\x89PNG"));
    const QJsonObject session = QJsonDocument::fromJson(contents(*folder + QStringLiteral("comments.json"))).object();
    const QJsonArray comments = session.value(QStringLiteral("comments")).toArray();
    ASSERT_EQ(comments.size(), 1);
    const QJsonObject target = comments[0].toObject().value(QStringLiteral("target")).toObject();
    EXPECT_EQ(target.value(QStringLiteral("role")).toString(), QStringLiteral("AXButton"))
        << QJsonDocument(target).toJson().toStdString();
    EXPECT_EQ(target.value(QStringLiteral("isRegion")).toBool(true), false);

    // The editor gave the keyboard back to the demo.
    EXPECT_TRUE(test::waitFor([&] { return test::activeWindowName() == title; }))
        << "active: " << test::activeWindowName().toStdString();

    EXPECT_EQ(target.value(QStringLiteral("label")).toString(), QStringLiteral("OK"));

    // The pin sits on the button, near its top-left corner.
    std::optional<Rect> pin;
    ASSERT_TRUE(test::waitFor([&] {
        pin = pinFrame(QStringLiteral("Comment 1"));
        return pin && buttonFrame->contains(Point { pin->midX(), pin->midY() });
    })) << "no pin on the button";

    // The window moves; the pin follows by as much.
    const double dx = 150 - 600;
    const double dy = 300 - 100;
    ASSERT_TRUE(test::xdotool({ QStringLiteral("search"), QStringLiteral("--name"),
        QLatin1Char('^') + title + QLatin1Char('$'), QStringLiteral("windowmove"),
        QStringLiteral("150"), QStringLiteral("300") }));
    const Rect before = *pin;
    EXPECT_TRUE(test::waitFor([&] {
        pin = pinFrame(QStringLiteral("Comment 1"));
        return pin && std::abs(pin->minX() - (before.minX() + dx)) <= 2 && std::abs(pin->minY() - (before.minY() + dy)) <= 2;
    })) << "the pin stayed at " << (pin ? pin->minX() : -1) << "," << (pin ? pin->minY() : -1);
}

} // namespace
} // namespace plim
