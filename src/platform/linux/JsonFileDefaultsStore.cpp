#include "platform/linux/JsonFileDefaultsStore.h"

#include "model/JsonWriter.h"
#include "platform/AtomicFile.h"
#include "platform/DefaultsSuiteName.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace plim {

namespace {

using nlohmann::json;

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

json doubleToJson(double value)
{
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    return value;
}

std::optional<double> doubleFromJson(const json& value)
{
    if (value.is_number()) {
        return value.get<double>();
    }
    if (value == "nan") {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (value == "inf") {
        return std::numeric_limits<double>::infinity();
    }
    if (value == "-inf") {
        return -std::numeric_limits<double>::infinity();
    }
    return std::nullopt;
}

json encode(const DefaultsValue& value)
{
    struct Encoder {
        json operator()(bool v) const { return { { "type", "bool" }, { "value", v } }; }
        json operator()(qint64 v) const { return { { "type", "integer" }, { "value", std::int64_t(v) } }; }
        json operator()(double v) const { return { { "type", "double" }, { "value", doubleToJson(v) } }; }
        json operator()(const QString& v) const { return { { "type", "string" }, { "value", utf8(v) } }; }
        json operator()(const QByteArray& v) const
        {
            return { { "type", "data" }, { "value", v.toBase64().toStdString() } };
        }
        json operator()(const QStringList& v) const
        {
            json items = json::array();
            for (const QString& item : v) {
                items.push_back(utf8(item));
            }
            return { { "type", "stringList" }, { "value", std::move(items) } };
        }
    };
    return std::visit(Encoder {}, value);
}

std::optional<DefaultsValue> decode(const json& entry)
{
    if (!entry.is_object() || !entry.contains("type") || !entry.contains("value")
        || !entry["type"].is_string()) {
        return std::nullopt;
    }
    const std::string type = entry["type"].get<std::string>();
    const json& value = entry["value"];
    if (type == "bool" && value.is_boolean()) {
        return value.get<bool>();
    }
    if (type == "integer" && value.is_number_integer()) {
        // An unsigned number beyond the signed range does not fit.
        if (value.is_number_unsigned()
            && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max())) {
            return std::nullopt;
        }
        return qint64(value.get<std::int64_t>());
    }
    if (type == "double") {
        if (const auto number = doubleFromJson(value)) {
            return *number;
        }
        return std::nullopt;
    }
    if (type == "string" && value.is_string()) {
        return fromUtf8(value.get<std::string>());
    }
    if (type == "data" && value.is_string()) {
        const std::string text = value.get<std::string>();
        auto decoded = QByteArray::fromBase64Encoding(
            QByteArray::fromStdString(text), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            return std::nullopt;
        }
        return decoded.decoded;
    }
    if (type == "stringList" && value.is_array()) {
        QStringList items;
        for (const json& item : value) {
            if (!item.is_string()) {
                return std::nullopt;
            }
            items.append(fromUtf8(item.get<std::string>()));
        }
        return items;
    }
    return std::nullopt;
}

} // namespace

JsonFileDefaultsStore::JsonFileDefaultsStore(QString filePath, Log& log)
    : m_filePath(std::move(filePath))
    , m_log(log, QStringLiteral("defaults"))
{
}

std::map<QString, DefaultsValue> JsonFileDefaultsStore::load()
{
    std::map<QString, DefaultsValue> values;
    QFile file(m_filePath);
    if (!file.exists()) {
        return values;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        m_log.error(QStringLiteral("cannot read %1: %2").arg(m_filePath, file.errorString()));
        return values;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    const json document = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (document.is_discarded()) {
        setAside(QStringLiteral("is not valid JSON"));
        return values;
    }
    if (!document.is_object()) {
        setAside(QStringLiteral("is not a JSON object"));
        return values;
    }
    for (const auto& [key, entry] : document.items()) {
        if (auto value = decode(entry)) {
            values.emplace(fromUtf8(key), std::move(*value));
        } else {
            m_log.error(QStringLiteral("skipped the entry %1 of %2: unknown or ill-typed value")
                            .arg(fromUtf8(key), m_filePath));
        }
    }
    return values;
}

void JsonFileDefaultsStore::save(const std::map<QString, DefaultsValue>& values)
{
    json document = json::object();
    for (const auto& [key, value] : values) {
        document[utf8(key)] = encode(value);
    }
    QByteArray bytes;
    try {
        bytes = JsonWriter::writeBytes(
            document, { JsonLayout::pretty, JsonKeyOrder::sorted, JsonSlashes::plain });
    } catch (const JsonWriteError& error) {
        m_log.error(QStringLiteral("cannot save settings: %1").arg(error.message()));
        return;
    }
    bytes.append('\n');
    try {
        // The settings folder holds nothing for other users to read.
        createFolders(QFileInfo(m_filePath).absolutePath(), 0700);
        writeFileAtomically(m_filePath, bytes, 0600);
    } catch (const AtomicFileError& error) {
        m_log.error(QStringLiteral("cannot save settings: %1").arg(error.message()));
    }
}

void JsonFileDefaultsStore::setAside(const QString& reason)
{
    const QString aside
        = QStringLiteral("%1.damaged-%2").arg(m_filePath).arg(QDateTime::currentMSecsSinceEpoch());
    if (QFile::rename(m_filePath, aside)) {
        m_log.error(QStringLiteral("settings file %1 %2; set aside as %3, starting empty")
                        .arg(m_filePath, reason, aside));
    } else {
        m_log.error(QStringLiteral("settings file %1 %2 and could not be set aside; starting empty")
                        .arg(m_filePath, reason));
    }
}

QString JsonFileDefaultsStore::defaultConfigDirectory()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
    return base + QStringLiteral("/Plim");
}

std::unique_ptr<JsonFileDefaultsStore> JsonFileDefaultsStore::openStandard(const QString& configDir, Log& log)
{
    return std::make_unique<JsonFileDefaultsStore>(
        configDir + QLatin1Char('/') + QLatin1String(Log::subsystem) + QStringLiteral(".json"), log);
}

std::unique_ptr<JsonFileDefaultsStore> JsonFileDefaultsStore::openSuite(
    const QString& configDir, const QString& suiteName, Log& log)
{
    if (!isAcceptableDefaultsSuiteName(suiteName)) {
        return nullptr;
    }
    return std::make_unique<JsonFileDefaultsStore>(
        configDir + QLatin1Char('/') + suiteName + QStringLiteral(".json"), log);
}

} // namespace plim
