#pragma once

#include "model/Date.h"
#include "model/Rect.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace plim {

// Folds the fields of a record into one hash, in the order they are added. Hash values are never
// stored or exchanged, so the mixing only has to be consistent within one run.
//
// An optional contributes a presence marker before its value, so "absent" and "present but
// empty" differ. Doubles hash -0 as 0, matching operator== on them.
class Hasher {
public:
    explicit Hasher(std::size_t seed = 0)
        : m_state(seed)
    {
    }

    template <typename T> Hasher& add(const T& value)
    {
        mix(hashOf(value));
        return *this;
    }

    template <typename T> Hasher& add(const std::optional<T>& value)
    {
        mix(value.has_value() ? 1 : 0);
        if (value) {
            add(*value);
        }
        return *this;
    }

    template <typename T> Hasher& add(const QList<T>& values)
    {
        mix(std::size_t(values.size()));
        for (const T& value : values) {
            add(value);
        }
        return *this;
    }

    std::size_t result() const { return m_state; }

private:
    static std::size_t hashOf(double value) { return ::qHash(value == 0 ? 0.0 : value); }
    static std::size_t hashOf(const Date& date) { return hashOf(date.secondsSince1970); }
    static std::size_t hashOf(const Rect& rect)
    {
        return Hasher()
            .add(rect.origin.x)
            .add(rect.origin.y)
            .add(rect.size.width)
            .add(rect.size.height)
            .result();
    }
    static std::size_t hashOf(const QString& text) { return ::qHash(text); }
    static std::size_t hashOf(const QUrl& url) { return ::qHash(url); }
    static std::size_t hashOf(const QUuid& uuid) { return ::qHash(uuid); }

    template <typename T> static std::size_t hashOf(const T& value)
    {
        if constexpr (std::is_enum_v<T>) {
            return ::qHash(static_cast<std::underlying_type_t<T>>(value));
        } else if constexpr (std::is_same_v<T, bool>) {
            return value ? 1 : 2;
        } else if constexpr (std::is_integral_v<T>) {
            return ::qHash(static_cast<qint64>(value));
        } else {
            // Qt's overloads live in the global namespace; records of ours are found by argument.
            using ::qHash;
            return qHash(value);
        }
    }

    void mix(std::size_t hash)
    {
        // The 64-bit golden-ratio combiner: cheap, and order-sensitive.
        m_state ^= hash + std::size_t(0x9e3779b97f4a7c15ULL) + (m_state << 6) + (m_state >> 2);
    }

    std::size_t m_state;
};

} // namespace plim
