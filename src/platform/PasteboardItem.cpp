/*
 * Finds a type by scanning the list from the front; setData never adds a second entry for a type,
 * so data can stop at the first match.
 */
#include "platform/PasteboardItem.h"

namespace plim {

void PasteboardItem::setData(const QString& type, const QByteArray& data)
{
    for (auto& entry : entries) {
        if (entry.first == type) {
            entry.second = data;
            return;
        }
    }
    entries.append({ type, data });
}

QStringList PasteboardItem::types() const
{
    QStringList out;
    out.reserve(entries.size());
    for (const auto& entry : entries) {
        out.append(entry.first);
    }
    return out;
}

std::optional<QByteArray> PasteboardItem::data(const QString& type) const
{
    for (const auto& entry : entries) {
        if (entry.first == type) {
            return entry.second;
        }
    }
    // Distinct from a type set with empty bytes, which gives an empty array.
    return std::nullopt;
}

} // namespace plim
