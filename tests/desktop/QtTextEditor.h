#pragma once

// A Qt 5 text editor from Debian (FeatherPad, TEA) as a desktop test's partner: it opens a file of
// three paragraphs at (100, 100), in front, and the test aims at the start of a paragraph with
// nothing selected. What differs between the editors (how each is started, where it keeps its
// settings, how wide its window must be for no paragraph to wrap, how its text view holds the
// file's text) is given by the test; the steps are the same. Needs a window manager for
// activation.
#include "EditorDocument.h"
#include "PlimProgramFixture.h"
#include "RoadDriving.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

namespace plim::test {

class QtTextEditor {
public:
    struct Kind {
        QString program;
        // The arguments before the file's path.
        QStringList arguments;
        // What the editor's environment needs beside the accessibility switches, given the
        // test's folder: where the editor keeps its settings.
        std::function<void(QProcessEnvironment&, const QTemporaryDir&)> environment;
        int windowWidth = 800;
        // Whether the text view's value starts with the file's text (else it holds it somewhere).
        bool valueStartsWithText = false;
    };

    static inline const QString firstParagraph
        = QStringLiteral("Quartz veins run through the granite of the northern ridge like frozen rivers.");
    static inline const QString secondParagraph
        = QStringLiteral("Below the ridge the meadow floods each spring and dries to gold by August.");
    // A text of fewer lines is taken whole, as a field is.
    static inline const QString thirdParagraph
        = QStringLiteral("Shepherds drive their flocks up the old track before the first snow.");

    explicit QtTextEditor(Kind kind)
        : m_kind(std::move(kind))
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    QtTextEditor(const QtTextEditor&) = delete;
    QtTextEditor& operator=(const QtTextEditor&) = delete;
    ~QtTextEditor() { stop(); }

    bool installed() const { return !QStandardPaths::findExecutable(m_kind.program).isEmpty(); }
    const QString& program() const { return m_kind.program; }

    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    ProcessId pid() const { return ProcessId(m_process.processId()); }
    QString documentPath() const { return m_folder.filePath(QStringLiteral("ridge.txt")); }

    // The three paragraphs with a blank line between each two, as the file holds them.
    static QString paragraphs()
    {
        return firstParagraph + QStringLiteral("\n\n") + secondParagraph + QStringLiteral("\n\n") + thirdParagraph
            + QLatin1Char('\n');
    }

    // Opens a file of `contents` (of the three paragraphs unless told) in the editor at
    // (100, 100), in front; its text view on the accessibility bus, or none (with the reason as a
    // test failure).
    std::optional<AXUIElement> open(Accessibility& accessibility, const QString& contents = paragraphs())
    {
        // The text view is the element whose text holds the file's first line.
        const QString firstLine = contents.section(QLatin1Char('\n'), 0, 0);
        if (!m_folder.isValid() || !writeDocument(documentPath(), contents.toUtf8())) {
            ADD_FAILURE() << "the file could not be written";
            return std::nullopt;
        }
        QProcessEnvironment environment = accessibleEditorEnvironment();
        if (m_kind.environment) {
            m_kind.environment(environment, m_folder);
        }
        m_process.setProcessEnvironment(environment);
        m_process.start(m_kind.program, m_kind.arguments + QStringList { documentPath() });
        if (!m_process.waitForStarted(5000)) {
            ADD_FAILURE() << m_kind.program.toStdString() << " did not start";
            return std::nullopt;
        }
        // Only the file's window is named after it (the helper windows Qt makes are not).
        const QStringList window { QStringLiteral("search"), QStringLiteral("--pid"),
            QString::number(m_process.processId()), QStringLiteral("--name"), QStringLiteral("ridge") };
        if (!atspitest::waitFor(
                [&] {
                    return xdotool(window
                        + QStringList { QStringLiteral("windowsize"), QString::number(m_kind.windowWidth),
                            QStringLiteral("500"), QStringLiteral("windowmove"), QStringLiteral("100"),
                            QStringLiteral("100") });
                },
                30000)) {
            ADD_FAILURE() << m_kind.program.toStdString()
                          << " showed no window; running: " << (m_process.state() == QProcess::Running)
                          << " exit " << m_process.exitCode();
            return std::nullopt;
        }
        if (!atspitest::waitFor([&] {
                xdotool(window + QStringList { QStringLiteral("windowactivate") });
                return activeWindowName().contains(QStringLiteral("ridge"));
            })) {
            ADD_FAILURE() << "the editor did not come to the front; active: " << activeWindowName().toStdString();
            return std::nullopt;
        }
        std::optional<AXUIElement> area;
        const bool shown = atspitest::waitFor(
            [&] {
                const AXUIElement application = accessibility.createApplication(pid());
                area = atspitest::findElement(accessibility, application, [&](const AXUIElement& element) {
                    const QString value = atspitest::stringOf(accessibility, element, QStringLiteral("AXValue"))
                                              .value_or(QString());
                    return m_kind.valueStartsWithText ? value.startsWith(firstLine) : value.contains(firstLine);
                });
                const std::optional<Rect> frame = area ? atspitest::frameOf(accessibility, *area) : std::nullopt;
                return frame && frame->minX() >= 100 && frame->minY() >= 100;
            },
            30000);
        if (!shown) {
            ADD_FAILURE() << "the editor's text never showed in place on the accessibility bus";
            return std::nullopt;
        }
        return area;
    }

    // The middle of the first characters of the text view's text, on screen, `linesDown` lines
    // below: the first line is the one the editor places right, the lines below it are counted in
    // its height, as the editor shows them.
    static std::optional<Point> startOfText(Accessibility& accessibility, const AXUIElement& area, int linesDown = 0)
    {
        const AXResult<AXValue> bounds = accessibility.copyParameterizedAttributeValue(
            area, QStringLiteral("AXBoundsForRange"), AXValue::fromRange(AXRange { 0, 12 }));
        if (!bounds.ok() || !bounds->asRect()) {
            return std::nullopt;
        }
        const Rect first = *bounds->asRect();
        return Point { first.midX(), first.midY() + linesDown * first.height() };
    }

    // That the clipboard holds a plim of `paragraph` alone, from the editor (its source line
    // starts with `sourceLine`) and its file; why not, as a test failure.
    void expectPlimOf(const QString& text, const QString& paragraph, const QString& sourceLine) const
    {
        ASSERT_TRUE(text.contains(QStringLiteral("[/Context]"))) << "the clipboard holds: " << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Selection:\n\"") + paragraph + QLatin1Char('"')))
            << text.toStdString();
        EXPECT_TRUE(text.contains(sourceLine)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Document: ") + documentPath())) << text.toStdString();
    }

private:
    Kind m_kind;
    QTemporaryDir m_folder;
    QProcess m_process;
};

// The program under test beside one such editor, under openbox: skipped where the editor is not
// installed, the editor stopped before the program.
class QtTextEditorRoadFixture : public PlimProgramFixture {
protected:
    explicit QtTextEditorRoadFixture(QtTextEditor::Kind kind)
        : PlimProgramFixture(WindowManager::openbox)
        , m_editor(std::move(kind))
    {
    }

    void SetUp() override
    {
        PlimProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (!m_editor.installed()) {
            GTEST_SKIP() << m_editor.program().toStdString() << " is not installed (scripts/setup installs it)";
        }
    }

    void TearDown() override
    {
        // A failed drag must not leave the modifier held on the shared display.
        xdotool({ QStringLiteral("keyup"), QStringLiteral("Alt_L") });
        m_editor.stop();
        PlimProgramFixture::TearDown();
    }

    // Opens a file of `contents` (of the three paragraphs unless told) in the editor at (100, 100),
    // in front; its text view on the accessibility bus, or none (with the reason as a test failure).
    std::optional<AXUIElement> openEditor(const QString& contents = QtTextEditor::paragraphs())
    {
        return m_editor.open(accessibility(), contents);
    }

    std::optional<Point> startOfText(const AXUIElement& area, int linesDown = 0)
    {
        return QtTextEditor::startOfText(accessibility(), area, linesDown);
    }

    static QString numberedLine(int n)
    {
        return QStringLiteral("Line %1 of the numbered list").arg(n, 2, 10, QLatin1Char('0'));
    }

    // The region road below a long document: a region anchored on the first line of a document of
    // more lines than the window shows, dragged below the text view, must scroll the document to its
    // end, and the plim, credited to `source`, must hold every line from the first to the last, each
    // once and in order. Where each line stands is asked of the text itself, which also serves the
    // bridges that place every paragraph at the first one's height.
    void expectRegionBelowALongDocumentPlimsEveryLineOnce(const QString& source)
    {
        constexpr int lineCount = 60;
        QString document;
        QStringList lines;
        for (int n = 1; n <= lineCount; ++n) {
            lines << numberedLine(n);
            document += numberedLine(n) + QLatin1Char('\n');
        }
        const std::optional<AXUIElement> area = openEditor(document);
        ASSERT_TRUE(area);
        const auto middleOfLine = [&](int n) -> std::optional<Point> {
            const AXResult<AXValue> bounds = accessibility().copyParameterizedAttributeValue(*area,
                QStringLiteral("AXBoundsForRange"),
                AXValue::fromRange(AXRange { document.indexOf(numberedLine(n)), 5 }));
            if (!bounds.ok() || !bounds->asRect()) {
                return std::nullopt;
            }
            return Point { bounds->asRect()->midX(), bounds->asRect()->midY() };
        };
        const std::optional<Rect> frame = atspitest::frameOf(accessibility(), *area);
        const std::optional<Point> first = middleOfLine(1);
        const std::optional<Point> second = middleOfLine(2);
        ASSERT_TRUE(frame && first && second) << "the editor gives no bounds for its characters";
        ASSERT_GT(second->y, first->y) << "the editor stacks its lines on each other";
        const auto shows = [&](int n) {
            const std::optional<Point> middle = middleOfLine(n);
            return middle && frame->contains(*middle);
        };
        ASSERT_TRUE(shows(1));
        ASSERT_FALSE(shows(lineCount)) << "the document fits its window: nothing to scroll";
        launch();

        const QPoint anchor(int(first->x), int(first->y));
        const QString failure = anchorAndDragRegion(anchor, QPoint(anchor.x() + 200, int(frame->maxY()) + 20),
            int(second->y - first->y), [&] { return programErrors().contains("aim: region anchored"); });
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        EXPECT_TRUE(waitFor([&] { return shows(lineCount); }, 60000))
            << "the document never scrolled to its end\nlog:\n" << programErrors().toStdString();
        ASSERT_TRUE(copyAndLetGo());
        QString text;
        EXPECT_TRUE(waitFor(
            [&] {
                text = clipboardText();
                return text.contains(QStringLiteral("[/Context]")) && text.contains(numberedLine(1));
            },
            30000))
            << "the clipboard holds: " << text.toStdString() << "\nlog:\n" << programErrors().toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Source: ") + source + QLatin1Char('\n'))) << text.toStdString();
        const QStringList wrong = linesOutOfPlace(text, lines);
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString() << " in:\n"
                                     << text.toStdString();
    }

    QtTextEditor m_editor;
};

} // namespace plim::test
