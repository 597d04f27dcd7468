#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace plim::test {

// A throw-away home for everything the program keeps on disk. For its lifetime
// XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR point at folders inside a fresh temporary
// folder (made, the runtime folder with mode 0700 as the desktop expects); the old values come
// back, and the folder goes, when it is destroyed. Not for tests that run in parallel threads
// of one process: the environment is the process's.
class TempDataRoot {
public:
    TempDataRoot();
    ~TempDataRoot();
    TempDataRoot(const TempDataRoot&) = delete;
    TempDataRoot& operator=(const TempDataRoot&) = delete;

    QString root() const { return m_dir.path(); }
    QString dataHome() const { return root() + QStringLiteral("/data"); }
    QString configHome() const { return root() + QStringLiteral("/config"); }
    QString runtimeDir() const { return root() + QStringLiteral("/runtime"); }

    // The program's own folders below them; not made here.
    QString plimDataRoot() const { return dataHome() + QStringLiteral("/Plim"); }
    QString plimConfigDirectory() const { return configHome() + QStringLiteral("/Plim"); }

private:
    QTemporaryDir m_dir;
    std::optional<QByteArray> m_oldDataHome;
    std::optional<QByteArray> m_oldConfigHome;
    std::optional<QByteArray> m_oldRuntimeDir;
};

} // namespace plim::test
