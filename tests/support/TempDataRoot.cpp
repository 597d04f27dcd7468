/*
 * Makes the temporary folders first, then points the XDG variables at them and keeps the former
 * values, which the destructor puts back before the folder itself is removed.
 */
#include "support/TempDataRoot.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace plim::test {

namespace {

// An empty optional means the variable was unset, which differs from set but empty; restore relies
// on this.
std::optional<QByteArray> take(const char* name, const QString& value)
{
    std::optional<QByteArray> old;
    if (qEnvironmentVariableIsSet(name)) {
        old = qgetenv(name);
    }
    qputenv(name, QFile::encodeName(value));
    return old;
}

void restore(const char* name, const std::optional<QByteArray>& old)
{
    if (old) {
        qputenv(name, *old);
    } else {
        qunsetenv(name);
    }
}

} // namespace

TempDataRoot::TempDataRoot()
{
    if (!m_dir.isValid()) {
        throw std::runtime_error("cannot make a temporary folder: " + m_dir.errorString().toStdString());
    }
    const QDir dir(root());
    if (!dir.mkpath(QStringLiteral("data")) || !dir.mkpath(QStringLiteral("config"))
        || !dir.mkpath(QStringLiteral("runtime"))
        || !QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        throw std::runtime_error("cannot make the folders of a temporary data root");
    }
    // The environment changes only after the last throw above, because a constructor that throws
    // never gets its destructor run to undo it.
    m_oldDataHome = take("XDG_DATA_HOME", dataHome());
    m_oldConfigHome = take("XDG_CONFIG_HOME", configHome());
    m_oldRuntimeDir = take("XDG_RUNTIME_DIR", runtimeDir());
}

TempDataRoot::~TempDataRoot()
{
    restore("XDG_DATA_HOME", m_oldDataHome);
    restore("XDG_CONFIG_HOME", m_oldConfigHome);
    restore("XDG_RUNTIME_DIR", m_oldRuntimeDir);
}

} // namespace plim::test
