#include "platform/linux/InotifyFolderEvents.h"

#include <QFile>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>

namespace plim {

namespace {

    constexpr std::uint32_t folderMask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM
        | IN_MOVED_TO | IN_DELETE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

    // Reads every queued event; true when there was at least one.
    bool drain(int fd)
    {
        alignas(inotify_event) std::array<char, 4096> buffer {};
        bool any = false;
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n > 0) {
                any = true;
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return any;
        }
    }

} // namespace

ObserverToken InotifyFolderEvents::watch(const QString& folder, std::function<void()> onChange)
{
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    const QByteArray path = QFile::encodeName(folder);
    if (::inotify_add_watch(fd, path.constData(), folderMask) < 0) {
        ::close(fd);
        return {};
    }
    auto notifier = std::make_shared<QSocketNotifier>(fd, QSocketNotifier::Read);
    // The notifier fires on the turn of the event loop after the kernel queued the events, so
    // the call is never made inside the write that caused it.
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
        [fd, onChange = std::move(onChange)] {
            if (drain(fd)) {
                onChange();
            }
        });
    return ObserverToken([notifier, fd]() mutable {
        notifier->setEnabled(false);
        notifier.reset();
        ::close(fd);
    });
}

} // namespace plim
