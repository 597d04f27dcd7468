/*
 * Finds the window that owns the _XSETTINGS_S0 selection, fetches its _XSETTINGS_SETTINGS property
 * and decodes the bytes into a map from names to integers or strings. read chains manager and
 * readFrom, and readFrom passes what it fetched to parse, which walks the bytes with Reader.
 * Without a connection, an owner or the property the map is empty. integer and string then look
 * names up in a map the caller holds and need no connection.
 */
#include "platform/linux/XSettings.h"

#include "platform/linux/X11Connection.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace plim {

namespace {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

// A cursor over the property's bytes. The reading methods check no bounds, so has must confirm the
// size before each read. It refers to the data without copying it, so the data must outlive the
// reader.
class Reader {
public:
    explicit Reader(const QByteArray& data)
        : m_data(data)
    {
    }

    void setBigEndian(bool big) { m_big = big; }
    bool has(qsizetype count) const { return count >= 0 && m_offset + count <= m_data.size(); }
    void skip(qsizetype count) { m_offset += count; }
    // Rounds up to the next multiple of four, as names and strings are padded in the property: 5
    // becomes 8, while 8 stays 8.
    static qsizetype padded(qsizetype length) { return (length + 3) & ~qsizetype(3); }

    std::uint8_t u8() { return std::uint8_t(m_data[m_offset++]); }
    std::uint16_t u16()
    {
        // Declarators are initialised from left to right, so a is surely the byte that comes
        // first.
        const std::uint16_t a = u8(), b = u8();
        return m_big ? std::uint16_t(a << 8 | b) : std::uint16_t(b << 8 | a);
    }
    std::uint32_t u32()
    {
        const std::uint32_t a = u8(), b = u8(), c = u8(), d = u8();
        return m_big ? (a << 24 | b << 16 | c << 8 | d) : (d << 24 | c << 16 | b << 8 | a);
    }
    QByteArray bytes(qsizetype length)
    {
        const QByteArray value = m_data.mid(m_offset, length);
        // The padding is stepped over but not returned, which leaves the cursor at the next field.
        m_offset += padded(length);
        return value;
    }

private:
    const QByteArray& m_data;
    qsizetype m_offset = 0;
    bool m_big = false;
};

} // namespace

XSettings::Settings XSettings::parse(const QByteArray& data)
{
    Settings settings;
    Reader reader(data);
    if (!reader.has(12)) {
        return settings;
    }
    reader.setBigEndian(reader.u8() == 1);
    reader.skip(3);
    reader.u32(); // serial
    const std::uint32_t count = reader.u32();
    // The count comes from the data and may be too large; the size checks inside end the loop when
    // the bytes run out.
    for (std::uint32_t index = 0; index < count; ++index) {
        if (!reader.has(4)) {
            break;
        }
        const std::uint8_t type = reader.u8();
        reader.skip(1);
        const std::uint16_t nameLength = reader.u16();
        // The extra 4 bytes are the serial that follows the padded name.
        if (!reader.has(Reader::padded(nameLength) + 4)) {
            break;
        }
        const QByteArray name = reader.bytes(nameLength);
        reader.u32(); // serial of the last change
        if (type == 0) {
            if (!reader.has(4)) {
                break;
            }
            settings.insert_or_assign(name, int(std::int32_t(reader.u32())));
        } else if (type == 1) {
            if (!reader.has(4)) {
                break;
            }
            const std::uint32_t length = reader.u32();
            // The length is compared as unsigned first, so a huge value such as 0xFFFFFFFF is
            // refused before it is converted and padded.
            if (length > std::uint32_t(data.size()) || !reader.has(Reader::padded(qsizetype(length)))) {
                break;
            }
            settings.insert_or_assign(name, reader.bytes(qsizetype(length)));
        } else if (type == 2) {
            if (!reader.has(8)) {
                break;
            }
            // A colour's 8 bytes are stepped over so that the next setting is read from its start.
            reader.skip(8);
        } else {
            // The size of a value of unknown type is unknown, so the next setting cannot be found.
            break;
        }
    }
    return settings;
}

XSettings::Settings XSettings::read(const X11Connection& connection)
{
    return readFrom(connection, manager(connection));
}

std::uint32_t XSettings::manager(const X11Connection& connection)
{
    if (!connection.isValid()) {
        return XCB_NONE;
    }
    xcb_connection_t* c = connection.connection();
    const std::unique_ptr<xcb_get_selection_owner_reply_t, FreeDeleter> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, connection.atom("_XSETTINGS_S0")), nullptr));
    return owner ? owner->owner : XCB_NONE;
}

XSettings::Settings XSettings::readFrom(const X11Connection& connection, std::uint32_t manager)
{
    if (!connection.isValid() || manager == XCB_NONE) {
        return {};
    }
    const auto data = connection.bytes(manager, "_XSETTINGS_SETTINGS", connection.atom("_XSETTINGS_SETTINGS"));
    return data ? parse(*data) : Settings {};
}

// A setting that exists as a string gives no value here, just as a missing one does; nothing is
// converted.
std::optional<int> XSettings::integer(const Settings& settings, const QByteArray& name)
{
    const auto found = settings.find(name);
    if (found == settings.end() || !std::holds_alternative<int>(found->second)) {
        return std::nullopt;
    }
    return std::get<int>(found->second);
}

std::optional<QByteArray> XSettings::string(const Settings& settings, const QByteArray& name)
{
    const auto found = settings.find(name);
    if (found == settings.end() || !std::holds_alternative<QByteArray>(found->second)) {
        return std::nullopt;
    }
    return std::get<QByteArray>(found->second);
}

} // namespace plim
