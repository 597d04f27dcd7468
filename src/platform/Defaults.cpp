/*
 * Answers settings from two layers held in memory: values loaded from the store at construction,
 * and registered defaults that show through where nothing is stored. Typed getters all go through
 * value() and then check the type. Changes update memory first, then save the whole map, then emit
 * the signal.
 */
#include "platform/Defaults.h"

namespace plim {

namespace {

// No conversion takes place: a qint64 5 asked for as a double gives nothing, not 5.0.
template <typename T> std::optional<T> typed(const std::optional<DefaultsValue>& value)
{
    if (value) {
        if (const T* item = std::get_if<T>(&*value)) {
            return *item;
        }
    }
    return std::nullopt;
}

} // namespace

// The store must not be null, and m_store must be declared before m_values, whose initializer
// loads through it.
Defaults::Defaults(std::unique_ptr<DefaultsStore> store, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_values(m_store->load())
{
}

Defaults::~Defaults() = default;

void Defaults::registerDefaults(const std::map<QString, DefaultsValue>& defaults)
{
    for (const auto& [key, value] : defaults) {
        // Registering a key again replaces its earlier default; nothing is saved or signalled.
        m_registered.insert_or_assign(key, value);
    }
}

// A stored value hides the registered default even when its type is not the one asked for:
// the reader then gets nothing, exactly as if the key were stored with a value it cannot use.
std::optional<DefaultsValue> Defaults::value(const QString& key) const
{
    if (const auto stored = m_values.find(key); stored != m_values.end()) {
        return stored->second;
    }
    if (const auto registered = m_registered.find(key); registered != m_registered.end()) {
        return registered->second;
    }
    return std::nullopt;
}

std::optional<bool> Defaults::boolValue(const QString& key) const
{
    return typed<bool>(value(key));
}

std::optional<qint64> Defaults::integerValue(const QString& key) const
{
    return typed<qint64>(value(key));
}

std::optional<double> Defaults::doubleValue(const QString& key) const
{
    return typed<double>(value(key));
}

std::optional<QString> Defaults::stringValue(const QString& key) const
{
    return typed<QString>(value(key));
}

std::optional<QByteArray> Defaults::dataValue(const QString& key) const
{
    return typed<QByteArray>(value(key));
}

std::optional<QStringList> Defaults::stringListValue(const QString& key) const
{
    return typed<QStringList>(value(key));
}

bool Defaults::hasStoredValue(const QString& key) const
{
    // Registered defaults don't count here, so value() may answer for a key this denies.
    return m_values.contains(key);
}

void Defaults::set(const QString& key, DefaultsValue value)
{
    m_values.insert_or_assign(key, std::move(value));
    m_store->save(m_values);
    emit changed(key);
}

void Defaults::remove(const QString& key)
{
    // Removing a key that isn't stored neither saves nor signals. Otherwise listeners reading the
    // key again get its registered default, if any.
    if (m_values.erase(key) == 0) {
        return;
    }
    m_store->save(m_values);
    emit changed(key);
}

} // namespace plim
