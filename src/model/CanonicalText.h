#pragma once

#include <QString>

#include <cstddef>
#include <optional>

namespace plim {

// Text equality as the records of a capture define it: canonically equivalent strings are equal,
// so a precomposed "é" matches "e" followed by a combining acute accent. Plain QString equality
// compares UTF-16 units and would tell them apart.
bool canonicallyEqual(const QString& a, const QString& b);
bool canonicallyEqual(const std::optional<QString>& a, const std::optional<QString>& b);

// The form both sides are compared in (NFC); hash this to stay consistent with canonicallyEqual.
QString canonicalForm(const QString& text);

} // namespace plim
