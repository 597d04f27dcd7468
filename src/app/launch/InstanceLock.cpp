#include "app/launch/InstanceLock.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace plim {

QString InstanceLock::lockPath(const QString& directory, const QString& bundleIdentifier)
{
    return QDir(directory).filePath(bundleIdentifier + QStringLiteral(".instance.lock"));
}

InstanceLock InstanceLock::acquire(const QString& directory, const QString& bundleIdentifier)
{
    const QString path = lockPath(directory, bundleIdentifier);
    const QByteArray encoded = QFile::encodeName(path);
    const int descriptor = ::open(encoded.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return InstanceLock(Outcome::cannotOpen, -1, path);
    }
    // O_NOFOLLOW only guards the last component, and O_CREAT happily opens what is already there:
    // a fifo or a device would block or misbehave, and a file of another user (left in a shared
    // folder) must not decide whether we run.
    struct stat info { };
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(descriptor);
        return InstanceLock(Outcome::cannotOpen, -1, path);
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        // Whatever the reason, someone else has it; there is no retry.
        ::close(descriptor);
        return InstanceLock(Outcome::heldElsewhere, -1, path);
    }
    return InstanceLock(Outcome::acquired, descriptor, path);
}

InstanceLock::InstanceLock(Outcome outcome, int descriptor, QString path)
    : m_outcome(outcome)
    , m_descriptor(descriptor)
    , m_path(std::move(path))
{
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : m_outcome(other.m_outcome)
    , m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_path(std::move(other.m_path))
{
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept
{
    if (this != &other) {
        close();
        m_outcome = other.m_outcome;
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

InstanceLock::~InstanceLock()
{
    close();
}

void InstanceLock::close()
{
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

} // namespace plim
