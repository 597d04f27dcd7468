// The copy key over a GTK text editor on a real X server, driven only from outside the program:
// l3afpad (Debian's small GTK 3 editor) shows a file of known paragraphs, the pointer rests on a
// line of its text view and the copy key plims the paragraph the aim reads there, with the
// editor and the document (which a GTK editor names only in its window title) as context. Runs
// inside the virtual desktop (scripts/vdesk) with a window manager (openbox).
#include "PlimProgramFixture.h"
#include "X11DesktopFixture.h"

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

class EditorRoadDesktopTest : public test::PlimProgramFixture {
protected:
    void SetUp() override
    {
        PlimProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (!xdotool({ QStringLiteral("version") })) {
            GTEST_SKIP() << "xdotool is missing";
        }
        if (QStandardPaths::findExecutable(QStringLiteral("l3afpad")).isEmpty()) {
            GTEST_SKIP() << "l3afpad is not installed (scripts/setup installs it)";
        }
        if (!x11test::X11DesktopFixture::ensureWindowManager()) {
            GTEST_SKIP() << "openbox did not start";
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

    // The editor with the file open; its text view on the accessibility bus.
    std::optional<AXUIElement> openInEditor(const QString& path)
    {
        m_editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_editor.start(QStringLiteral("l3afpad"), { path });
        if (!m_editor.waitForStarted(5000)) {
            ADD_FAILURE() << "l3afpad did not start";
            return std::nullopt;
        }
        std::optional<AXUIElement> view;
        waitFor([&] {
            const AXUIElement application
                = accessibility().createApplication(ProcessId(m_editor.processId()));
            view = atspitest::findElement(accessibility(), application,
                atspitest::withRole(accessibility(), QStringLiteral("AXTextArea")));
            return view
                && atspitest::stringOf(accessibility(), *view, QStringLiteral("AXValue"))
                       .value_or(QString())
                       .contains(secondParagraph);
        });
        if (!view) {
            ADD_FAILURE() << "the editor's text never showed on the accessibility bus";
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

    QProcess m_editor;
};

TEST_F(EditorRoadDesktopTest, TheCopyKeyOverATextViewCopiesTheParagraphWithTheEditorAndDocument)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("field-notes.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((firstParagraph + QStringLiteral("\n\n") + secondParagraph + QStringLiteral("\n")).toUtf8());
    file.close();

    const std::optional<AXUIElement> view = openInEditor(path);
    ASSERT_TRUE(view);
    launch();

    // Aim at the second line of the first paragraph ("line by line").
    const auto secondLine = firstParagraph.indexOf(QStringLiteral("line by"));
    const std::optional<Point> target = middleOf(*view, AXRange { secondLine, 7 });
    ASSERT_TRUE(target);
    ASSERT_TRUE(aimAndPress(int(target->x), int(target->y), QStringLiteral("c")));

    QString text;
    ASSERT_TRUE(waitFor([&] {
        text = clipboardText();
        return text.contains(QStringLiteral("[/Context]"));
    })) << "the clipboard holds: "
        << text.toStdString();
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

} // namespace
} // namespace plim
