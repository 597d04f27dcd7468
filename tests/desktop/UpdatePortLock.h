#pragma once
// The test builds' update feed is served on one fixed port of this machine (it is built into
// them), so tests that serve it take turns even when they run side by side, on desktops of their
// own or from other checkouts: each holds a lock on one file for as long as it serves.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace plim::desktop {

class UpdatePortLock {
public:
    UpdatePortLock()
        : m_fd(::open("/tmp/plim-update-test-port.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666))
    {
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0) {
            }
        }
    }
    ~UpdatePortLock()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    UpdatePortLock(const UpdatePortLock&) = delete;
    UpdatePortLock& operator=(const UpdatePortLock&) = delete;

private:
    int m_fd;
};

} // namespace plim::desktop
