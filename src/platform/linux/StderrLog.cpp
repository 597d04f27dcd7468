/*
 * Turns each message at or above the minimum level into one escaped UTF-8 line and writes it under
 * a lock.
 */
#include "platform/linux/StderrLog.h"

#include <QDateTime>

namespace plim {

StderrLog::StderrLog(std::ostream& out, LogLevel minimumLevel)
    : m_out(out)
    , m_minimumLevel(minimumLevel)
{
}

void StderrLog::write(LogLevel level, const QString& category, const QString& message)
{
    if (level < m_minimumLevel) {
        return;
    }
    QString text = message;
    // Backslashes go first, or those added for line breaks would be doubled too.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"));
    // One arg call fills all places at once, so a "%1" inside a message stays as text.
    const QString line
        = QStringLiteral("%1 %2[%3] %4: %5\n")
              .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), QLatin1String(subsystem),
                  category, QLatin1String(logLevelName(level)), text);
    const QByteArray bytes = line.toUtf8();
    std::lock_guard lock(m_mutex);
    m_out.write(bytes.constData(), bytes.size());
    m_out.flush();
}

} // namespace plim
