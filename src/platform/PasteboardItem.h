#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace plim {

// One item to put on the pasteboard: data under type identifiers ("public.utf8-plain-text",
// "public.png", …), kept in the order the types were first set. A plain value.
struct PasteboardItem {
    QList<std::pair<QString, QByteArray>> entries;

    // Replaces the data of a type already set, keeping its place; otherwise appends.
    void setData(const QString& type, const QByteArray& data);
    QStringList types() const;
    std::optional<QByteArray> data(const QString& type) const;

    bool operator==(const PasteboardItem&) const = default;
};

} // namespace plim
