#pragma once

// gtk3-demo's entry demo as a desktop test's partner: a GTK 3 window ("Entry Buffer") with a
// plain text entry and a password entry that share one buffer, placed right of the Qt sample
// so that neither covers the other, and brought to the front.
#include "PlimProgramFixture.h"

#include <QStandardPaths>

namespace plim::test {

class GtkEntryDemo {
public:
    static inline const QString title = QStringLiteral("Entry Buffer");

    static bool installed() { return !QStandardPaths::findExecutable(QStringLiteral("gtk3-demo")).isEmpty(); }

    GtkEntryDemo() = default;
    GtkEntryDemo(const GtkEntryDemo&) = delete;
    GtkEntryDemo& operator=(const GtkEntryDemo&) = delete;
    ~GtkEntryDemo()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Starts the demo and waits until its window is in front (a window manager must run); an
    // empty text when it is, else what went wrong.
    QString start()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("gtk3-demo"), { QStringLiteral("--run=entry_buffer") });
        if (!m_process.waitForStarted(5000)) {
            return QStringLiteral("gtk3-demo did not start");
        }
        const QStringList window { QStringLiteral("search"), QStringLiteral("--sync"),
            QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$') };
        // Asked again: a window caught while the window manager takes it in can refuse the move.
        if (!waitFor([&] {
                return xdotool(window
                    + QStringList { QStringLiteral("windowmove"), QStringLiteral("700"), QStringLiteral("100") });
            })) {
            return QStringLiteral("the entry demo showed no window");
        }
        // The window manager does not always give a new window the focus at once: ask again
        // until the window has it.
        if (!waitFor([&] {
                xdotool(window + QStringList { QStringLiteral("windowactivate") });
                return activeWindowName() == title;
            })) {
            return QStringLiteral("the entry demo did not come to the front; active: ") + activeWindowName();
        }
        return {};
    }

    // The plain entry, or the password entry, once it is on the accessibility bus.
    std::optional<AXUIElement> entry(Accessibility& accessibility, bool password)
    {
        std::optional<AXUIElement> found;
        waitFor([&] {
            const AXUIElement application = accessibility.createApplication(ProcessId(m_process.processId()));
            found = atspitest::findElement(accessibility, application, [&](const AXUIElement& element) {
                return atspitest::stringOf(accessibility, element, QStringLiteral("AXRole"))
                    == QStringLiteral("AXTextField")
                    && (atspitest::stringOf(accessibility, element, QStringLiteral("AXSubrole"))
                           == QStringLiteral("AXSecureTextField"))
                    == password;
            });
            return found.has_value();
        });
        return found;
    }

private:
    QProcess m_process;
};

} // namespace plim::test
