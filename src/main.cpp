// The composition root: the only place that picks the real backends.
#include "model/AppPaths.h"
#include "platform/Defaults.h"
#include "platform/linux/JsonFileDefaultsStore.h"
#include "platform/linux/QtClock.h"
#include "platform/linux/QtScheduler.h"
#include "platform/linux/StderrLog.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plim"));
    QApplication::setQuitOnLastWindowClosed(false);

    plim::QtClock clock;
    plim::QtScheduler scheduler;
    plim::StderrLog log;
    plim::Logger appLog(log, QStringLiteral("app"));

    plim::Defaults defaults(plim::JsonFileDefaultsStore::openStandard(
        plim::JsonFileDefaultsStore::defaultConfigDirectory(), log));

    try {
        const plim::AppPaths paths = plim::AppPaths::makeDefault();
        appLog.info(QStringLiteral("data root %1").arg(paths.root));
    } catch (const plim::Error& error) {
        appLog.fault(QStringLiteral("Failed to open storage: %1").arg(error.message()));
        return 1;
    }

    appLog.notice(QStringLiteral("started"));
    return app.exec();
}
