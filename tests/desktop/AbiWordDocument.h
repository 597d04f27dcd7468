#pragma once

// AbiWord as a desktop test's partner: a word processor on GTK 3 that paints its pages itself.
// Needs a window manager.
#include "PlimProgramFixture.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <map>
#include <optional>
#include <vector>

namespace plim::test {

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

// AbiWord on a document of its own, saved under a name, so that Ctrl+S writes it back in place
// without asking. AbiWord paints its pages itself: their words are on no element of the
// accessibility bus, and the test reads them back from the saved file.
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

    // Starts AbiWord at `geometry` on a document of `paragraphs` (one empty paragraph by default)
    // and brings its window to the front; an empty text when all went well, else what went wrong.
    QString start(QRect geometry, const QStringList& paragraphs = { QString() })
    {
        QFile document(path());
        if (!m_folder.isValid() || !document.open(QIODevice::WriteOnly)) {
            return QStringLiteral("the document could not be written");
        }
        QByteArray body;
        for (const QString& paragraph : paragraphs) {
            body += "<p>" + paragraph.toHtmlEscaped().toUtf8() + "</p>\n";
        }
        document.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<abiword template="false" xmlns="http://www.abisource.com/awml.dtd" version="3.0.5">
<section>
)" + body + R"(</section>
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

} // namespace plim::test
