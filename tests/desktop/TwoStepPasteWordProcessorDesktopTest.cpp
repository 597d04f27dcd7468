// The two-step paste into a word processor, on a real X server and driven only from outside the
// program: AbiWord has a document open, the picture key plims the label of the project's Qt
// sample, and the user pastes into the document (Ctrl+V there, or Return in the history window).
// The text must land once, then the picture alone by the program's own Ctrl+V, right after it;
// at the end text and picture are back on the clipboard together. The test reads the document
// back by saving it in AbiWord's own format (an XML file that holds the text, an <image> where
// the picture stands and the picture's bytes). Runs inside the virtual desktop (scripts/vdesk)
// with a window manager (openbox).
#include "PlimProgramFixture.h"
#include "TwoStepPasteChecks.h"

#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <map>

namespace plim {
namespace {

using test::clipboardOut;
using test::clipboardTargets;
using test::waitFor;
using test::xdotool;

// What a saved document holds: its text in order, with U+FFFC where a picture stands, and the
// pictures in that order.
struct SavedDocument {
    static constexpr QChar pictureMark = QChar(0xFFFC);

    QString text;
    std::vector<QByteArray> pictures;

    // Reads AbiWord's XML: paragraphs of text runs, <image dataid> where a picture stands, and the
    // pictures' bytes under <data>. None when the file is not such a document.
    static std::optional<SavedDocument> read(const QByteArray& file)
    {
        SavedDocument document;
        std::vector<QString> pictureIds;
        std::map<QString, QByteArray> data;
        QXmlStreamReader xml(file);
        bool inSection = false;
        QString dataName;
        bool base64 = false;
        while (!xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::StartElement: {
                const auto name = xml.name();
                if (name == QLatin1StringView("section")) {
                    inSection = true;
                } else if (inSection && name == QLatin1StringView("image")) {
                    document.text += pictureMark;
                    pictureIds.push_back(xml.attributes().value(QLatin1StringView("dataid")).toString());
                } else if (inSection && name == QLatin1StringView("br")) {
                    document.text += u'\n';
                } else if (name == QLatin1StringView("d")) {
                    dataName = xml.attributes().value(QLatin1StringView("name")).toString();
                    base64 = xml.attributes().value(QLatin1StringView("base64")) == QLatin1StringView("yes");
                }
                break;
            }
            case QXmlStreamReader::EndElement:
                if (xml.name() == QLatin1StringView("section")) {
                    inSection = false;
                } else if (inSection && xml.name() == QLatin1StringView("p")) {
                    document.text += u'\n';
                } else if (xml.name() == QLatin1StringView("d")) {
                    dataName.clear();
                }
                break;
            case QXmlStreamReader::Characters:
                if (inSection) {
                    document.text += xml.text();
                } else if (!dataName.isEmpty()) {
                    const QByteArray bytes = xml.text().toUtf8();
                    data[dataName] += base64 ? QByteArray::fromBase64(bytes) : bytes;
                }
                break;
            default:
                break;
            }
        }
        if (xml.hasError()) {
            return std::nullopt;
        }
        for (const QString& id : pictureIds) {
            const auto found = data.find(id);
            document.pictures.push_back(found != data.end() ? found->second : QByteArray());
        }
        return document;
    }
};

// AbiWord on a document of its own with one empty paragraph, saved under a name, so that Ctrl+S
// writes it back in place without asking.
class WordProcessor {
public:
    static inline const QString documentName = QStringLiteral("notes.abw");

    static QString program() { return QStandardPaths::findExecutable(QStringLiteral("abiword")); }

    WordProcessor(const WordProcessor&) = delete;
    WordProcessor& operator=(const WordProcessor&) = delete;
    WordProcessor() = default;
    ~WordProcessor()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QString path() const { return m_folder.filePath(documentName); }
    QString window() const { return m_window; }

    // Starts AbiWord at `geometry` and brings its window to the front; an empty text when all went
    // well, else what went wrong.
    QString start(QRect geometry)
    {
        QFile document(path());
        if (!m_folder.isValid() || !document.open(QIODevice::WriteOnly)) {
            return QStringLiteral("the document could not be written");
        }
        document.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<abiword template="false" xmlns="http://www.abisource.com/awml.dtd" version="3.0.5">
<section><p></p></section>
</abiword>
)");
        document.close();
        m_initial = QFileInfo(path()).lastModified();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Its settings go to a home of its own, not the machine's.
        environment.insert(QStringLiteral("HOME"), m_folder.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder.filePath(QStringLiteral("config")));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program(),
            { QStringLiteral("--geometry=%1x%2+%3+%4")
                    .arg(geometry.width())
                    .arg(geometry.height())
                    .arg(geometry.x())
                    .arg(geometry.y()),
                path() });
        if (!m_process.waitForStarted(10000)) {
            return QStringLiteral("abiword did not start");
        }
        std::optional<QByteArray> found;
        if (!waitFor(
                [&] {
                    found = test::runToEnd(QStringLiteral("xdotool"),
                        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                            QString::number(m_process.processId()), QStringLiteral("--name"), documentName });
                    return found && !found->trimmed().isEmpty();
                },
                60000)) {
            return QStringLiteral("AbiWord never showed the document");
        }
        m_window = QString::fromUtf8(found->trimmed().split('\n').first());
        return activate();
    }

    // Brings the document's window to the front; an empty text when it came.
    QString activate()
    {
        if (!waitFor([&] {
                xdotool({ QStringLiteral("windowactivate"), m_window });
                return test::activeWindowName().contains(documentName);
            })) {
            return QStringLiteral("AbiWord did not come to the front; in front is ") + test::activeWindowName();
        }
        return {};
    }

    // Saves the document with Ctrl+S, as the user does, and reads it back; none when no save came.
    std::optional<SavedDocument> save()
    {
        if (!activate().isEmpty() || !xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+s") })) {
            return std::nullopt;
        }
        std::optional<SavedDocument> saved;
        waitFor(
            [&] {
                if (QFileInfo(path()).lastModified() == m_initial) {
                    return false;
                }
                QFile file(path());
                if (!file.open(QIODevice::ReadOnly)) {
                    return false;
                }
                // Read once it is whole: the file ends with its root element.
                const QByteArray bytes = file.readAll();
                saved = bytes.trimmed().endsWith("</abiword>") ? SavedDocument::read(bytes) : std::nullopt;
                return saved.has_value();
            },
            30000);
        return saved;
    }

private:
    QTemporaryDir m_folder;
    QDateTime m_initial;
    QProcess m_process;
    QString m_window;
};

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
