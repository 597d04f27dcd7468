#include "platform/linux/JsonFileDefaultsStore.h"

#include "model/JsonReader.h"
#include "model/JsonWriter.h"
#include "platform/AtomicFile.h"
#include "platform/DefaultsSuiteName.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string_view>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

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

// The file's bytes, or why there are none. Opened without blocking, so that a pipe in the file's
// place cannot hold up the start, and read only when it is a regular file.
struct FileRead {
    QByteArray bytes;
    bool missing = false;
    bool tooLarge = false;
    QString failure;
};

FileRead readSettingsFile(const QString& path, qint64 limit)
{
    FileRead result;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) {
            result.missing = true;
        } else {
            result.failure = QString::fromLocal8Bit(std::strerror(errno));
        }
        return result;
    }
    struct stat info { };
    if (::fstat(fd, &info) != 0) {
        result.failure = QString::fromLocal8Bit(std::strerror(errno));
    } else if (!S_ISREG(info.st_mode)) {
        result.failure = QStringLiteral("it is not a regular file");
    } else if (info.st_size > limit) {
        result.tooLarge = true;
    } else {
        // Read one byte past the limit, so a file that grows while it is read is still caught.
        char buffer[65536];
        for (;;) {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0) {
                result.failure = QString::fromLocal8Bit(std::strerror(errno));
                break;
            }
            if (count == 0) {
                break;
            }
            result.bytes.append(buffer, qsizetype(count));
            if (result.bytes.size() > limit) {
                result.tooLarge = true;
                break;
            }
        }
    }
    ::close(fd);
    return result;
}

// "key (why), key (why) and 3 more" for a log line that names a few of many entries.
QString someNames(const QStringList& named, qsizetype total)
{
    QString text = named.join(QStringLiteral(", "));
    if (total > named.size()) {
        text += QStringLiteral(" and %1 more").arg(total - named.size());
    }
    return text;
}

constexpr qsizetype namesLogged = 5;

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
    const FileRead file = readSettingsFile(m_filePath, maximumFileBytes);
    if (file.missing) {
        return values;
    }
    if (!file.failure.isEmpty()) {
        m_log.error(QStringLiteral("cannot read %1: %2").arg(m_filePath, file.failure));
        return values;
    }
    if (file.tooLarge) {
        setAside(QStringLiteral("is larger than %1 MB").arg(maximumFileBytes / (1024 * 1024)));
        return values;
    }
    const std::string_view text(file.bytes.constData(), std::size_t(file.bytes.size()));
    // Values nested this deep are nothing any version writes, and every reader and writer of a
    // value recurses once per level.
    if (JsonReader::nestingDepth(text) > maximumDepth) {
        setAside(QStringLiteral("nests deeper than %1 levels").arg(maximumDepth));
        return values;
    }
    // The object is read entry by entry, so that one value the parser cannot hold (a number
    // beyond the double range such as 1e400, a lone surrogate escape) costs only its own entry,
    // and an entry that does not read keeps the text it was written with.
    const auto entries = splitObject(text);
    if (!entries) {
        const bool isJson = JsonReader::isWellFormed(text, maximumDepth);
        setAside(isJson ? QStringLiteral("is not a JSON object") : QStringLiteral("is not valid JSON"));
        return values;
    }

    std::vector<std::optional<QString>> keys;
    keys.reserve(entries->size());
    // A later duplicate wins, as in any JSON reader.
    std::map<QString, std::size_t> lastOfKey;
    for (const RawEntry& raw : *entries) {
        const json key = json::parse(raw.key, nullptr, false);
        keys.push_back(key.is_string() ? std::optional(fromUtf8(key.get<std::string>())) : std::nullopt);
        if (keys.back()) {
            lastOfKey[*keys.back()] = keys.size() - 1;
        }
    }

    QStringList kept;
    QStringList left;
    for (std::size_t index = 0; index < entries->size(); ++index) {
        const RawEntry& raw = (*entries)[index];
        const std::optional<QString>& name = keys[index];
        if (name && lastOfKey[*name] != index) {
            continue;
        }
        const QString label = name.value_or(fromUtf8(std::string(raw.key)));
        // Only what is JSON can go back into the file; the rest stays in the copy set aside.
        if (!JsonReader::isWellFormed(raw.key) || !JsonReader::isWellFormed(raw.value, maximumDepth)) {
            left.append(label);
            continue;
        }
        QString why;
        if (!name) {
            why = QStringLiteral("its key does not read: %1").arg(fromUtf8(describeFailure(raw.key)));
        } else {
            const json entry = json::parse(raw.value, nullptr, false);
            if (entry.is_discarded()) {
                why = QStringLiteral("its value does not read: %1").arg(fromUtf8(describeFailure(raw.value)));
            } else if (auto value = decode(entry)) {
                values.emplace(*name, std::move(*value));
                continue;
            } else {
                why = QStringLiteral("unknown or ill-typed value");
            }
        }
        if (m_unread.size() >= maximumUnreadEntries) {
            left.append(label);
            continue;
        }
        if (kept.size() < namesLogged) {
            kept.append(QStringLiteral("%1 (%2)").arg(label, why));
        }
        m_unread.push_back({ std::string(raw.key), std::string(raw.value), name });
    }
    if (!m_unread.empty()) {
        m_log.error(QStringLiteral("cannot read %1 of the entries of %2, kept as written: %3")
                        .arg(qulonglong(m_unread.size()))
                        .arg(m_filePath, someNames(kept, qsizetype(m_unread.size()))));
    }
    if (!left.isEmpty()) {
        const QString aside = copyAside(file.bytes);
        m_log.error(QStringLiteral("%1 of the entries of %2 are not JSON or beyond the %3 kept unread, and are "
                                   "left out of it: %4; the file as it was is kept as %5")
                        .arg(left.size())
                        .arg(m_filePath)
                        .arg(qulonglong(maximumUnreadEntries))
                        .arg(someNames(left.mid(0, namesLogged), left.size()),
                            aside.isEmpty() ? QStringLiteral("(it could not be copied)") : aside));
        // Written without them now, so that the next start does not copy the file again.
        if (!aside.isEmpty()) {
            save(values);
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
    // A value the program stored under a key replaces what it could not read there, for good.
    std::erase_if(m_unread, [&](const UnreadEntry& kept) { return kept.key && values.contains(*kept.key); });
    std::string out;
    try {
        out = JsonWriter::write(document, { JsonLayout::pretty, JsonKeyOrder::sorted, JsonSlashes::plain });
    } catch (const JsonWriteError& error) {
        m_log.error(QStringLiteral("cannot save settings: %1").arg(error.message()));
        return;
    }
    // The entries this version cannot read follow the program's own, each as it was written,
    // for as long as the file stays within what the next start reads.
    if (!m_unread.empty()) {
        // The writer ends a pretty object with "\n}" and writes an empty one as "{}".
        const bool empty = values.empty();
        out.resize(out.size() - (empty ? 1 : 2));
        std::size_t fits = 0;
        std::size_t size = out.size() + 3;
        for (; fits < m_unread.size(); ++fits) {
            const UnreadEntry& kept = m_unread[fits];
            size += 7 + kept.keyToken.size() + kept.valueText.size();
            if (size > std::size_t(maximumFileBytes)) {
                break;
            }
        }
        if (fits < m_unread.size()) {
            std::string rest = "{";
            for (std::size_t index = fits; index < m_unread.size(); ++index) {
                rest += (index == fits ? "\n  " : ",\n  ") + m_unread[index].keyToken + " : " + m_unread[index].valueText;
            }
            rest += "\n}\n";
            const QString aside = copyAside(QByteArray::fromStdString(rest));
            m_log.error(QStringLiteral("%1 entries this version cannot read no longer fit in %2 and are left "
                                       "out of it; they are kept as %3")
                            .arg(qulonglong(m_unread.size() - fits))
                            .arg(m_filePath, aside.isEmpty() ? QStringLiteral("(nowhere: the copy failed)") : aside));
            m_unread.resize(fits);
        }
        for (std::size_t index = 0; index < m_unread.size(); ++index) {
            out += (empty && index == 0) ? "\n  " : ",\n  ";
            out += m_unread[index].keyToken;
            out += " : ";
            out += m_unread[index].valueText;
        }
        out += "\n}";
    }
    out += '\n';
    if (out.size() > std::size_t(maximumFileBytes)) {
        m_log.error(QStringLiteral("cannot save settings: they take more than %1 MB")
                        .arg(maximumFileBytes / (1024 * 1024)));
        return;
    }
    try {
        // The settings folder holds nothing for other users to read.
        createFolders(QFileInfo(m_filePath).absolutePath(), 0700);
        writeFileAtomically(m_filePath, QByteArray::fromStdString(out), 0600);
    } catch (const AtomicFileError& error) {
        m_log.error(QStringLiteral("cannot save settings: %1").arg(error.message()));
    }
}

QString JsonFileDefaultsStore::asidePath() const
{
    QString aside = QStringLiteral("%1.damaged-%2").arg(m_filePath).arg(QDateTime::currentMSecsSinceEpoch());
    for (int n = 2; QFileInfo::exists(aside); ++n) {
        aside = QStringLiteral("%1.damaged-%2-%3").arg(m_filePath).arg(QDateTime::currentMSecsSinceEpoch()).arg(n);
    }
    return aside;
}

QString JsonFileDefaultsStore::copyAside(const QByteArray& bytes)
{
    const QString aside = asidePath();
    try {
        writeFileAtomically(aside, bytes, 0600);
    } catch (const AtomicFileError& error) {
        m_log.error(QStringLiteral("cannot keep a copy of %1: %2").arg(m_filePath, error.message()));
        return {};
    }
    return aside;
}

void JsonFileDefaultsStore::setAside(const QString& reason)
{
    const QString aside = asidePath();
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
