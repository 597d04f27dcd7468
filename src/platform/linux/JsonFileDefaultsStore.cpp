#include "platform/linux/JsonFileDefaultsStore.h"

#include "model/JsonWriter.h"
#include "platform/AtomicFile.h"
#include "platform/DefaultsSuiteName.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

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

// One member of the file's top-level object as raw text: the key's string token and the
// value's text, neither parsed yet.
struct RawEntry {
    std::string_view key;
    std::string_view value;
};

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skipSpace(std::string_view text, std::size_t at)
{
    while (at < text.size() && isJsonSpace(text[at])) {
        ++at;
    }
    return at;
}

// Just past the closing quote of the string token that opens at `at`, or npos when it never closes.
std::size_t endOfString(std::string_view text, std::size_t at)
{
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// Where the member value that starts at `at` ends: the ',' or '}' that follows it outside any
// string or nesting, or npos when there is none.
std::size_t endOfValue(std::string_view text, std::size_t at)
{
    int depth = 0;
    std::size_t i = at;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            i = endOfString(text, i);
            if (i == std::string_view::npos) {
                return i;
            }
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0) {
                return c == '}' ? i : std::string_view::npos;
            }
            --depth;
        } else if (c == ',' && depth == 0) {
            return i;
        }
        ++i;
    }
    return std::string_view::npos;
}

std::string_view trimmed(std::string_view text)
{
    std::size_t begin = skipSpace(text, 0);
    std::size_t end = text.size();
    while (end > begin && isJsonSpace(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// The members of a file that the JSON parser refused as a whole, found by the object's
// punctuation alone. The parser refuses a whole document for one value it cannot hold (a number
// beyond the double range such as 1e400, a lone surrogate escape); splitting lets every other
// entry be read. Null when the text is not shaped like one object at all.
std::optional<std::vector<RawEntry>> splitObject(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::vector<RawEntry> entries;
    std::size_t at = skipSpace(text, 0);
    if (at >= text.size() || text[at] != '{') {
        return std::nullopt;
    }
    at = skipSpace(text, at + 1);
    if (at < text.size() && text[at] == '}') {
        ++at;
    } else {
        for (;;) {
            if (at >= text.size() || text[at] != '"') {
                return std::nullopt;
            }
            const std::size_t keyEnd = endOfString(text, at);
            if (keyEnd == std::string_view::npos) {
                return std::nullopt;
            }
            const std::string_view key = text.substr(at, keyEnd - at);
            at = skipSpace(text, keyEnd);
            if (at >= text.size() || text[at] != ':') {
                return std::nullopt;
            }
            const std::size_t valueEnd = endOfValue(text, at + 1);
            if (valueEnd == std::string_view::npos) {
                return std::nullopt;
            }
            entries.push_back({ key, trimmed(text.substr(at + 1, valueEnd - at - 1)) });
            at = valueEnd + 1;
            if (text[valueEnd] == '}') {
                break;
            }
            at = skipSpace(text, at);
        }
    }
    if (skipSpace(text, at) != text.size()) {
        return std::nullopt;
    }
    return entries;
}

std::string describeFailure(std::string_view text)
{
    try {
        [[maybe_unused]] const json parsed = json::parse(text);
    } catch (const json::exception& error) {
        return error.what();
    }
    return "unreadable";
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
    m_unread.clear();
    QFile file(m_filePath);
    if (!file.exists()) {
        return values;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        m_log.error(QStringLiteral("cannot read %1: %2").arg(m_filePath, file.errorString()));
        return values;
    }
    // Read one byte past the limit, so a file that grows while it is read is still caught.
    const QByteArray bytes = file.size() > maximumFileBytes ? QByteArray() : file.read(maximumFileBytes + 1);
    const bool tooLarge = file.size() > maximumFileBytes || bytes.size() > maximumFileBytes;
    file.close();
    if (tooLarge) {
        setAside(QStringLiteral("is larger than %1 MB").arg(maximumFileBytes / (1024 * 1024)));
        return values;
    }

    const json document = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (document.is_object()) {
        for (const auto& [key, entry] : document.items()) {
            const QString name = fromUtf8(key);
            if (auto value = decode(entry)) {
                values.emplace(name, std::move(*value));
            } else {
                keepUnread(
                    { json(key).dump(), entry.dump(), name }, QStringLiteral("unknown or ill-typed value"));
            }
        }
        return values;
    }
    if (!document.is_discarded()) {
        setAside(QStringLiteral("is not a JSON object"));
        return values;
    }
    // One value the parser cannot hold must not cost the user every other setting: read the
    // object entry by entry and drop only what does not read.
    const auto entries = splitObject(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!entries) {
        setAside(QStringLiteral("is not valid JSON"));
        return values;
    }
    for (const RawEntry& raw : *entries) {
        UnreadEntry unread { std::string(raw.key), std::string(raw.value), std::nullopt };
        const json key = json::parse(raw.key, nullptr, false);
        if (!key.is_string()) {
            keepUnread(std::move(unread),
                QStringLiteral("its key does not read: %1").arg(fromUtf8(describeFailure(raw.key))));
            continue;
        }
        const QString name = fromUtf8(key.get<std::string>());
        unread.key = name;
        // A later duplicate wins, as it does when the file reads whole.
        values.erase(name);
        std::erase_if(m_unread, [&](const UnreadEntry& kept) { return kept.key == name; });
        const json entry = json::parse(raw.value, nullptr, false);
        if (entry.is_discarded()) {
            keepUnread(std::move(unread),
                QStringLiteral("its value does not read: %1").arg(fromUtf8(describeFailure(raw.value))));
            continue;
        }
        if (auto value = decode(entry)) {
            values.emplace(name, std::move(*value));
        } else {
            keepUnread(std::move(unread), QStringLiteral("unknown or ill-typed value"));
        }
    }
    return values;
}

void JsonFileDefaultsStore::keepUnread(UnreadEntry entry, const QString& why)
{
    const QString name = entry.key.value_or(fromUtf8(entry.keyToken));
    m_log.error(QStringLiteral("cannot read the entry %1 of %2 (%3); it is kept as written")
                    .arg(name, m_filePath, why));
    m_unread.push_back(std::move(entry));
}

void JsonFileDefaultsStore::save(const std::map<QString, DefaultsValue>& values)
{
    json document = json::object();
    for (const auto& [key, value] : values) {
        document[utf8(key)] = encode(value);
    }
    // A value the program stored under a key replaces what it could not read there, for good.
    std::erase_if(m_unread, [&](const UnreadEntry& kept) { return kept.key && values.contains(*kept.key); });
    // The entries this version cannot read go back as they were written: each stands in the
    // document as a marker that nothing else can hold, then the marker's text is replaced.
    const std::string nonce = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    std::vector<std::pair<std::string, std::string>> replacements;
    for (std::size_t index = 0; index < m_unread.size(); ++index) {
        const UnreadEntry& kept = m_unread[index];
        const std::string marker = "plim-unread-" + nonce + "-" + std::to_string(index);
        std::string key = kept.key ? utf8(*kept.key) : marker + "-key";
        if (!kept.key) {
            replacements.emplace_back(json(key).dump(), kept.keyToken);
        }
        document[key] = marker;
        replacements.emplace_back(json(marker).dump(), kept.valueText);
    }
    QByteArray bytes;
    try {
        bytes = JsonWriter::writeBytes(
            document, { JsonLayout::pretty, JsonKeyOrder::sorted, JsonSlashes::plain });
    } catch (const JsonWriteError& error) {
        m_log.error(QStringLiteral("cannot save settings: %1").arg(error.message()));
        return;
    }
    for (const auto& [marker, text] : replacements) {
        bytes.replace(QByteArray::fromStdString(marker), QByteArray::fromStdString(text));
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
