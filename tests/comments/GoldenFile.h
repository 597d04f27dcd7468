#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace plim::test {

// A file of tests/comments/golden/, the exact bytes other tools rely on.
inline QByteArray goldenFile(const QString& name)
{
    const QString folder = QStringLiteral(PLIM_GOLDEN_DIR) + QLatin1Char('/');
    QFile file(folder + name);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray("(missing golden file ") + name.toUtf8() + ')';
    }
    return file.readAll();
}

} // namespace plim::test
