#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace plim {

// One item of the pasteboard as a reader sees it: the types it advertises, and its data per type
// fetched only when asked for, since another program may offer many costly conversions of one
// picture. Answers describe the content at the time Pasteboard::items() was called as long as
// the pasteboard has not changed since; after a change they may describe the new content or
// nothing. Main thread, like the pasteboard it came from.
class PasteboardReadItem {
public:
    virtual ~PasteboardReadItem() = default;

    // Every type identifier the item advertises, in the order the pasteboard reports them.
    virtual QStringList types() const = 0;

    // The data of one type; none when the item does not have it or it could not be obtained.
    // An advertised type may still give none.
    virtual std::optional<QByteArray> data(const QString& type) const = 0;
};

} // namespace plim
