#pragma once

// Firefox ESR started as a partner of a desktop test or benchmark: on a fresh profile with no
// first-run pages, no session to restore, no hidden new-tab page and accessibility on, its first
// window at a size of the caller's choosing.
#include <QFile>
#include <QProcessEnvironment>
#include <QRect>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace plim::test {

inline QString firefoxProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("firefox-esr"));
}

// Writes the profile's preferences into `directory`, and the remembered window state: a first
// window fills the screen, maximised, and a maximised window takes no size from outside, so it
// is opened at `geometry` instead. False when a file cannot be written.
inline bool writeFirefoxProfile(const QString& directory, QRect geometry)
{
    QFile prefs(directory + QStringLiteral("/user.js"));
    if (!prefs.open(QIODevice::WriteOnly)) {
        return false;
    }
    prefs.write(R"(user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("browser.newtab.preload", false);
user_pref("browser.sessionstore.resume_from_crash", false);
user_pref("browser.tabs.warnOnClose", false);
user_pref("app.update.enabled", false);
user_pref("general.smoothScroll", false);
user_pref("accessibility.force_disabled", -1);
// On a busy desktop a page answers late, and the bar that says so would push the page down.
user_pref("dom.ipc.reportProcessHangs", false);
)");
    prefs.close();
    QFile windowState(directory + QStringLiteral("/xulstore.json"));
    if (!windowState.open(QIODevice::WriteOnly)) {
        return false;
    }
    windowState.write(QStringLiteral(R"({"chrome://browser/content/browser.xhtml":{"main-window":)"
                                     R"({"screenX":"%1","screenY":"%2","width":"%3","height":"%4",)"
                                     R"("sizemode":"normal"}}})")
            .arg(geometry.x())
            .arg(geometry.y())
            .arg(geometry.width())
            .arg(geometry.height())
            .toUtf8());
    return windowState.error() == QFile::NoError;
}

// The environment to start it in: the accessibility tree is built for clients on the bus from
// the start, and a crash asks nobody anything.
inline QProcessEnvironment firefoxEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GNOME_ACCESSIBILITY"), QStringLiteral("1"));
    environment.insert(QStringLiteral("MOZ_CRASHREPORTER_DISABLE"), QStringLiteral("1"));
    return environment;
}

// Its arguments: a browser of its own on `profile`, showing `address`.
inline QStringList firefoxArguments(const QString& profile, const QString& address)
{
    return { QStringLiteral("--no-remote"), QStringLiteral("--new-instance"), QStringLiteral("--profile"), profile,
        address };
}

} // namespace plim::test
