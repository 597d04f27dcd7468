#pragma once

#include "platform/PasteboardData.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

struct xcb_connection_t;

namespace plim {

class X11Connection;

// Reads another program's CLIPBOARD selection through an X connection of our own, never through
// Qt's: Qt's clipboard may only be read on the main thread, and it fetches all of the data before
// anyone may look at its size (a 200 MB text held the main loop for seconds).
//
// Sizes come first. The owner's answer announces its size before a byte is fetched: the length
// of the property it wrote, or, for an incremental transfer, the lower bound it states. Data over
// the limit is refused without its transfer; an incremental transfer that grows past the limit
// is abandoned.
//
// Thread-safe: reads may run from any thread, at the same time, each through a window of its own
// that is destroyed afterwards (which also ends an abandoned transfer for the owner). The
// connection is made with the reader and made again after it breaks; a read that finds it
// busy with another read (a long transfer on another thread) makes one of its own rather than
// wait. Every wait for the owner is bounded by the time-out. Nothing throws: what cannot be read
// is absent.
class X11SelectionReader {
public:
    // What the owner gave for one target.
    struct Reply {
        PasteboardData data;
        QByteArray type; // the type the owner gave its data (UTF8_STRING, STRING, image/png, …)
    };

    // `displayName` empty for $DISPLAY.
    explicit X11SelectionReader(int timeoutMilliseconds = 5000, QByteArray displayName = {});
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    // The clipboard's data as the first of `targets` (X target names) that the owner converts,
    // at most `maxBytes` of it. Absent when no target is converted, and, given `ownedSince` (the
    // server's time at which the content to read became the selection's), when the selection
    // has had a newer owner since, before the owner answered: the answer could then be the
    // newer content, credited to the older. Where the server has XFixes, the reader follows
    // the owner's changes from when it is made, as the X server orders them.
    Reply read(
        const QStringList& targets, std::int64_t maxBytes, std::optional<std::uint32_t> ownedSince = {});

    // A length, in 32-bit units, that no property reaches.
    static constexpr std::uint32_t wholeProperty = 0x1fffffff;
    // The 32-bit units a property of `bytes` takes, rounded up; no more than wholeProperty,
    // whatever the size (a read without a limit asks for the whole property), and none for none.
    static std::uint32_t unitsFor(std::int64_t bytes);

private:
    // What one connection has been told of the selection's owners.
    struct OwnerChanges {
        std::uint8_t eventType = 0; // XFixes' selection event on that connection; 0 without XFixes
        std::optional<std::uint32_t> latest; // the server's time of the newest owner told of
        // Within the read under way: an owner took the selection after the server had a request of
        // ours for it, so the owner asked for is gone whatever the times say.
        bool overtaken = false;
    };
    static OwnerChanges followOwnerChanges(X11Connection& server);
    Reply readFirst(X11Connection& connection, OwnerChanges& changes, const QStringList& targets,
        std::int64_t maxBytes, std::optional<std::uint32_t> ownedSince) const;
    Reply readTarget(X11Connection& connection, OwnerChanges& changes, const QString& target,
        std::int64_t maxBytes, std::optional<std::uint32_t> ownedSince) const;
    bool connected();
    // The name of a type atom, asked of the server once for the display: atoms stay for its life.
    QByteArray typeName(xcb_connection_t* connection, std::uint32_t atom) const;

    int m_timeoutMilliseconds;
    QByteArray m_displayName;
    std::mutex m_mutex; // held while the shared connection is in use
    std::unique_ptr<X11Connection> m_connection;
    OwnerChanges m_shared; // of m_connection
    mutable std::mutex m_typeNamesMutex;
    mutable std::map<std::uint32_t, QByteArray> m_typeNames;
};

} // namespace plim
