#pragma once

// An application whose toolkit reads its text differently from the GTK 3 and Qt editors, as a
// desktop test's partner: an office word processor (LibreOffice Writer, each paragraph an element
// of its own, its widgets placed below a GTK menu bar they leave out), a GTK 4 editor
// (gnome-text-editor, positions in window coordinates only) and a KDE editor component (KWrite,
// which tells no character under a point). Each opens a file of the test's paragraphs, one per
// line, at (80, 60), in front, with its settings in the test's folder. Needs a window manager.
#include "EditorDocument.h"
#include "PlimProgramFixture.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

namespace plim::test {

class DocumentApp {
public:
    struct Kind {
        // For the tests' names.
        QString name;
        QString program;
        // The arguments before the file's path, given the test's folder.
        std::function<QStringList(const QTemporaryDir&)> arguments;
        QString fileName;
        // The file's bytes for the paragraphs.
        std::function<QByteArray(const QStringList&)> contents;
        // What the application's environment needs beside the accessibility switches.
        std::function<void(QProcessEnvironment&, const QTemporaryDir&)> environment;
        // Whether the toolkit tells which character lies under a point: without it a copy takes
        // the whole text, and says so.
        bool knowsPositions = true;
        // How long the application may take to show its document.
        int startSeconds = 60;
    };

    explicit DocumentApp(Kind kind)
        : m_kind(std::move(kind))
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    DocumentApp(const DocumentApp&) = delete;
    DocumentApp& operator=(const DocumentApp&) = delete;
    ~DocumentApp() { stop(); }

    const Kind& kind() const { return m_kind; }
    bool installed() const { return !QStandardPaths::findExecutable(m_kind.program).isEmpty(); }
    ProcessId pid() const { return m_pid; }

    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
    }

    // Opens the file of `paragraphs` at (80, 60) with the given size, in front. The element
    // holding the first paragraph on the accessibility bus, or none (with the reason as a test
    // failure).
    std::optional<AXUIElement> open(Accessibility& accessibility, const QStringList& paragraphs, QSize size)
    {
        m_paragraphs = paragraphs;
        const QString path = m_folder.filePath(m_kind.fileName);
        if (!m_folder.isValid() || !writeDocument(path, m_kind.contents(paragraphs))) {
            ADD_FAILURE() << "the file could not be written";
            return std::nullopt;
        }
        QProcessEnvironment environment = accessibleEditorEnvironment();
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder.filePath(QStringLiteral("config")));
        if (m_kind.environment) {
            m_kind.environment(environment, m_folder);
        }
        m_process.setProcessEnvironment(environment);
        m_process.start(m_kind.program, m_kind.arguments(m_folder) + QStringList { path });
        if (!m_process.waitForStarted(5000)) {
            ADD_FAILURE() << m_kind.program.toStdString() << " did not start";
            return std::nullopt;
        }
        // The program may hand its window to a process of its own: the window names its process.
        const QString stem = m_kind.fileName.section(u'.', 0, 0);
        const QStringList window { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
            stem };
        if (!atspitest::waitFor(
                [&] {
                    return xdotool(window
                        + QStringList { QStringLiteral("windowsize"), QString::number(size.width()),
                            QString::number(size.height()), QStringLiteral("windowmove"), QStringLiteral("80"),
                            QStringLiteral("60") });
                },
                m_kind.startSeconds * 1000)) {
            ADD_FAILURE() << m_kind.program.toStdString() << " showed no window";
            return std::nullopt;
        }
        atspitest::waitFor(
            [&] {
                const std::optional<QByteArray> owner = runToEnd(
                    QStringLiteral("xdotool"), window + QStringList { QStringLiteral("getwindowpid") });
                m_pid = owner ? ProcessId(owner->trimmed().toInt()) : ProcessId(0);
                return m_pid > 0;
            },
            10000);
        if (m_pid <= 0) {
            ADD_FAILURE() << "the window names no process";
            return std::nullopt;
        }
        if (!atspitest::waitFor([&] {
                xdotool(window + QStringList { QStringLiteral("windowactivate") });
                return activeWindowName().contains(stem);
            })) {
            ADD_FAILURE() << "the window did not come to the front; active: " << activeWindowName().toStdString();
            return std::nullopt;
        }
        std::optional<AXUIElement> holder;
        if (!atspitest::waitFor([&] { return (holder = elementHolding(accessibility, paragraphs.front())).has_value(); },
                m_kind.startSeconds * 1000)) {
            ADD_FAILURE() << "the document never showed its text on the accessibility bus";
        }
        return holder;
    }

    // Gives the open window another size, keeping its place.
    bool resize(QSize size) const
    {
        return xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
            m_kind.fileName.section(u'.', 0, 0), QStringLiteral("windowsize"), QString::number(size.width()),
            QString::number(size.height()) });
    }

    // The text element that holds `words`: the paragraph's own element in a word processor, the
    // text view in an editor.
    // GTK 4.8 lists no children below the editor's tab view: there the text view is found by
    // pointing into the window, as the program finds it.
    std::optional<AXUIElement> elementHolding(Accessibility& accessibility, const QString& words) const
    {
        const auto holds = [&](const AXUIElement& element) {
            const std::optional<QString> role = atspitest::stringOf(accessibility, element, QStringLiteral("AXRole"));
            if (role != QStringLiteral("AXTextArea") && role != QStringLiteral("AXStaticText")) {
                return false;
            }
            return atspitest::stringOf(accessibility, element, QStringLiteral("AXValue")).value_or(QString()).contains(words);
        };
        // Breadth first, past the menus and tool bars an office suite keeps ready.
        std::vector<AXUIElement> pending { accessibility.createApplication(m_pid) };
        for (std::size_t next = 0; next < pending.size() && next < 3000; ++next) {
            if (holds(pending[next])) {
                return pending[next];
            }
            const std::optional<QString> role = atspitest::stringOf(accessibility, pending[next], QStringLiteral("AXRole"));
            if (role == QStringLiteral("AXMenuBar") || role == QStringLiteral("AXMenu") || role == QStringLiteral("AXToolbar")) {
                continue;
            }
            for (const AXUIElement& child : atspitest::childrenOf(accessibility, pending[next])) {
                pending.push_back(child);
            }
        }
        const AXUIElement desktop = accessibility.createSystemWide();
        for (const QPoint inside : { QPoint(300, 300), QPoint(200, 200), QPoint(400, 400) }) {
            const AXResult<AXUIElement> hit = accessibility.copyElementAtPosition(desktop, float(inside.x()), float(inside.y()));
            if (hit.ok() && holds(hit.value())) {
                return hit.value();
            }
        }
        return std::nullopt;
    }

    // A point on the words of `paragraph` a little into it, on screen, as the element places them.
    // A toolkit that gives its characters no height places them at the top of their line.
    std::optional<Point> pointOn(Accessibility& accessibility, const QString& paragraph) const
    {
        const std::optional<AXUIElement> holder = elementHolding(accessibility, paragraph);
        if (!holder) {
            return std::nullopt;
        }
        const QString value = atspitest::stringOf(accessibility, *holder, QStringLiteral("AXValue")).value_or(QString());
        const AXResult<AXValue> bounds = accessibility.copyParameterizedAttributeValue(*holder,
            QStringLiteral("AXBoundsForRange"), AXValue::fromRange(AXRange { value.indexOf(paragraph) + 3, 6 }));
        if (!bounds.ok() || !bounds->asRect()) {
            return std::nullopt;
        }
        const Rect box = *bounds->asRect();
        return Point { box.midX(), box.height() < 4 ? box.minY() + 6 : box.midY() };
    }

    // All the document's text as the accessibility bus shows it now.
    // In a word processor, the text of the paragraphs the document shows.
    QString documentText(Accessibility& accessibility) const
    {
        const std::optional<AXUIElement> first = elementHolding(accessibility, m_paragraphs.front());
        if (!first) {
            return {};
        }
        const AXResult<AXValue> parent = accessibility.copyAttributeValue(*first, QStringLiteral("AXParent"));
        const std::optional<AXUIElement> document = parent.ok() ? parent->asElement() : std::nullopt;
        QStringList texts;
        for (const AXUIElement& block : atspitest::childrenOf(accessibility, document.value_or(*first))) {
            texts << atspitest::stringOf(accessibility, block, QStringLiteral("AXValue")).value_or(QString());
        }
        if (!document) {
            texts << atspitest::stringOf(accessibility, *first, QStringLiteral("AXValue")).value_or(QString());
        }
        return texts.join(u'\n');
    }

    const QStringList& paragraphs() const { return m_paragraphs; }

private:
    Kind m_kind;
    QTemporaryDir m_folder;
    QProcess m_process;
    ProcessId m_pid = 0;
    QStringList m_paragraphs;
};

// The paragraphs as a flat OpenDocument text, which the word processor opens as it is.
inline QByteArray flatOpenDocument(const QStringList& paragraphs)
{
    QByteArray body;
    for (const QString& paragraph : paragraphs) {
        body += "<text:p>" + paragraph.toHtmlEscaped().toUtf8() + "</text:p>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\" "
           "office:mimetype=\"application/vnd.oasis.opendocument.text\">\n<office:body><office:text>\n"
        + body + "</office:text></office:body></office:document>\n";
}

inline QByteArray plainLines(const QStringList& paragraphs)
{
    return (paragraphs.join(u'\n') + u'\n').toUtf8();
}

inline DocumentApp::Kind libreOfficeWriter()
{
    return DocumentApp::Kind { QStringLiteral("LibreOfficeWriter"), QStringLiteral("soffice"),
        [](const QTemporaryDir& folder) {
            // A profile of its own, so that no earlier run's settings or recovery come back, and
            // without the tip that a first start shows over the document.
            QDir(folder.path()).mkpath(QStringLiteral("profile/user"));
            QFile settings(folder.filePath(QStringLiteral("profile/user/registrymodifications.xcu")));
            if (settings.open(QIODevice::WriteOnly)) {
                settings.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                               "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
                               "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"ShowTipOfTheDay\" "
                               "oor:op=\"fuse\"><value>false</value></prop></item>\n</oor:items>\n");
            }
            return QStringList { QStringLiteral("-env:UserInstallation=file://") + folder.filePath(QStringLiteral("profile")),
                QStringLiteral("--norestore"), QStringLiteral("--nologo"), QStringLiteral("--writer") };
        },
        QStringLiteral("harbour.fodt"), flatOpenDocument,
        [](QProcessEnvironment& environment, const QTemporaryDir&) {
            // Its GTK 3 face is the one on the accessibility bus.
            environment.insert(QStringLiteral("SAL_USE_VCLPLUGIN"), QStringLiteral("gtk3"));
        },
        true, 120 };
}

inline DocumentApp::Kind gnomeTextEditor()
{
    return DocumentApp::Kind { QStringLiteral("GnomeTextEditor"), QStringLiteral("gnome-text-editor"),
        [](const QTemporaryDir&) { return QStringList { QStringLiteral("--standalone") }; },
        QStringLiteral("harbour.txt"), plainLines, nullptr, true, 60 };
}

inline DocumentApp::Kind kwrite()
{
    return DocumentApp::Kind { QStringLiteral("KWrite"), QStringLiteral("kwrite"),
        [](const QTemporaryDir&) { return QStringList {}; }, QStringLiteral("harbour.txt"), plainLines, nullptr,
        false, 60 };
}

} // namespace plim::test
