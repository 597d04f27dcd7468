// Comment mode on the real desktop: the user aims at a widget of another application, presses
// the comment key, types and saves; the session lands on disk and a pin sits on the widget and
// follows its window when it moves.
#include "CommentDriving.h"
#include "GtkEntryDemo.h"
#include "ScreenReview.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace plim {
namespace {

class CommentModeDesktopTest : public test::CommentDriving<test::PlimProgramFixture> {
protected:
    CommentModeDesktopTest()
        : CommentDriving(WindowManager::openbox)
    {
    }

    std::unique_ptr<atspitest::RunningApplication> m_cover;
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
    // Without a compositing manager the pin's window is cut to its disc: its corners show the
    // light button and window below, not the black of a window's transparent pixels.
    const QImage screen = desktop::grabScreen();
    desktop::saveForReview(screen, QStringLiteral("comment-pin-on-a-button"));
    for (const QPoint corner : { QPoint(int(pin->minX()) + 1, int(pin->minY()) + 1),
             QPoint(int(pin->maxX()) - 2, int(pin->minY()) + 1), QPoint(int(pin->minX()) + 1, int(pin->maxY()) - 2),
             QPoint(int(pin->maxX()) - 2, int(pin->maxY()) - 2) }) {
        EXPECT_GT(qGray(screen.pixel(corner)), 120)
            << "the pin's corner at " << corner.x() << "," << corner.y() << " is dark";
    }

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

// The share of the pixels of `area` that are the same in both pictures.
double unchanged(const QImage& before, const QImage& after, const QRect& area)
{
    int same = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            same += before.pixel(x, y) == after.pixel(x, y) ? 1 : 0;
        }
    }
    return double(same) / std::max(1, area.width() * area.height());
}

// A pin lies on its element's window: a window put over that one, the program's own settings
// window or another application's, covers the pin as it covers the button.
TEST_F(CommentModeDesktopTest, AWindowOverTheCommentedOneCoversItsPin)
{
    if (!test::GtkEntryDemo::installed()) {
        GTEST_SKIP() << "gtk3-demo is missing";
    }
    ASSERT_NO_FATAL_FAILURE(startDemoAndProgram());
    const std::optional<Rect> buttonFrame = demoButton(QStringLiteral("OK"));
    ASSERT_TRUE(buttonFrame) << "no OK button of the demo on the bus";
    ASSERT_NO_FATAL_FAILURE(commentOn(*buttonFrame, QStringLiteral("Cover me")));
    std::optional<Rect> pin;
    ASSERT_TRUE(test::waitFor([&] {
        pin = pinFrame(QStringLiteral("Comment 1"));
        return pin && buttonFrame->contains(Point { pin->midX(), pin->midY() });
    })) << "no pin on the button";
    // The demo goes to the lower right, leaving room above and to the left of its button for a
    // window to end over the pin; the pin follows.
    const Rect first = *pin;
    ASSERT_TRUE(test::xdotool({ QStringLiteral("search"), QStringLiteral("--name"), QLatin1Char('^') + demoTitle + QLatin1Char('$'),
        QStringLiteral("windowmove"), QStringLiteral("950"), QStringLiteral("650") }));
    ASSERT_TRUE(test::waitFor([&] {
        pin = pinFrame(QStringLiteral("Comment 1"));
        return pin && std::abs(pin->minX() - (first.minX() + 350)) <= 2 && std::abs(pin->minY() - (first.minY() + 550)) <= 2;
    })) << "the pin did not follow the demo";
    ASSERT_TRUE(test::waitFor([&] { return desktop::grabScreen().pixel(int(pin->midX()), int(pin->midY())) != 0; }));
    const QRect pinArea = QRect(int(pin->minX()), int(pin->minY()), int(pin->width()), int(pin->height())).adjusted(2, 2, -2, -2);
    const QImage uncovered = desktop::grabScreen();

    struct Cover {
        const char* name;
        std::function<bool()> open;
        QString title;
    };
    const std::vector<Cover> covers {
        { "the program's settings window", [&] { return startAgain({ QStringLiteral("--settings=plimming") }); },
            QStringLiteral("Plim Settings") },
        { "the program's export dialog",
            [&] {
                const std::optional<Rect> button = ownElement(QStringLiteral("Save the comments as a Markdown file"));
                return button && click(*button);
            },
            QStringLiteral("Export as Markdown") },
        { "another application's window",
            [&] {
                m_cover = std::make_unique<atspitest::RunningApplication>(
                    QStandardPaths::findExecutable(QStringLiteral("gtk3-demo")), QStringList { QStringLiteral("--run=entry_buffer") });
                return true;
            },
            QStringLiteral("Entry Buffer") },
    };
    for (const Cover& cover : covers) {
        SCOPED_TRACE(cover.name);
        ASSERT_TRUE(test::waitFor([&] { return cover.open(); })) << "the window did not open";
        const QStringList window { QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
            QLatin1Char('^') + cover.title + QLatin1Char('$') };
        // In front, its lower right corner over the pin and the button's top left, the rest of
        // the button in sight: the button is only partly covered, its pin wholly.
        const QString geometry = QString::fromUtf8(
            test::runToEnd(QStringLiteral("xdotool"), window + QStringList { QStringLiteral("getwindowgeometry"), QStringLiteral("--shell") })
                .value_or(QByteArray()));
        const QRegularExpressionMatch width
            = QRegularExpression(QStringLiteral("^WIDTH=(\\d+)$"), QRegularExpression::MultilineOption).match(geometry);
        const QRegularExpressionMatch height
            = QRegularExpression(QStringLiteral("^HEIGHT=(\\d+)$"), QRegularExpression::MultilineOption).match(geometry);
        ASSERT_TRUE(width.hasMatch() && height.hasMatch()) << geometry.toStdString();
        ASSERT_TRUE(test::xdotool(window
            + QStringList { QStringLiteral("windowmove"), QString::number(pinArea.right() + 8 - width.captured(1).toInt()),
                QString::number(pinArea.bottom() + 8 - height.captured(1).toInt()) }));
        ASSERT_TRUE(test::waitFor([&] {
            test::xdotool(window + QStringList { QStringLiteral("windowactivate") });
            return test::activeWindowName() == cover.title;
        })) << "the window never came to the front";
        QImage covered;
        const bool hidden = test::waitFor([&] {
            covered = desktop::grabScreen();
            return unchanged(uncovered, covered, pinArea) < 0.3;
        });
        desktop::saveForReview(covered, QStringLiteral("comment-pin-under-") + QString::fromLatin1(cover.name).replace(u' ', u'-').remove(u'\''));
        EXPECT_TRUE(hidden) << "the pin still shows over the window in front of the commented one";
        // Out of the way of the next one.
        ASSERT_TRUE(test::xdotool(window + QStringList { QStringLiteral("windowmove"), QStringLiteral("0"), QStringLiteral("0") }));
    }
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

// The save dialog opens in the user's desktop folder and Return writes there, not in the folder
// the program happened to be started from; a desktop folder that does not exist is not made.
TEST_F(CommentModeDesktopTest, ExportWritesIntoTheDesktopFolderWhereverTheProgramStarted)
{
    if (!test::GtkEntryDemo::installed()) {
        GTEST_SKIP() << "gtk3-demo is missing";
    }
    struct Case {
        const char* name;
        QString desktop; // XDG_DESKTOP_DIR
        bool made;
    };
    const QString working = m_root.root() + QStringLiteral("/started-here");
    const QString home = m_root.root() + QStringLiteral("/home");
    const std::vector<Case> cases = {
        { "a desktop folder", m_root.root() + QStringLiteral("/Schreibtisch"), true },
        { "a desktop folder never made", m_root.root() + QStringLiteral("/Desktop"), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& folder : { working, home }) {
            QDir(folder).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        if (c.made) {
            ASSERT_TRUE(QDir().mkpath(c.desktop));
        }
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(5000);
            QFile::remove(socketPath()); // so that the next start is waited for
        }
        if (!m_demo) {
            ASSERT_NO_FATAL_FAILURE(startDemo());
        }
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("XDG_DESKTOP_DIR"), c.desktop);
        environment.insert(QStringLiteral("HOME"), home);
        m_program.setWorkingDirectory(working);
        ASSERT_NO_FATAL_FAILURE(launch(environment));
        const std::optional<Rect> ok = demoButton(QStringLiteral("OK"));
        ASSERT_TRUE(ok);
        ASSERT_NO_FATAL_FAILURE(commentOn(*ok, QStringLiteral("Export me")));

        std::optional<Rect> exportButton;
        ASSERT_TRUE(test::waitFor([&] {
            return (exportButton = ownElement(QStringLiteral("Save the comments as a Markdown file"))).has_value();
        }));
        ASSERT_TRUE(click(*exportButton));
        ASSERT_TRUE(test::waitFor([&] { return test::activeWindowName() == QStringLiteral("Export as Markdown"); }))
            << "no save dialog; active: " << test::activeWindowName().toStdString();
        ASSERT_TRUE(test::xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));

        const QString into = c.made ? c.desktop : home;
        QStringList written;
        EXPECT_TRUE(test::waitFor([&] {
            written = QDir(into).entryList({ QStringLiteral("*.md") }, QDir::Files);
            return written.size() == 1;
        })) << "nothing exported into " << into.toStdString();
        if (!written.isEmpty()) {
            EXPECT_TRUE(contents(into + QLatin1Char('/') + written.front()).contains("Export me"));
        }
        EXPECT_TRUE(QDir(working).isEmpty()) << "written in the working folder";
        EXPECT_EQ(QFileInfo::exists(c.desktop), c.made) << "a desktop folder was made";
        QDir(m_root.plimDataRoot() + QStringLiteral("/comments")).removeRecursively(); // a fresh session next
    }
}

} // namespace
} // namespace plim
