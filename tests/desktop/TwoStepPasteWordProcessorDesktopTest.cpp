// The two-step paste into a word processor, on a real X server and driven only from outside the
// program: AbiWord has a document open, the picture key plims the label of the project's Qt
// sample, and the user pastes into the document (Ctrl+V there, or Return in the history window).
// The text must land once, then the picture alone by the program's own Ctrl+V, right after it;
// at the end text and picture are back on the clipboard together. The test reads the document
// back by saving it in AbiWord's own format (an XML file that holds the text, an <image> where
// the picture stands and the picture's bytes). Runs inside the virtual desktop (scripts/vdesk)
// with a window manager (openbox).
#include "AbiWordDocument.h"
#include "PlimProgramFixture.h"
#include "TwoStepPasteChecks.h"

#include <QImage>

namespace plim {
namespace {

using test::clipboardOut;
using test::clipboardTargets;
using test::SavedDocument;
using test::waitFor;
using test::WordProcessor;
using test::xdotool;

// How the user pastes into the document.
enum class PasteWay { ctrlV, historyReturn };

class TwoStepPasteWordProcessorDesktopTest : public test::PlimProgramFixture,
                                             public testing::WithParamInterface<PasteWay> {
protected:
    TwoStepPasteWordProcessorDesktopTest()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }

    void SetUp() override
    {
        PlimProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (WordProcessor::program().isEmpty()) {
            GTEST_SKIP() << "abiword is not installed (scripts/setup installs it)";
        }
        if (!accessibility().isProcessTrusted()) {
            GTEST_SKIP() << "needs the accessibility bus of the virtual desktop";
        }
        startQtSample();
        if (HasFatalFailure()) {
            return;
        }
        const QString trouble = m_words.start(QRect(640, 60, 620, 700));
        ASSERT_TRUE(trouble.isEmpty()) << trouble.toStdString();
    }

    void TearDown() override
    {
        // A failed run must not leave a modifier held on the shared display.
        xdotool({ QStringLiteral("keyup"), QStringLiteral("Alt_L"), QStringLiteral("keyup"),
            QStringLiteral("Control_L") });
        PlimProgramFixture::TearDown();
    }

    // The sample's label on the accessibility bus, where it shows now.
    std::optional<Rect> labelFrame()
    {
        std::optional<Rect> frame;
        waitFor([&] {
            const AXUIElement application = accessibility().createApplication(ProcessId(m_sample.processId()));
            const std::optional<AXUIElement> label = atspitest::findElement(
                accessibility(), application, atspitest::withRole(accessibility(), QStringLiteral("AXStaticText")));
            frame = label ? atspitest::frameOf(accessibility(), *label) : std::nullopt;
            return frame.has_value();
        });
        return frame;
    }

    // The picture key over the label; the plim's text on the clipboard, waiting for the paste.
    QString plimLabelWithPicture()
    {
        const std::optional<Rect> label = labelFrame();
        EXPECT_TRUE(label) << "the sample's label is not on the accessibility bus";
        if (!label) {
            return {};
        }
        EXPECT_TRUE(test::aimAndPress(int(label->midX()), int(label->midY()), QStringLiteral("s")));
        QString text;
        EXPECT_TRUE(waitFor(
            [&] {
                text = QString::fromUtf8(clipboardOut(QStringLiteral("UTF8_STRING")));
                return text.contains(QStringLiteral("[/Context]")) && text.contains(QStringLiteral("Sample label"));
            },
            30000))
            << "the clipboard holds: " << text.toStdString();
        // The first step offers the text alone.
        EXPECT_FALSE(clipboardTargets().contains(QStringLiteral("image/png")))
            << clipboardTargets().join(u' ').toStdString();
        return text;
    }

    void paste()
    {
        if (GetParam() == PasteWay::ctrlV) {
            const QString trouble = m_words.activate();
            ASSERT_TRUE(trouble.isEmpty()) << trouble.toStdString();
            ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+v") }));
            return;
        }
        // The newest clip is the plim: the history opens on it over the document, Return pastes it
        // into the document.
        const QString trouble = m_words.activate();
        ASSERT_TRUE(trouble.isEmpty()) << trouble.toStdString();
        ASSERT_TRUE(waitFor([&] { return !recordedTexts().empty(); })) << "the plim never reached the history";
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("super+shift+v") }));
        ASSERT_TRUE(waitFor([] {
            return xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QStringLiteral("^History$") });
        })) << "the history window never showed";
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
    }

    WordProcessor m_words;
};

TEST_P(TwoStepPasteWordProcessorDesktopTest, TheTextThenThePictureLandInTheDocumentOnce)
{
    launch();
    const QString plim = plimLabelWithPicture();
    ASSERT_FALSE(plim.isEmpty());
    paste();
    if (HasFatalFailure()) {
        return;
    }

    // The sequence ends with text and picture back on the clipboard together.
    const QImage restored = test::expectTextAndPictureBackOnTheClipboard(
        plim, 30000, "\nthe program's log:\n" + programErrors().right(3000).toStdString());

    const std::optional<SavedDocument> document = m_words.save();
    ASSERT_TRUE(document) << "AbiWord did not save the document";
    const QString& text = document->text;
    const qsizetype pictureAt = text.indexOf(SavedDocument::pictureMark);
    test::expectTextOnceThenPicture(text, pictureAt, text.toStdString());
    EXPECT_TRUE(text.contains(QStringLiteral("Sample label"))) << text.toStdString();
    ASSERT_EQ(document->pictures.size(), 1u) << text.toStdString();
    // Only blank space between the text's end and the picture: nothing was pasted in between.
    const qsizetype textEnd = text.indexOf(QStringLiteral("[/Context]"));
    EXPECT_TRUE(text.mid(textEnd + 10, pictureAt - textEnd - 10).trimmed().isEmpty()) << text.toStdString();
    QImage pasted;
    ASSERT_TRUE(pasted.loadFromData(document->pictures.front(), "PNG")) << "the document's picture is no PNG";
    test::expectSamePicture(pasted, restored);
}

INSTANTIATE_TEST_SUITE_P(Ways, TwoStepPasteWordProcessorDesktopTest,
    testing::Values(PasteWay::ctrlV, PasteWay::historyReturn),
    [](const testing::TestParamInfo<PasteWay>& info) {
        return info.param == PasteWay::ctrlV ? std::string("CtrlVInTheDocument") : std::string("ReturnInTheHistory");
    });

} // namespace
} // namespace plim
