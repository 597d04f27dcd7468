#pragma once

// What every desktop test that opens a real editor on a file of its own does first: write the
// file, and start the editor on the accessibility bus.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

namespace plim::test {

// Writes `bytes` to `path` whole; false when any of it could not be written.
inline bool writeDocument(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == qint64(bytes.size());
}

// This process's environment for an editor on the real display: Qt applications join the
// accessibility bus (Qt 5 only when asked) and leave the tests' offscreen platform behind.
inline QProcessEnvironment accessibleEditorEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return environment;
}

} // namespace plim::test
