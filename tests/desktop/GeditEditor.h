#pragma once

// gedit (Debian's GNOME text editor, GTK 3) as a desktop test's partner: its text views sit in a
// tabbed container (a GtkNotebook whose only page has no tab showing), which stops GTK's own hit
// test, and it names its document only in its window title. Each file is opened in a window of
// its own at a place the test chooses; the editor keeps its settings in memory, so nothing of an
// earlier run comes back. Needs a window manager for activation.
#include "PlimProgramFixture.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>

namespace plim::test {

class GeditEditor {
public:
    static bool installed() { return !QStandardPaths::findExecutable(QStringLiteral("gedit")).isEmpty(); }

    GeditEditor() = default;
    GeditEditor(const GeditEditor&) = delete;
    GeditEditor& operator=(const GeditEditor&) = delete;
    ~GeditEditor()
    {
        // The session bus may have started the editor itself; it was started for this test all
        // the same.
        if (m_editor) {
            ::kill(pid_t(*m_editor), SIGTERM);
        }
        for (QProcess* process : m_processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
            delete process;
        }
    }

    // The title gedit gives the window of `name` in the editor's folder.
    QString titleOf(const QString& name) const
    {
        return name + QStringLiteral(" (") + m_folder.path() + QStringLiteral(") - gedit");
    }

    // Writes `text` to the file `name`, opens it in a new window of the editor at (x, y) with the
    // given size and brings that window to the front; its text view on the accessibility bus, or
    // none (with the reason as a test failure).
    std::optional<AXUIElement> open(Accessibility& accessibility, const QString& name, const QString& text,
        QRect geometry)
    {
        QFile file(m_folder.filePath(name));
        if (!m_folder.isValid() || !file.open(QIODevice::WriteOnly)
            || file.write(text.toUtf8()) != qint64(text.toUtf8().size())) {
            ADD_FAILURE() << "the file could not be written";
            return std::nullopt;
        }
        file.close();
        auto* process = new QProcess;
        m_processes.push_back(process);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A second window goes to the running editor, which opens it and lets this one go.
        process->start(QStringLiteral("gedit"), { QStringLiteral("--new-window"), file.fileName() });
        if (!process->waitForStarted(5000)) {
            ADD_FAILURE() << "gedit did not start";
            return std::nullopt;
        }
        const QString title = titleOf(name);
        const QStringList window { QStringLiteral("search"), QStringLiteral("--name"),
            QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$') };
        const bool placed = atspitest::waitFor(
            [&] {
                return xdotool(window
                    + QStringList { QStringLiteral("windowsize"), QString::number(geometry.width()),
                        QString::number(geometry.height()), QStringLiteral("windowmove"),
                        QString::number(geometry.x()), QString::number(geometry.y()) });
            },
            60000);
        if (!placed) {
            ADD_FAILURE() << "gedit showed no window for " << name.toStdString();
            return std::nullopt;
        }
        if (!m_editor) {
            // The window can be found by its title a moment before it says whose it is.
            int pid = 0;
            atspitest::waitFor(
                [&] {
                    const std::optional<QByteArray> owner = runToEnd(
                        QStringLiteral("xdotool"), window + QStringList { QStringLiteral("getwindowpid") });
                    pid = owner ? owner->trimmed().toInt() : 0;
                    return pid > 0;
                },
                10000);
            if (pid <= 0) {
                ADD_FAILURE() << "the window of " << name.toStdString() << " names no process";
                return std::nullopt;
            }
            m_editor = ProcessId(pid);
        }
        std::optional<AXUIElement> view;
        std::optional<Rect> frame;
        const bool shown = atspitest::waitFor(
            [&] {
                view = textViewOf(accessibility, title);
                frame = view ? atspitest::frameOf(accessibility, *view) : std::nullopt;
                return frame && frame->minX() >= geometry.x() && frame->minY() >= geometry.y()
                    && frame->maxX() <= geometry.x() + geometry.width() + 1
                    && frame->maxY() <= geometry.y() + geometry.height() + 40;
            },
            30000);
        if (!shown) {
            ADD_FAILURE() << "the text of " << name.toStdString() << " never showed in place on the bus: "
                          << (frame ? QStringLiteral("it shows at %1, %2, %3 x %4")
                                          .arg(frame->minX())
                                          .arg(frame->minY())
                                          .arg(frame->width())
                                          .arg(frame->height())
                                          .toStdString()
                                    : std::string(view ? "it has no frame" : "no view"));
            return std::nullopt;
        }
        // In front, as when the user works in it (the window manager does not always give a new
        // window the focus at once).
        if (!atspitest::waitFor([&] {
                xdotool(window + QStringList { QStringLiteral("windowactivate") });
                return activeWindowName() == title;
            })) {
            ADD_FAILURE() << "the window of " << name.toStdString() << " did not come to the front";
            return std::nullopt;
        }
        return view;
    }

    // The text view of the window titled `title`, through the tabbed container.
    std::optional<AXUIElement> textViewOf(Accessibility& accessibility, const QString& title) const
    {
        const AXUIElement application = accessibility.createApplication(pid());
        for (const AXUIElement& window : atspitest::childrenOf(accessibility, application)) {
            if (atspitest::stringOf(accessibility, window, QStringLiteral("AXTitle")) == title) {
                // Far down, past the menus the window keeps ready.
                return atspitest::findElement(accessibility, window,
                    atspitest::withRole(accessibility, QStringLiteral("AXTextArea")), 3000);
            }
        }
        return std::nullopt;
    }

    // The middle of the characters of `range` in `view`, on screen.
    static std::optional<Point> middleOf(Accessibility& accessibility, const AXUIElement& view, AXRange range)
    {
        const AXResult<AXValue> bounds = accessibility.copyParameterizedAttributeValue(
            view, QStringLiteral("AXBoundsForRange"), AXValue::fromRange(range));
        if (!bounds.ok() || !bounds->asRect()) {
            return std::nullopt;
        }
        return Point { bounds->asRect()->midX(), bounds->asRect()->midY() };
    }

    // The editor's process, which holds every window: the first one started, or the one the
    // session bus started for it (each later one hands its file to it and ends).
    ProcessId pid() const { return m_editor.value_or(ProcessId(0)); }

private:
    QTemporaryDir m_folder;
    std::vector<QProcess*> m_processes;
    std::optional<ProcessId> m_editor;
};

} // namespace plim::test
