#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <variant>

namespace plim {

// A value stored in the user defaults. Integers are 64-bit; "data" is raw bytes.
using DefaultsValue = std::variant<bool, qint64, double, QString, QByteArray, QStringList>;

// Where the values of a `Defaults` live: in memory (tests) or in a JSON file (the program).
class DefaultsStore {
public:
    virtual ~DefaultsStore() = default;
    virtual std::map<QString, DefaultsValue> load() = 0;
    // Persists the whole map. Failing to persist is logged by the store, never thrown:
    // the in-memory value stays in effect.
    virtual void save(const std::map<QString, DefaultsValue>& values) = 0;
};

// The user defaults: typed values by dotted key ("clipboard.historyPaused"), falling back to
// registered defaults. A value stored with another type reads as absent.
// Main thread only; `changed` is emitted synchronously after every set and after every removal
// of a stored value (removing a key that holds nothing changes nothing and says nothing).
class Defaults : public QObject {
    Q_OBJECT
public:
    explicit Defaults(std::unique_ptr<DefaultsStore> store, QObject* parent = nullptr);
    ~Defaults() override;
    Defaults(const Defaults&) = delete;
    Defaults& operator=(const Defaults&) = delete;

    // Values read when nothing is stored under a key. Registering never writes the store.
    void registerDefaults(const std::map<QString, DefaultsValue>& defaults);

    std::optional<DefaultsValue> value(const QString& key) const;
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> integerValue(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QByteArray> dataValue(const QString& key) const;
    std::optional<QStringList> stringListValue(const QString& key) const;

    // True when a value (not a registered default) is stored under `key`.
    bool hasStoredValue(const QString& key) const;

    void set(const QString& key, DefaultsValue value);
    void remove(const QString& key);

signals:
    void changed(const QString& key);

private:
    std::unique_ptr<DefaultsStore> m_store;
    std::map<QString, DefaultsValue> m_values;
    std::map<QString, DefaultsValue> m_registered;
};

} // namespace plim
