/*
 * Keeps the list of changed scroll devices as compact JSON, one file per desktop. Writing goes
 * from the records through encode to an atomic replacement of the file; reading goes from the
 * bytes through decode, with readRecord checking each device. An empty list is stored as no file
 * at all, so exists() also tells whether there is something to put back. Errors from the JSON
 * reader and the file helpers leave as ScrollRecordError, so callers need one catch.
 */
#include "mouse/ScrollDeviceRecordFile.h"

#include "model/JsonReader.h"
#include "model/JsonWriter.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>

namespace plim {

namespace {

// Letters are compared as ASCII ranges, not by locale or Unicode class. For example "host/unix:0"
// gives "scroll-devices-host_unix:0.json", since the slash would otherwise split the path.
QString fileName(const QString& desktopName)
{
    QString safe = desktopName;
    for (QChar& character : safe) {
        const bool kept = (character >= QLatin1Char('a') && character <= QLatin1Char('z'))
            || (character >= QLatin1Char('A') && character <= QLatin1Char('Z'))
            || (character >= QLatin1Char('0') && character <= QLatin1Char('9'))
            || character == QLatin1Char('.') || character == QLatin1Char('-')
            || character == QLatin1Char(':');
        if (!kept) {
            character = QLatin1Char('_');
        }
    }
    // "." and ".." alone would name folders, not files.
    if (safe.isEmpty() || safe.startsWith(QLatin1Char('.'))) {
        // An empty name becomes "_" and ".x" becomes "_.x".
        safe.prepend(QLatin1Char('_'));
    }
    return QStringLiteral("scroll-devices-") + safe + QStringLiteral(".json");
}

nlohmann::ordered_json valuesJson(const DeviceProperty& property)
{
    nlohmann::ordered_json values = nlohmann::ordered_json::array();
    for (const std::int64_t value : property.values) {
        values.push_back(value);
    }
    return values;
}

std::vector<std::int64_t> readValues(const nlohmann::json& array)
{
    std::vector<std::int64_t> values;
    for (const nlohmann::json& item : array) {
        values.push_back(JsonReader::int64Value(item, "value"));
    }
    return values;
}

ScrollDeviceRecord readRecord(const nlohmann::json& object)
{
    const JsonReader reader(object, "device");
    const QString type = reader.requiredString("type");
    const int format = reader.requiredInt("format");
    // Checked before the conversion below, which takes everything but "integer" for cardinal; a
    // misspelt type would otherwise pass as cardinal.
    if ((type != QLatin1String("integer") && type != QLatin1String("cardinal"))
        || (format != 8 && format != 16 && format != 32)) {
        throw JsonReadError(
            QStringLiteral("device: no property of type %1 and format %2").arg(type).arg(format));
    }
    const DeviceProperty::Type propertyType
        = type == QLatin1String("integer") ? DeviceProperty::Type::integer : DeviceProperty::Type::cardinal;
    // The file holds one type and format per device, so both values get the same pair.
    return ScrollDeviceRecord {
        reader.requiredInt("id"),
        reader.requiredString("name"),
        reader.requiredString("property"),
        DeviceProperty { propertyType, format, readValues(reader.requiredArray("original")) },
        DeviceProperty { propertyType, format, readValues(reader.requiredArray("written")) },
    };
}

} // namespace

ScrollDeviceRecordFile::ScrollDeviceRecordFile(const QString& folder, const QString& desktopName)
    : m_folder(folder)
    , m_desktopName(desktopName)
    , m_path(QDir(folder).filePath(fileName(desktopName)))
{
}

bool ScrollDeviceRecordFile::exists() const
{
    return QFile::exists(m_path);
}

std::vector<ScrollDeviceRecord> ScrollDeviceRecordFile::read() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw ScrollRecordError(QStringLiteral("cannot read %1: %2").arg(m_path, file.errorString()));
    }
    return decode(file.readAll());
}

void ScrollDeviceRecordFile::write(const std::vector<ScrollDeviceRecord>& records) const
{
    if (records.empty()) {
        // A file that was never there counts as removed, so saving an empty list twice is no
        // error.
        if (!remove()) {
            throw ScrollRecordError(QStringLiteral("cannot remove %1").arg(m_path));
        }
        return;
    }
    try {
        // The folder has to exist before the atomic write can place a file in it.
        createPrivateFolder(m_folder);
        writeFileAtomically(m_path, encode(m_desktopName, records), 0600);
    } catch (const Error& error) {
        throw ScrollRecordError(QStringLiteral("cannot write %1: %2").arg(m_path, error.message()));
    }
}

bool ScrollDeviceRecordFile::remove() const
{
    return !QFile::exists(m_path) || QFile::remove(m_path);
}

QByteArray ScrollDeviceRecordFile::encode(
    const QString& desktopName, const std::vector<ScrollDeviceRecord>& records)
{
    nlohmann::ordered_json devices = nlohmann::ordered_json::array();
    for (const ScrollDeviceRecord& record : records) {
        nlohmann::ordered_json device = nlohmann::ordered_json::object();
        device["id"] = record.deviceId;
        device["name"] = record.deviceName.toStdString();
        device["property"] = record.property.toStdString();
        // Type and format come from the original alone, so a record survives encode and decode
        // unchanged only when the written value shares them.
        device["type"] = record.original.type == DeviceProperty::Type::integer ? "integer" : "cardinal";
        device["format"] = record.original.format;
        device["original"] = valuesJson(record.original);
        device["written"] = valuesJson(record.written);
        devices.push_back(std::move(device));
    }
    nlohmann::ordered_json file = nlohmann::ordered_json::object();
    file["desktop"] = desktopName.toStdString();
    file["devices"] = std::move(devices);
    return JsonWriter::writeBytes(
        file, JsonFormat { JsonLayout::compact, JsonKeyOrder::declared, JsonSlashes::plain });
}

std::vector<ScrollDeviceRecord> ScrollDeviceRecordFile::decode(const QByteArray& bytes)
{
    try {
        const nlohmann::json parsed = JsonReader::parseBytes(bytes);
        const JsonReader reader(parsed, "scroll devices");
        std::vector<ScrollDeviceRecord> records;
        // Only the devices are read; the desktop name in the file is not compared with this
        // object's. One bad device throws and the whole list is given up, so the caller never gets
        // part of it.
        for (const nlohmann::json& device : reader.requiredArray("devices")) {
            records.push_back(readRecord(device));
        }
        return records;
    } catch (const JsonReadError& error) {
        throw ScrollRecordError(error.message());
    }
}

} // namespace plim
