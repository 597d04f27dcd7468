// The copy and paste keys over a GTK text editor on a real X server, driven only from outside
// the program: l3afpad (Debian's small GTK 3 editor) shows a file of known paragraphs, the
// pointer rests on a line of its text view and the copy key plims the paragraph the aim reads
// there, with the editor and the document (which a GTK editor names only in its window title)
// as context; the paste key puts that plim into the editor itself, at its cursor. Runs
// inside the virtual desktop (scripts/vdesk) with a window manager (openbox).
#include "PlimProgramFixture.h"

#include <QStandardPaths>
#include <QTemporaryDir>

namespace plim {
namespace {

using test::aimAndPress;
using test::clipboardText;
using test::waitFor;
using test::xdotool;

// Two paragraphs; the first runs over two lines.
const QString firstParagraph
    = QStringLiteral("Plim reads the paragraph under the pointer,\nline by line to its end.");
const QString secondParagraph = QStringLiteral("A second paragraph stays out of it.");
const QString notes = firstParagraph + QStringLiteral("\n\n") + secondParagraph + QStringLiteral("\n");

class EditorRoadDesktopTest : public test::PlimProgramFixture {
protected:
    EditorRoadDesktopTest()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }

    void SetUp() override
    {
        PlimProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("l3afpad")).isEmpty()) {
            GTEST_SKIP() << "l3afpad is not installed (scripts/setup installs it)";
        }
    }

    void TearDown() override
    {
        if (m_editor.state() != QProcess::NotRunning) {
            m_editor.kill();
            m_editor.waitForFinished(5000);
        }
        PlimProgramFixture::TearDown();
    }

    // The editor with a file of both paragraphs open, "field-notes.txt"; its text view on the
    // accessibility bus.
    std::optional<AXUIElement> openNotes()
    {
        const QString path = m_folder.filePath(QStringLiteral("field-notes.txt"));
        QFile file(path);
        if (!m_folder.isValid() || !file.open(QIODevice::WriteOnly)
            || file.write(notes.toUtf8()) != qint64(notes.toUtf8().size())) {
            ADD_FAILURE() << "the notes could not be written";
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
        const bool shown = waitFor([&] {
            const AXUIElement application
                = accessibility().createApplication(ProcessId(m_editor.processId()));
            view = atspitest::findElement(accessibility(), application,
                atspitest::withRole(accessibility(), QStringLiteral("AXTextArea")));
            return view
                && atspitest::stringOf(accessibility(), *view, QStringLiteral("AXValue"))
                       .value_or(QString())
                       .contains(secondParagraph);
        });
        if (!shown) {
            ADD_FAILURE() << "the editor's text never showed on the accessibility bus";
            return std::nullopt;
        }
        // In front, as when the user works in it (the window manager does not always give a
        // new window the focus at once).
        const QStringList window { QStringLiteral("search"), QStringLiteral("--name"),
            QStringLiteral("^field-notes.txt$"), QStringLiteral("windowactivate") };
        if (!waitFor([&] {
                xdotool(window);
                return test::activeWindowName() == QStringLiteral("field-notes.txt");
            })) {
            ADD_FAILURE() << "the editor did not come to the front";
            return std::nullopt;
        }
        return view;
    }

    // The middle of the characters of `range` in the view, on screen.
    std::optional<Point> middleOf(const AXUIElement& view, AXRange range)
    {
        const AXResult<AXValue> bounds = accessibility().copyParameterizedAttributeValue(
            view, QStringLiteral("AXBoundsForRange"), AXValue::fromRange(range));
        if (!bounds.ok() || !bounds->asRect()) {
            return std::nullopt;
        }
        return Point { bounds->asRect()->midX(), bounds->asRect()->midY() };
    }

    QTemporaryDir m_folder;
    QProcess m_editor;
};

TEST_F(EditorRoadDesktopTest, TheCopyKeyOverATextViewCopiesTheParagraphWithTheEditorAndDocument)
{
    const std::optional<AXUIElement> view = openNotes();
    ASSERT_TRUE(view);
    launch();

    // Aim at the second line of the first paragraph ("line by line").
    const auto secondLine = firstParagraph.indexOf(QStringLiteral("line by"));
    const std::optional<Point> target = middleOf(*view, AXRange { secondLine, 7 });
    ASSERT_TRUE(target);
    ASSERT_TRUE(aimAndPress(int(target->x), int(target->y), QStringLiteral("c")));

    const QString text = test::waitForContextText();
    ASSERT_TRUE(text.contains(QStringLiteral("[/Context]"))) << "the clipboard holds: " << text.toStdString();
    // The aim reads the whole paragraph under the pointer, its line break kept, and nothing of
    // the next one.
    EXPECT_TRUE(text.contains(QStringLiteral("Selection:\n\"") + firstParagraph + QStringLiteral("\"\n")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(secondParagraph)) << text.toStdString();
    // The editor by name, and the document by its window title (the file's name).
    EXPECT_TRUE(text.contains(QStringLiteral("Source: L3afpad\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Document: field-notes.txt\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Element: textarea\n"))) << text.toStdString();
}

TEST_F(EditorRoadDesktopTest, ThePasteKeyOverTheEditorPastesThePlimAtItsCursor)
{
    const std::optional<AXUIElement> view = openNotes();
    ASSERT_TRUE(view);
    launch();
    // The cursor at the end of the text; the pointer on the first paragraph.
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+End") }));

    const std::optional<Point> target = middleOf(*view, AXRange { 0, 4 });
    ASSERT_TRUE(target);
    ASSERT_TRUE(aimAndPress(int(target->x), int(target->y), QStringLiteral("v")));

    QString plim;
    ASSERT_TRUE(waitFor([&] {
        plim = clipboardText();
        return plim.contains(QStringLiteral("[/Context]"));
    })) << "the clipboard holds: "
        << plim.toStdString();
    // The editor was in front with its cursor at the end: the plim follows the notes there.
    QString text;
    EXPECT_TRUE(waitFor([&] {
        text = atspitest::stringOf(accessibility(), *view, QStringLiteral("AXValue")).value_or(QString());
        return text != notes;
    })) << "nothing was pasted into the editor";
    EXPECT_EQ(text, notes + plim);
}

} // namespace
} // namespace plim
