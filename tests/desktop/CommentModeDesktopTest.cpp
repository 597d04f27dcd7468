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

#include <cstdio>

namespace plim {
namespace {

class CommentModeDesktopTest : public test::PlimProgramFixture {
protected:
    static inline const QString demoTitle = QStringLiteral("Button Boxes");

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

    static QStringList demoWindow()
    {
        return { QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
            QLatin1Char('^') + demoTitle + QLatin1Char('$') };
    }

    // gtk3-demo's button boxes at (600, 100), in front; then the program.
    void startDemoAndProgram()
    {
        m_demo = std::make_unique<atspitest::RunningApplication>(
            QStandardPaths::findExecutable(QStringLiteral("gtk3-demo")), QStringList { QStringLiteral("--run=button_box") });
        ASSERT_TRUE(test::xdotool(
            demoWindow() + QStringList { QStringLiteral("windowmove"), QStringLiteral("600"), QStringLiteral("100") }));
        ASSERT_TRUE(test::waitFor([&] {
            test::xdotool(demoWindow() + QStringList { QStringLiteral("windowactivate") });
            return test::activeWindowName() == demoTitle;
        }));
        launch();
    }

    // The frame of the demo's first button named `label`, once it is on the bus and placed.
    std::optional<Rect> demoButton(const QString& label)
    {
        std::optional<Rect> frame;
        test::waitFor([&] {
            const AXUIElement application = accessibility().createApplication(m_demo->pid());
            const auto button = atspitest::findElement(accessibility(), application,
                atspitest::withRole(accessibility(), QStringLiteral("AXButton"), label));
            frame = button ? atspitest::frameOf(accessibility(), *button) : std::nullopt;
            return frame && frame->minX() >= 600 && frame->width() > 10;
        });
        return frame;
    }

    // The user aims at the button, anchors on it with the region key (a region not dragged open
    // is the element), presses the comment key, types and saves with Ctrl+Return.
    void commentOn(const Rect& frame, const QString& text)
    {
        const QString x = QString::number(int(frame.midX()));
        const QString y = QString::number(int(frame.midY()));
        const auto gesture = [&] {
            return test::xdotool({ QStringLiteral("mousemove"), x, y, QStringLiteral("sleep"), QStringLiteral("0.3"),
                QStringLiteral("keydown"), QStringLiteral("Alt_L"), QStringLiteral("sleep"), QStringLiteral("0.8"),
                QStringLiteral("key"), QStringLiteral("r"), QStringLiteral("sleep"), QStringLiteral("0.3"),
                QStringLiteral("key"), QStringLiteral("n"), QStringLiteral("sleep"), QStringLiteral("0.2"),
                QStringLiteral("keyup"), QStringLiteral("Alt_L") });
        };
        const auto editorShown = [&] {
            return test::waitFor([&] { return shownWindowWith(QStringLiteral("New comment")).has_value(); }, 10000);
        };
        ASSERT_TRUE(gesture());
        // A demo that has only just started can leave the first read of it unanswered ("Nothing
        // to comment on there."); the user tries once more, as anyone would.
        if (!editorShown()) {
            ASSERT_TRUE(gesture());
            ASSERT_TRUE(editorShown()) << "the comment editor did not open";
        }
        ASSERT_TRUE(test::waitFor([] { return test::activeWindowName() == QStringLiteral("New comment"); }))
            << "the editor did not take the keyboard; active: " << test::activeWindowName().toStdString();
        ASSERT_TRUE(test::xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text }));
        ASSERT_TRUE(test::xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+Return") }));
        ASSERT_TRUE(test::waitFor([&] {
            const auto folder = sessionFolder();
            return folder && contents(*folder + QStringLiteral("comments.md")).contains(text.toUtf8());
        })) << "the comment was not written";
    }

    // An element of the program's shown windows with this name or text (and role, when given),
    // as a screen reader finds it; its frame.
    std::optional<Rect> ownElement(const QString& name, const std::optional<QString>& role = std::nullopt)
    {
        Accessibility& accessibility = this->accessibility();
        const AXUIElement application = accessibility.createApplication(ProcessId(m_program.processId()));
        const auto found = atspitest::findElement(
            accessibility, application,
            [&](const AXUIElement& element) {
                return (atspitest::stringOf(accessibility, element, QStringLiteral("AXTitle")) == name
                           || atspitest::stringOf(accessibility, element, QStringLiteral("AXValue")) == name)
                    && (!role || atspitest::stringOf(accessibility, element, QStringLiteral("AXRole")) == *role);
            },
            600);
        return found ? atspitest::frameOf(accessibility, *found) : std::nullopt;
    }

    // The pin of a comment as a screen reader finds it among the program's windows.
    std::optional<Rect> pinFrame(const QString& name) { return ownElement(name, QStringLiteral("AXButton")); }

    static bool click(const Rect& frame)
    {
        return test::xdotool({ QStringLiteral("mousemove"), QString::number(int(frame.midX())),
            QString::number(int(frame.midY())), QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("click"),
            QStringLiteral("1") });
    }

    std::unique_ptr<atspitest::RunningApplication> m_demo;
};

TEST_F(CommentModeDesktopTest, ACommentOnAGtkButtonIsSavedAndItsPinFollowsTheWindow)
{
    if (!test::GtkEntryDemo::installed()) {
        GTEST_SKIP() << "gtk3-demo is missing";
    }
    const QString title = demoTitle;
    ASSERT_NO_FATAL_FAILURE(startDemoAndProgram());
    const std::optional<Rect> buttonFrame = demoButton(QStringLiteral("OK"));
    ASSERT_TRUE(buttonFrame) << "no OK button of the demo on the bus";
    ASSERT_NO_FATAL_FAILURE(commentOn(*buttonFrame, QStringLiteral("Make this field wider")));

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

TEST_F(CommentModeDesktopTest, AWholeSessionFromTwoCommentsToAnAgentsTicksAndTheExport)
{
    if (!test::GtkEntryDemo::installed()) {
        GTEST_SKIP() << "gtk3-demo is missing";
    }
    ASSERT_NO_FATAL_FAILURE(startDemoAndProgram());
    const std::optional<Rect> ok = demoButton(QStringLiteral("OK"));
    const std::optional<Rect> cancel = demoButton(QStringLiteral("Cancel"));
    ASSERT_TRUE(ok && cancel);
    ASSERT_NO_FATAL_FAILURE(commentOn(*ok, QStringLiteral("First note")));
    ASSERT_NO_FATAL_FAILURE(commentOn(*cancel, QStringLiteral("Second note")));
    const QString folder = *sessionFolder();
    const QString checklist = folder + QStringLiteral("comments.md");

    // The bar counts both; its count opens the panel, whose rows a screen reader reads.
    std::optional<Rect> count;
    ASSERT_TRUE(test::waitFor([&] { return (count = ownElement(QStringLiteral("2 comments"), QStringLiteral("AXButton"))).has_value(); }))
        << "no session bar with the count";
    ASSERT_TRUE(click(*count));
    ASSERT_TRUE(test::waitFor([&] { return ownElement(QStringLiteral("Comment 1: First note")).has_value(); }))
        << "the panel did not show the first comment";
    EXPECT_TRUE(ownElement(QStringLiteral("Comment 2: Second note")).has_value());

    // Ticked in the panel: comments.md says so.
    std::optional<Rect> tick;
    ASSERT_TRUE(test::waitFor([&] { return (tick = ownElement(QStringLiteral("Done: comment 1"))).has_value(); }));
    ASSERT_TRUE(click(*tick));
    ASSERT_TRUE(test::waitFor([&] { return contents(checklist).contains("- [x] #1 "); })) << contents(checklist).toStdString();

    // An agent ticks the other one by writing a new file over the old; the bar shows it within
    // a second.
    QByteArray edited = contents(checklist);
    ASSERT_TRUE(edited.contains("- [ ] #2 "));
    edited.replace("- [ ] #2 ", "- [x] #2 ");
    {
        QFile temporary(folder + QStringLiteral(".comments.md.agent"));
        ASSERT_TRUE(temporary.open(QIODevice::WriteOnly));
        temporary.write(edited);
    }
    ASSERT_EQ(::rename(QFile::encodeName(folder + QStringLiteral(".comments.md.agent")).constData(),
                  QFile::encodeName(checklist).constData()),
        0);
    // The panel's count turns from "1 open of 2" to "0 open of 2", the bar's to "All done".
    EXPECT_TRUE(test::waitFor(
        [&] {
            return ownElement(QStringLiteral("All done"), QStringLiteral("AXButton")).has_value()
                && ownElement(QStringLiteral("0 open of 2")).has_value();
        },
        1000))
        << "the bar and the panel did not show the agent's tick within a second";
    EXPECT_TRUE(contents(folder + QStringLiteral("comments.json")).contains("\"done\""));

    // Export: one Markdown file where the user says.
    const QString exported = m_root.root() + QStringLiteral("/Review.md");
    std::optional<Rect> exportButton = ownElement(QStringLiteral("Save the comments as a Markdown file"));
    ASSERT_TRUE(exportButton);
    ASSERT_TRUE(click(*exportButton));
    ASSERT_TRUE(test::waitFor([&] { return test::activeWindowName().contains(QStringLiteral("Markdown")); }))
        << "no save dialog; active: " << test::activeWindowName().toStdString();
    ASSERT_TRUE(test::xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("type"),
        QStringLiteral("--delay"), QStringLiteral("10"), exported }));
    ASSERT_TRUE(test::xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
    ASSERT_TRUE(test::waitFor([&] { return QFileInfo(exported).isFile(); })) << "nothing exported";
    EXPECT_TRUE(contents(exported).contains("First note"));
    EXPECT_TRUE(contents(exported).contains("Second note"));

    // End asks first; then the session closes and the bar goes.
    std::optional<Rect> end;
    ASSERT_TRUE(test::waitFor([&] { return (end = ownElement(QStringLiteral("End the session"))).has_value(); }));
    ASSERT_TRUE(click(*end));
    std::optional<Rect> confirm;
    ASSERT_TRUE(test::waitFor([&] { return (confirm = ownElement(QStringLiteral("End"), QStringLiteral("AXButton"))).has_value(); }));
    ASSERT_TRUE(click(*confirm));
    EXPECT_TRUE(test::waitFor([&] { return !ownElement(QStringLiteral("All done"), QStringLiteral("AXButton")).has_value(); }))
        << "the bar stayed";
    EXPECT_TRUE(test::waitFor([&] { return !pinFrame(QStringLiteral("Comment 1, done")).has_value(); }))
        << "the pins stayed";
}

} // namespace
} // namespace plim
