// The history window on a real X server, driven only from outside the program: a GTK entry is
// in front, three texts are copied through the clipboard so the program records them, the Show
// History shortcut opens the window, a search narrows the list, the arrow keys walk it and
// Return pastes the chosen clip into the entry. The window's rows and the entry are read back
// through the accessibility bus. Runs inside the virtual desktop (scripts/vdesk) with openbox.
#include "GtkEntryDemo.h"
#include "PlimProgramFixture.h"

#include "model/RetentionPolicy.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

namespace plim {
namespace {

using test::activeWindowName;
using test::clipboardTargets;
using test::waitFor;
using test::xdotool;

class HistoryWindowDesktopTest : public test::PlimProgramFixture {
protected:
    HistoryWindowDesktopTest()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }

    void SetUp() override
    {
        PlimProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (!test::GtkEntryDemo::installed()) {
            GTEST_SKIP() << "gtk3-demo is not installed (package gtk-3-examples)";
        }
    }

    QString entryText(const AXUIElement& entry)
    {
        return atspitest::stringOf(accessibility(), entry, QStringLiteral("AXValue")).value_or(QString());
    }

    bool recorded(const QString& text)
    {
        return waitFor([&] {
            const auto texts = recordedTexts();
            return std::find(texts.begin(), texts.end(), text) != texts.end();
        });
    }

    // The clips in the store, newest first.
    std::vector<ClipSummary> recordedClips()
    {
        try {
            const ClipRepository repository(AppDatabase::open(AppPaths(m_root.plimDataRoot()), m_log));
            return repository.summaries(std::nullopt, 50, 0);
        } catch (const std::exception&) {
            return {}; // busy or not made yet: asked again on the next turn
        }
    }

    // The previews of the pinned clips in the store.
    std::set<QString> pinnedTexts()
    {
        std::set<QString> texts;
        try {
            const ClipRepository repository(AppDatabase::open(AppPaths(m_root.plimDataRoot()), m_log));
            for (const ClipSummary& clip : repository.summaries(std::nullopt, 50, 0)) {
                if (clip.isPinned) {
                    texts.insert(clip.preview);
                }
            }
        } catch (const std::exception&) {
            // Busy: asked again on the next turn.
        }
        return texts;
    }

    // The settings the program starts with: a history kept, and at most `unpinned` clips that
    // are not pinned.
    void keepAtMost(int unpinned)
    {
        RetentionPolicy policy;
        policy.maxUnpinnedCount = unpinned;
        QFile settings(m_root.plimConfigDirectory() + QStringLiteral("/app.plim.Plim.json"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(R"({ "clipboard.historyConsent": { "type": "string", "value": "keep" }, )"
                       R"("storage.retentionPolicy": { "type": "data", "value": ")"
            + QByteArray::fromStdString(policy.toJson().dump()).toBase64() + R"(" } })");
    }

    static bool historyWindowMapped()
    {
        return xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
            QStringLiteral("^History$") });
    }

    // The names of the history list's items (headings and rows) as a screen reader reads them,
    // top to bottom; empty while the window is not on the bus.
    std::vector<QString> listedNames()
    {
        Accessibility& bus = accessibility();
        const AXUIElement application = bus.createApplication(ProcessId(m_program.processId()));
        for (const AXUIElement& window : atspitest::childrenOf(bus, application)) {
            const auto list = atspitest::findElement(bus, window, [&](const AXUIElement& element) {
                return atspitest::stringOf(bus, element, QStringLiteral("AXRole")) == QStringLiteral("AXList")
                    && atspitest::stringOf(bus, element, QStringLiteral("AXTitle")) == QStringLiteral("History");
            });
            if (!list) {
                continue;
            }
            std::vector<QString> names;
            for (const AXUIElement& item : atspitest::childrenOf(bus, *list)) {
                names.push_back(atspitest::stringOf(bus, item, QStringLiteral("AXValue")).value_or(QString()));
            }
            return names;
        }
        return {};
    }

    void TearDown() override
    {
        if (m_editor.state() != QProcess::NotRunning) {
            m_editor.kill();
            m_editor.waitForFinished(5000);
        }
        PlimProgramFixture::TearDown();
    }

    // l3afpad with an empty file "paste-target.txt" open and in front; its text view.
    std::optional<AXUIElement> openEditor()
    {
        const QString path = m_folder.filePath(QStringLiteral("paste-target.txt"));
        QFile file(path);
        if (!m_folder.isValid() || !file.open(QIODevice::WriteOnly)) {
            ADD_FAILURE() << "the file could not be made";
            return std::nullopt;
        }
        file.close();
        m_editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_editor.start(QStringLiteral("l3afpad"), { path });
        if (!m_editor.waitForStarted(5000)) {
            ADD_FAILURE() << "l3afpad did not start";
            return std::nullopt;
        }
        std::optional<AXUIElement> view;
        if (!waitFor([&] {
                const AXUIElement application = accessibility().createApplication(ProcessId(m_editor.processId()));
                view = atspitest::findElement(
                    accessibility(), application, atspitest::withRole(accessibility(), QStringLiteral("AXTextArea")));
                return view.has_value();
            })) {
            ADD_FAILURE() << "the editor's text view never showed on the accessibility bus";
            return std::nullopt;
        }
        return view;
    }

    bool bringEditorToFront()
    {
        const QStringList window { QStringLiteral("search"), QStringLiteral("--name"),
            QStringLiteral("^paste-target.txt$"), QStringLiteral("windowactivate") };
        return waitFor([&] {
            xdotool(window);
            return activeWindowName() == QStringLiteral("paste-target.txt");
        });
    }

    test::GtkEntryDemo m_demo;
    QTemporaryDir m_folder;
    QProcess m_editor;
};

TEST_F(HistoryWindowDesktopTest, TheShortcutOpensTheHistoryAndReturnPastesTheChosenClip)
{
    const QString trouble = m_demo.start();
    ASSERT_TRUE(trouble.isEmpty()) << trouble.toStdString();
    const std::optional<AXUIElement> entry = m_demo.entry(accessibility(), false);
    ASSERT_TRUE(entry) << "the entry never showed on the accessibility bus";
    launch();

    for (const QString& text : { QStringLiteral("alpha one"), QStringLiteral("beta two"), QStringLiteral("alpha three") }) {
        ASSERT_TRUE(test::setClipboardText(text.toUtf8()));
        ASSERT_TRUE(recorded(text)) << "the program never recorded " << text.toStdString();
    }
    ASSERT_TRUE(waitFor([&] { return activeWindowName() == test::GtkEntryDemo::title; }));

    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("super+shift+v") }));
    ASSERT_TRUE(waitFor([] { return historyWindowMapped(); })) << "the shortcut did not open the window";
    // Every row is named by its title on the accessibility bus.
    for (const QString& title : { QStringLiteral("alpha one"), QStringLiteral("beta two"), QStringLiteral("alpha three") }) {
        EXPECT_TRUE(waitFor([&] { return shownWindowWith(title).has_value(); }))
            << "no row named " << title.toStdString();
    }

    ASSERT_TRUE(xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("alpha") }));
    EXPECT_TRUE(waitFor([&] { return !shownWindowWith(QStringLiteral("beta two")).has_value(); }))
        << "the search did not narrow the list";
    // The newest match is selected; Down walks to the older one.
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Down") }));
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));

    QString pasted;
    EXPECT_TRUE(waitFor([&] {
        pasted = entryText(*entry);
        return !pasted.isEmpty();
    })) << "nothing was pasted into the entry";
    EXPECT_EQ(pasted, QStringLiteral("alpha one"));
    // Hidden windows may linger on the accessibility bus; the X server says whether it is mapped.
    EXPECT_TRUE(waitFor([&] { return !historyWindowMapped(); })) << "the window stayed open";
    EXPECT_EQ(activeWindowName(), test::GtkEntryDemo::title);
    // Marked used: it is now the most recently copied clip.
    EXPECT_TRUE(waitFor([&] {
        const auto texts = recordedTexts();
        return !texts.empty() && texts.front() == QStringLiteral("alpha one");
    }));
}

// The same road into a second application, a GTK text editor: the rows read back over the bus
// are named by their titles, Escape closes the window and gives the editor its focus back, and
// the clip chosen with the arrows lands at the editor's cursor. On the second opening the rows
// of the first are still on the bus, so the keys may come before the new list has been read; they
// are typed once the window has the focus, as a user sees it take it, since until then the
// X server gives them to the editor.
TEST_F(HistoryWindowDesktopTest, TheChosenClipGoesIntoATextEditorAndEscapeGivesItTheFocusBack)
{
    if (QStandardPaths::findExecutable(QStringLiteral("l3afpad")).isEmpty()) {
        GTEST_SKIP() << "l3afpad is not installed (scripts/setup installs it)";
    }
    const std::optional<AXUIElement> view = openEditor();
    ASSERT_TRUE(view);
    launch();
    const QStringList texts { QStringLiteral("first note"), QStringLiteral("second note"),
        QStringLiteral("third note") };
    for (const QString& text : texts) {
        ASSERT_TRUE(test::setClipboardText(text.toUtf8()));
        ASSERT_TRUE(recorded(text)) << "the program never recorded " << text.toStdString();
    }
    ASSERT_TRUE(bringEditorToFront()) << "the editor did not come to the front";

    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("super+shift+v") }));
    ASSERT_TRUE(waitFor([] { return historyWindowMapped(); })) << "the shortcut did not open the window";
    EXPECT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("History"); }))
        << "the window did not take the focus; in front: " << activeWindowName().toStdString();
    std::vector<QString> names;
    EXPECT_TRUE(waitFor([&] {
        names = listedNames();
        return names.size() == 4;
    })) << "the list never showed a heading and three rows";
    const std::vector<QString> expected { QStringLiteral("Today"), QStringLiteral("third note"),
        QStringLiteral("second note"), QStringLiteral("first note") };
    EXPECT_EQ(names, expected);

    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Escape") }));
    EXPECT_TRUE(waitFor([&] { return !historyWindowMapped(); })) << "Escape left the window open";
    EXPECT_TRUE(waitFor([&] { return activeWindowName() == QStringLiteral("paste-target.txt"); }))
        << "the editor did not get its focus back";

    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("super+shift+v") }));
    ASSERT_TRUE(waitFor([] { return historyWindowMapped(); }));
    ASSERT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("History"); }))
        << "the window did not take the focus; in front: " << activeWindowName().toStdString();
    ASSERT_TRUE(waitFor([&] { return listedNames().size() == 4; }));
    // The newest is selected; two steps down is the oldest.
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down") }));
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));

    QString pasted;
    EXPECT_TRUE(waitFor([&] {
        pasted = atspitest::stringOf(accessibility(), *view, QStringLiteral("AXValue")).value_or(QString());
        return !pasted.isEmpty();
    })) << "nothing was pasted into the editor; in front: " << activeWindowName().toStdString()
        << ", window mapped: " << historyWindowMapped();
    EXPECT_EQ(pasted, QStringLiteral("first note"));
    EXPECT_TRUE(waitFor([&] { return !historyWindowMapped(); })) << "the window stayed open";
    // The editor marks its title once the document changed ("*paste-target.txt").
    EXPECT_TRUE(activeWindowName().endsWith(QStringLiteral("paste-target.txt")))
        << activeWindowName().toStdString();
    EXPECT_TRUE(waitFor([&] {
        const auto stored = recordedTexts();
        return !stored.empty() && stored.front() == QStringLiteral("first note");
    })) << "the pasted clip was not marked used";
}

// Deleting from the keyboard on the real desktop: Super+X hides the chosen clip, Ctrl+Z brings it
// back, and a second delete left alone takes the clip from the store once its six seconds pass,
// while the window stays open.
TEST_F(HistoryWindowDesktopTest, ADeleteCanBeUndoneAndOneLeftAloneIsFinal)
{
    // Copies are recorded from the application in front.
    const QString trouble = m_demo.start();
    ASSERT_TRUE(trouble.isEmpty()) << trouble.toStdString();
    ASSERT_TRUE(m_demo.entry(accessibility(), false)) << "the entry never showed on the accessibility bus";
    launch();
    for (const QString& text : { QStringLiteral("going soon"), QStringLiteral("kept words") }) {
        ASSERT_TRUE(test::setClipboardText(text.toUtf8()));
        ASSERT_TRUE(recorded(text)) << "the program never recorded " << text.toStdString();
    }

    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("super+shift+v") }));
    ASSERT_TRUE(waitFor([] { return historyWindowMapped(); }));
    ASSERT_TRUE(waitFor([&] { return listedNames().size() == 3; })) << "a heading and two rows";
    // The newest ("kept words") is selected; Down goes to the older one.
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Down") }));
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("super+x") }));
    EXPECT_TRUE(waitFor([&] { return listedNames().size() == 2; })) << "the deleted row stayed";
    EXPECT_EQ(recordedTexts().size(), 2u) << "the store lost the clip while it could still be undone";
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+z") }));
    EXPECT_TRUE(waitFor([&] { return listedNames().size() == 3; })) << "undo did not bring the row back";

    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("super+x") }));
    EXPECT_TRUE(waitFor([&] { return listedNames().size() == 2; }));
    EXPECT_TRUE(waitFor([&] {
        const auto texts = recordedTexts();
        return texts.size() == 1 && texts.front() == QStringLiteral("kept words");
    }, 20000)) << "the delete never became final";
    EXPECT_TRUE(historyWindowMapped()) << "deleting closed the window";
}

// A picture chosen in the window goes back on the clipboard as it was copied, for the application
// in front to paste: the same pixels as a PNG, read back by another program; the window closes
// and the picture becomes the most recently used clip.
TEST_F(HistoryWindowDesktopTest, AChosenPictureGoesBackOnTheClipboardWhole)
{
    const QString trouble = m_demo.start();
    ASSERT_TRUE(trouble.isEmpty()) << trouble.toStdString();
    ASSERT_TRUE(m_demo.entry(accessibility(), false)) << "the entry never showed on the accessibility bus";
    launch();

    // Four coloured quarters, so a picture turned, cut or scaled on the way would not compare equal.
    QImage picture(64, 48, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 32, 24, Qt::red);
    painter.fillRect(32, 0, 32, 24, Qt::green);
    painter.fillRect(0, 24, 32, 24, Qt::blue);
    painter.fillRect(32, 24, 32, 24, Qt::yellow);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), { QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                              QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i") });
    ASSERT_TRUE(xclip.waitForStarted(5000));
    xclip.write(png);
    xclip.closeWriteChannel();
    ASSERT_TRUE(waitFor([&] { return xclip.state() == QProcess::NotRunning; }));
    ASSERT_TRUE(waitFor([&] {
        const auto clips = recordedClips();
        return !clips.empty() && clips.front().kind == ClipKind::image;
    })) << "the program never recorded the picture";
    // A later text, so the picture is chosen with an arrow and the clipboard changes on the way.
    ASSERT_TRUE(test::setClipboardText("later words"));
    ASSERT_TRUE(recorded(QStringLiteral("later words")));

    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("super+shift+v") }));
    ASSERT_TRUE(waitFor([] { return historyWindowMapped(); }));
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return") }));
    EXPECT_TRUE(waitFor([&] { return !historyWindowMapped(); })) << "the window stayed open";

    QImage back;
    EXPECT_TRUE(waitFor([&] {
        return clipboardTargets().contains(QStringLiteral("image/png"))
            && back.loadFromData(test::clipboardOut(QStringLiteral("image/png")), "PNG");
    })) << "the clipboard offers: "
        << clipboardTargets().join(u' ').toStdString();
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), picture);
    EXPECT_TRUE(waitFor([&] {
        const auto clips = recordedClips();
        return !clips.empty() && clips.front().kind == ClipKind::image;
    })) << "the picture was not marked used";
}

// A clip pinned from the window's keys stays when the retention limit removes the clips around
// it: with room for one unpinned clip, the next start keeps the newest and the pinned one.
TEST_F(HistoryWindowDesktopTest, APinnedClipStaysThroughARetentionRun)
{
    keepAtMost(1);
    const QString trouble = m_demo.start();
    ASSERT_TRUE(trouble.isEmpty()) << trouble.toStdString();
    ASSERT_TRUE(m_demo.entry(accessibility(), false)) << "the entry never showed on the accessibility bus";
    launch();
    for (const QString& text : { QStringLiteral("pinned words"), QStringLiteral("dropped words"),
             QStringLiteral("newest words") }) {
        ASSERT_TRUE(test::setClipboardText(text.toUtf8()));
        ASSERT_TRUE(recorded(text)) << "the program never recorded " << text.toStdString();
    }

    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("super+shift+v") }));
    ASSERT_TRUE(waitFor([] { return historyWindowMapped(); }));
    ASSERT_TRUE(waitFor([&] { return listedNames().size() == 4; })) << "a heading and three rows";
    // The newest is selected; two steps down is the oldest, which Ctrl+. pins.
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"),
        QStringLiteral("ctrl+period") }));
    ASSERT_TRUE(waitFor([&] { return pinnedTexts() == std::set<QString> { QStringLiteral("pinned words") }; }))
        << "the clip was not pinned";
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Escape") }));
    ASSERT_TRUE(waitFor([&] { return !historyWindowMapped(); }));

    // The limit is applied as the program starts.
    m_program.terminate();
    ASSERT_TRUE(m_program.waitForFinished(10000));
    EXPECT_EQ(recordedTexts().size(), 3u) << "the clips went before the retention run";
    launch();
    std::vector<QString> kept;
    EXPECT_TRUE(waitFor([&] {
        kept = recordedTexts();
        return kept.size() == 2;
    }, 20000)) << "the retention run removed nothing";
    EXPECT_EQ(std::set<QString>(kept.begin(), kept.end()),
        (std::set<QString> { QStringLiteral("pinned words"), QStringLiteral("newest words") }));
    EXPECT_EQ(pinnedTexts(), std::set<QString> { QStringLiteral("pinned words") });
}

// A plim with a picture, chosen in the history, goes into fields that take text only: the GTK
// entry and the Qt sample's text view each get its text once. The picture step that follows
// the text changes neither field, and text and picture are back on the clipboard after each.
TEST_F(HistoryWindowDesktopTest, APlimWithAPictureGoesIntoTextOnlyFieldsAsItsTextOnce)
{
    startQtSample();
    const QString trouble = m_demo.start();
    ASSERT_TRUE(trouble.isEmpty()) << trouble.toStdString();
    const std::optional<AXUIElement> entry = m_demo.entry(accessibility(), false);
    ASSERT_TRUE(entry) << "the entry never showed on the accessibility bus";
    launch();

    // The picture key over the sample's label, the entry demo in front.
    ASSERT_TRUE(test::aimAndPress(125, 116, QStringLiteral("s")));
    QString plim;
    ASSERT_TRUE(waitFor(
        [&] {
            plim = test::clipboardText();
            return plim.contains(QStringLiteral("[/Context]")) && plim.contains(QStringLiteral("Sample label"));
        },
        30000))
        << "the clipboard holds: " << plim.toStdString();
    ASSERT_TRUE(waitFor([&] {
        const auto clips = recordedClips();
        return !clips.empty() && clips.front().thumbnailPath.has_value();
    })) << "the plim and its picture never reached the history";

    const auto pasteFromHistory = [&] {
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("super+shift+v") }));
        ASSERT_TRUE(waitFor([] { return historyWindowMapped(); })) << "the shortcut did not open the window";
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
        EXPECT_TRUE(waitFor([] { return !historyWindowMapped(); })) << "the window stayed open";
        QStringList targets;
        EXPECT_TRUE(waitFor(
            [&] {
                targets = clipboardTargets();
                return targets.contains(QStringLiteral("image/png")) && targets.contains(QStringLiteral("UTF8_STRING"));
            },
            30000))
            << "text and picture are not back together; the clipboard offers: " << targets.join(u' ').toStdString();
        EXPECT_EQ(test::clipboardText(), plim);
    };

    ASSERT_TRUE(waitFor([&] { return activeWindowName() == test::GtkEntryDemo::title; }));
    pasteFromHistory();
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_EQ(entryText(*entry), plim);

    // Into the sample's text view, at the end of its notes.
    const AXUIElement sample = accessibility().createApplication(ProcessId(m_sample.processId()));
    const std::optional<AXUIElement> notes
        = atspitest::findElement(accessibility(), sample, atspitest::withRole(accessibility(), QStringLiteral("AXTextArea")));
    ASSERT_TRUE(notes) << "the sample's text view is not on the accessibility bus";
    const std::optional<Rect> frame = atspitest::frameOf(accessibility(), *notes);
    ASSERT_TRUE(frame);
    const QString before = entryText(*notes);
    ASSERT_TRUE(waitFor([&] {
        xdotool({ QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Plim Qt Sample$"),
            QStringLiteral("windowactivate") });
        return activeWindowName() == QStringLiteral("Plim Qt Sample");
    })) << "the sample never came to the front";
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QString::number(int(frame->midX())),
        QString::number(int(frame->midY())), QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("key"),
        QStringLiteral("ctrl+End") }));
    pasteFromHistory();
    if (HasFatalFailure()) {
        return;
    }
    QString after;
    EXPECT_TRUE(waitFor([&] {
        after = entryText(*notes);
        return after != before;
    })) << "nothing was pasted into the text view";
    EXPECT_EQ(after, before + plim);
}

} // namespace
} // namespace plim
