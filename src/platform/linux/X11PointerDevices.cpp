/*
 * Lists the pointing devices of an X display, reads and writes their integer properties, and
 * reports changes to observers. It keeps two connections: m_requests carries the blocking
 * questions, while m_events only receives events, which a socket notifier hands to drain(). From
 * there changesOf() translates each event and report() calls the handlers. The constructor sets
 * m_available as its last check passes, and devices(), property(), setProperty() and observe() do
 * nothing useful before that. Atom names are cached in m_atomNames, which atomName() and
 * existingAtom() both fill.
 */
#include "platform/linux/X11PointerDevices.h"

#include "platform/linux/XInputRequests.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xproto.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

namespace plim {

namespace {

// XCB allocates replies, errors and events with malloc, so they must go back through free, not
// delete.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

// A null pointer here means the request failed or there was nothing to fetch, so each use tests it
// before reading.
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// Longer than any property a driver keeps (in 32-bit units).
constexpr std::uint32_t maximumPropertyLength = 1 << 16;

// "host:display" without the screen, whatever form $DISPLAY or the caller gave.
QString displayIdentity(const QByteArray& displayName)
{
    // An empty name means the default display, as it does for xcb_connect.
    const QByteArray name = displayName.isEmpty() ? qgetenv("DISPLAY") : displayName;
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    // A name that cannot be parsed is still used as it stands, so the identity is never empty.
    if (name.isEmpty() || xcb_parse_display(name.constData(), &host, &display, &screen) == 0) {
        return name.isEmpty() ? QStringLiteral(":0") : QString::fromLocal8Bit(name);
    }
    // ":0" and ":0.1" both give ":0", and "box:1.0" gives "box:1", so two screens of one display
    // count as the same desktop.
    const QString identity = QString::fromLocal8Bit(host) + QLatin1Char(':') + QString::number(display);
    std::free(host);
    return identity;
}

// Guards items(), which can only widen integers; read() turns away properties of any other type,
// such as atoms, strings or floats.
bool isIntegerType(std::uint32_t type)
{
    return type == XCB_ATOM_INTEGER || type == XCB_ATOM_CARDINAL;
}

// The items of a property reply, widened; INTEGER items are signed, CARDINAL ones are not.
std::vector<std::int64_t> items(const xcb_input_xi_get_property_reply_t& reply)
{
    const bool isSigned = reply.type == XCB_ATOM_INTEGER;
    const auto* data = static_cast<const std::uint8_t*>(xcb_input_xi_get_property_items(&reply));
    std::vector<std::int64_t> values;
    values.reserve(reply.num_items);
    for (std::uint32_t index = 0; index < reply.num_items; ++index) {
        switch (reply.format) {
        case 8: {
            // The byte 0xFF is -1 in an INTEGER property and 255 in a CARDINAL one.
            const std::uint8_t item = data[index];
            values.push_back(isSigned ? std::int64_t(std::int8_t(item)) : std::int64_t(item));
            break;
        }
        case 16: {
            std::uint16_t item = 0;
            // Copying the bytes avoids a misaligned read through a cast pointer.
            std::memcpy(&item, data + index * 2, 2);
            values.push_back(isSigned ? std::int64_t(std::int16_t(item)) : std::int64_t(item));
            break;
        }
        // This is the 32-bit case: read() lets only formats 8, 16 and 32 through.
        default: {
            std::uint32_t item = 0;
            std::memcpy(&item, data + index * 4, 4);
            values.push_back(isSigned ? std::int64_t(std::int32_t(item)) : std::int64_t(item));
            break;
        }
        }
    }
    return values;
}

// The items packed at the property's width, as XIChangeProperty takes them.
QByteArray packed(const DeviceProperty& value)
{
    const int width = value.format / 8;
    // The request carries its items padded to whole 32-bit words, and the library copies that
    // padding from our buffer too: it must hold it.
    const qsizetype length = qsizetype(value.values.size()) * width;
    // Rounds up to a multiple of four: five 8-bit items take 8 bytes, three 16-bit items (6 bytes)
    // take 8 as well. The filler is zero.
    QByteArray bytes((length + 3) / 4 * 4, '\0');
    for (std::size_t index = 0; index < value.values.size(); ++index) {
        // The low bits carry both signed and unsigned values: -1 at 8 bits goes out as 0xFF, which
        // items() reads back as -1 for an INTEGER. A value too wide for the format loses its high
        // bits, so 300 at 8 bits goes out as 44.
        const auto item = std::uint32_t(value.values[index]);
        char* at = bytes.data() + qsizetype(index) * width;
        if (width == 1) {
            *at = char(std::uint8_t(item));
        } else if (width == 2) {
            const auto narrow = std::uint16_t(item);
            std::memcpy(at, &narrow, 2);
        } else {
            std::memcpy(at, &item, 4);
        }
    }
    return bytes;
}

// Master devices and attached keyboards are left out; a floating device has no pointer or keyboard
// role in its type, so its classes decide.
bool isPointerKind(const xcb_input_xi_device_info_t& info)
{
    if (info.type == XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER) {
        return true;
    }
    if (info.type != XCB_INPUT_DEVICE_TYPE_FLOATING_SLAVE) {
        return false;
    }
    // A floating device points when it has buttons; a floating keyboard has none.
    for (auto classes = xcb_input_xi_device_info_classes_iterator(&info); classes.rem > 0;
         xcb_input_device_class_next(&classes)) {
        if (classes.data->type == XCB_INPUT_DEVICE_CLASS_TYPE_BUTTON) {
            return true;
        }
    }
    return false;
}

// What an event of the input extension tells about the devices: a property event names one
// property; a hierarchy event lists every device it concerns.
std::vector<PointerDeviceChange> changesOf(const xcb_generic_event_t& event, std::uint8_t opcode,
    const std::function<QString(std::uint32_t)>& atomName)
{
    // The top bit only marks events sent by another client, so it is masked off before the
    // comparison.
    if ((event.response_type & 0x7f) != XCB_GE_GENERIC) {
        return {};
    }
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    // Event numbers are unique only within an extension, so the opcode must match before
    // event_type means anything.
    if (generic.extension != opcode) {
        return {};
    }
    // The event carries no value, only the device and the property; an observer that wants the new
    // value has to read it.
    if (generic.event_type == XCB_INPUT_PROPERTY) {
        const auto& changed = reinterpret_cast<const xcb_input_property_event_t&>(event);
        return { PointerDeviceChange {
            PointerDeviceChange::Kind::propertyChanged, changed.deviceid, atomName(changed.property) } };
    }
    if (generic.event_type != XCB_INPUT_HIERARCHY) {
        return {};
    }
    // A device that is added, switched on, or moved between master pointers is read afresh.
    constexpr std::uint32_t freshMask = XCB_INPUT_HIERARCHY_MASK_SLAVE_ADDED
        | XCB_INPUT_HIERARCHY_MASK_DEVICE_ENABLED | XCB_INPUT_HIERARCHY_MASK_SLAVE_ATTACHED
        | XCB_INPUT_HIERARCHY_MASK_SLAVE_DETACHED;
    std::vector<PointerDeviceChange> changes;
    const auto& hierarchy = reinterpret_cast<const xcb_input_hierarchy_event_t&>(event);
    for (auto infos = xcb_input_hierarchy_infos_iterator(&hierarchy); infos.rem > 0;
         xcb_input_hierarchy_info_next(&infos)) {
        const xcb_input_hierarchy_info_t& info = *infos.data;
        // Removal is tested first, so a device whose flags also contain a fresh one is reported as
        // removed and not as added. Flags outside both groups, such as a device merely being
        // disabled, produce no change.
        if ((info.flags & XCB_INPUT_HIERARCHY_MASK_SLAVE_REMOVED) != 0) {
            changes.push_back(PointerDeviceChange { PointerDeviceChange::Kind::removed, info.deviceid, {} });
        } else if ((info.flags & freshMask) != 0) {
            changes.push_back(PointerDeviceChange { PointerDeviceChange::Kind::added, info.deviceid, {} });
        }
    }
    return changes;
}

} // namespace

// Every early return leaves m_available false, and the object then stays usable but empty: no
// devices, no properties, no events.
X11PointerDevices::X11PointerDevices(const QByteArray& displayName, QObject* parent)
    : QObject(parent)
    , m_requests(displayName)
    , m_desktopName(displayIdentity(displayName))
{
    if (!m_requests.isValid()) {
        return;
    }
    xcb_connection_t* c = m_requests.connection();
    // This answer belongs to the connection's own cache and must not be freed, which is why it is
    // not held in a Reply.
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(c, &xcb_input_id);
    if (xinput == nullptr || xinput->present == 0) {
        return;
    }
    // Device properties and hierarchy events came with version 2.0; touch classes with 2.2.
    const Reply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    if (!version || version->major_version < 2) {
        return;
    }
    // The server assigns the opcode for all its clients, so the value learned here also identifies
    // events on the second connection.
    m_opcode = xinput->major_opcode;

    int screenNumber = 0;
    // xcb_connect returns a connection object even on failure, so the error has to be asked for,
    // and the destructor must disconnect it in either case.
    m_events = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    if (xcb_connection_has_error(m_events) != 0) {
        return;
    }
    // The version is per client: this connection must ask too before it selects events.
    const Reply<xcb_input_xi_query_version_reply_t> eventsVersion(
        xcb_input_xi_query_version_reply(m_events, xcb_input_xi_query_version(m_events, 2, 2), nullptr));
    if (!eventsVersion) {
        return;
    }
    const xcb_void_cookie_t selected = xinput::selectEvents(m_events, m_requests.root(), XCB_INPUT_DEVICE_ALL,
        XCB_INPUT_XI_EVENT_MASK_HIERARCHY | XCB_INPUT_XI_EVENT_MASK_PROPERTY);
    // Waits for the server's verdict; a null result means the selection was accepted.
    if (const Reply<xcb_generic_error_t> error { xcb_request_check(m_events, selected) }) {
        return;
    }
    // From here on both connections are known to work and events are selected.
    m_available = true;
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_events), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11PointerDevices::drain);
}

X11PointerDevices::~X11PointerDevices()
{
    // The notifier watches the connection's socket, which disconnecting closes, so it has to go
    // first.
    delete m_notifier;
    if (m_events != nullptr) {
        xcb_disconnect(m_events);
    }
}

// Joins two views of the same devices: the version 1 list for the touchpad type, and the version 2
// query for everything else. Each pointer costs a further round trip for its properties, plus one
// for each atom name not yet cached.
std::vector<PointerDevice> X11PointerDevices::devices()
{
    std::vector<PointerDevice> out;
    if (!m_available) {
        return out;
    }
    xcb_connection_t* c = m_requests.connection();

    // Version 1 still names each device's type, the only place a touchpad says it is one.
    std::set<int> touchpads;
    // If no client or driver has ever created this atom, no device can have it as its type, and
    // the list need not be fetched.
    if (const std::uint32_t touchpad = existingAtom(QStringLiteral("TOUCHPAD")); touchpad != 0) {
        const Reply<xcb_input_list_input_devices_reply_t> list(
            xcb_input_list_input_devices_reply(c, xcb_input_list_input_devices(c), nullptr));
        if (list) {
            const xcb_input_device_info_t* infos = xcb_input_list_input_devices_devices(list.get());
            const int count = xcb_input_list_input_devices_devices_length(list.get());
            for (int index = 0; index < count; ++index) {
                if (infos[index].device_type == touchpad) {
                    // Both protocol versions number devices alike, so these ids can be looked up
                    // in the version 2 answer below.
                    touchpads.insert(infos[index].device_id);
                }
            }
        }
    }
    // Labels are compared as atoms, which saves fetching the name of every button. A label that
    // does not exist on the server cannot be on a device either.
    std::set<std::uint32_t> wheelLabels;
    for (const char* label :
        { "Button Wheel Up", "Button Wheel Down", "Button Horiz Wheel Left", "Button Horiz Wheel Right" }) {
        if (const std::uint32_t atom = existingAtom(QString::fromLatin1(label)); atom != 0) {
            wheelLabels.insert(atom);
        }
    }

    const Reply<xcb_input_xi_query_device_reply_t> reply(
        xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr));
    if (!reply) {
        return out;
    }
    for (auto infos = xcb_input_xi_query_device_infos_iterator(reply.get()); infos.rem > 0;
         xcb_input_xi_device_info_next(&infos)) {
        const xcb_input_xi_device_info_t& info = *infos.data;
        if (!isPointerKind(info)) {
            continue;
        }
        PointerDevice device;
        device.id = info.deviceid;
        device.name = QString::fromUtf8(
            xcb_input_xi_device_info_name(&info), xcb_input_xi_device_info_name_length(&info));
        device.isTouchpad = touchpads.contains(info.deviceid);
        for (auto classes = xcb_input_xi_device_info_classes_iterator(&info); classes.rem > 0;
             xcb_input_device_class_next(&classes)) {
            // Class records differ in length and share only their header; the type must be checked
            // before casting to the full record.
            const xcb_input_device_class_t& deviceClass = *classes.data;
            if (deviceClass.type == XCB_INPUT_DEVICE_CLASS_TYPE_SCROLL) {
                device.hasScrollAxes = true;
            } else if (deviceClass.type == XCB_INPUT_DEVICE_CLASS_TYPE_TOUCH) {
                const auto& touch = reinterpret_cast<const xcb_input_touch_class_t&>(deviceClass);
                // Dependent touches act through the pointer, as on a touchpad; direct ones belong
                // to a touchscreen. The result adds to the version 1 answer and never clears it.
                device.isTouchpad = device.isTouchpad || touch.mode == XCB_INPUT_TOUCH_MODE_DEPENDENT;
            } else if (deviceClass.type == XCB_INPUT_DEVICE_CLASS_TYPE_BUTTON) {
                const auto& buttons = reinterpret_cast<const xcb_input_button_class_t&>(deviceClass);
                const xcb_atom_t* labels = xcb_input_button_class_labels(&buttons);
                const int count = xcb_input_button_class_labels_length(&buttons);
                for (int index = 0; index < count; ++index) {
                    // A wheel may show up only as labelled buttons without a scroll class, so
                    // either sign is enough.
                    device.hasScrollAxes = device.hasScrollAxes || wheelLabels.contains(labels[index]);
                }
            }
        }
        const Reply<xcb_input_xi_list_properties_reply_t> properties(
            xcb_input_xi_list_properties_reply(c, xcb_input_xi_list_properties(c, info.deviceid), nullptr));
        // The device can vanish between the two queries; it is then listed without properties.
        if (properties) {
            const xcb_atom_t* atoms = xcb_input_xi_list_properties_properties(properties.get());
            const int count = xcb_input_xi_list_properties_properties_length(properties.get());
            for (int index = 0; index < count; ++index) {
                device.properties << atomName(atoms[index]);
            }
        }
        out.push_back(std::move(device));
    }
    return out;
}

std::optional<DeviceProperty> X11PointerDevices::property(int deviceId, const QString& name)
{
    if (!m_available) {
        return std::nullopt;
    }
    // Looking the name up without creating it keeps a question about an unknown property from
    // adding an atom to the server.
    const std::uint32_t atom = existingAtom(name);
    if (atom == 0) {
        return std::nullopt;
    }
    return read(deviceId, atom);
}

std::optional<DeviceProperty> X11PointerDevices::read(int deviceId, std::uint32_t property)
{
    xcb_connection_t* c = m_requests.connection();
    // The arguments ask for no deletion, any type, and offset 0. The limit counts 32-bit units, so
    // 65536 of them allow 262144 bytes.
    const Reply<xcb_input_xi_get_property_reply_t> reply(xcb_input_xi_get_property_reply(c,
        xcb_input_xi_get_property(
            c, xcb_input_device_id_t(deviceId), 0, property, XCB_ATOM_ANY, 0, maximumPropertyLength),
        nullptr));
    // A property the device lacks comes back as a reply with no type, not as an error, and is
    // turned away here too.
    if (!reply || !isIntegerType(reply->type)
        || (reply->format != 8 && reply->format != 16 && reply->format != 32)) {
        return std::nullopt;
    }
    return DeviceProperty { reply->type == XCB_ATOM_INTEGER ? DeviceProperty::Type::integer
                                                            : DeviceProperty::Type::cardinal,
        reply->format, items(*reply) };
}

// Goes through read, compare, write and read again. Whenever a step fails, deviceExists() decides
// between a device that is gone and one that said no.
PointerDevices::WriteResult X11PointerDevices::setProperty(
    int deviceId, const QString& name, const DeviceProperty& value)
{
    if (!m_available) {
        return WriteResult::noSuchDevice;
    }
    const std::uint32_t atom = existingAtom(name);
    // A property must already be there: writing a missing one would create it on the device, with
    // no driver behind it.
    const std::optional<DeviceProperty> current = atom == 0 ? std::nullopt : read(deviceId, atom);
    if (!current) {
        return deviceExists(deviceId) ? WriteResult::refused : WriteResult::noSuchDevice;
    }
    // Replacing a property could also change its type or width, so both must match what the device
    // has now. The number of items is not compared here.
    if (current->type != value.type || current->format != value.format) {
        return WriteResult::refused;
    }
    xcb_connection_t* c = m_requests.connection();
    const QByteArray bytes = packed(value);
    const xcb_void_cookie_t cookie = xcb_input_xi_change_property_checked(c, xcb_input_device_id_t(deviceId),
        XCB_PROP_MODE_REPLACE, std::uint8_t(value.format), atom,
        value.type == DeviceProperty::Type::integer ? XCB_ATOM_INTEGER : XCB_ATOM_CARDINAL,
        std::uint32_t(value.values.size()), bytes.constData());
    // The checked request blocks until the server has accepted or rejected the change, so the read
    // below sees its effect.
    if (const Reply<xcb_generic_error_t> error { xcb_request_check(c, cookie) }) {
        return deviceExists(deviceId) ? WriteResult::refused : WriteResult::noSuchDevice;
    }
    // A driver may keep its own value without an error; only what reads back counts.
    const std::optional<DeviceProperty> after = read(deviceId, atom);
    if (!after) {
        return deviceExists(deviceId) ? WriteResult::refused : WriteResult::noSuchDevice;
    }
    return *after == value ? WriteResult::written : WriteResult::refused;
}

ObserverToken X11PointerDevices::observe(ChangeHandler handler)
{
    if (!m_available) {
        return {};
    }
    // Ids only count up, so a token that is used late cannot remove a handler registered after its
    // own.
    const int id = m_nextHandler++;
    m_handlers.emplace(id, std::move(handler));
    // The token may outlive this object. The weak pointer expires with m_alive, and the callback
    // then leaves `this` untouched.
    const std::weak_ptr<int> alive = m_alive;
    return ObserverToken([this, alive, id] {
        if (alive.lock()) {
            m_handlers.erase(id);
        }
    });
}

void X11PointerDevices::drain()
{
    if (m_events == nullptr || xcb_connection_has_error(m_events) != 0) {
        return;
    }
    // One activation can stand for several events, and polling moves them from the socket into
    // XCB's queue, where the notifier no longer sees them. The loop therefore runs until the queue
    // is empty.
    while (const Reply<xcb_generic_event_t> event { xcb_poll_for_event(m_events) }) {
        // Names are asked for on the other connection, so waiting for a reply does not disturb the
        // event queue being read.
        for (const PointerDeviceChange& change :
            changesOf(*event, m_opcode, [this](std::uint32_t atom) { return atomName(atom); })) {
            report(change);
        }
    }
}

void X11PointerDevices::report(const PointerDeviceChange& change)
{
    // A handler may detach handlers: call each one still there, from a copy.
    const auto handlers = m_handlers;
    for (const auto& [id, handler] : handlers) {
        // If handler 1 detaches handler 2, the copy still holds 2 but m_handlers does not, and it
        // is skipped. A handler added during the round is first called for the next change.
        if (m_handlers.contains(id)) {
            handler(change);
        }
    }
}

bool X11PointerDevices::deviceExists(int deviceId)
{
    xcb_connection_t* c = m_requests.connection();
    const Reply<xcb_input_xi_query_device_reply_t> reply(xcb_input_xi_query_device_reply(
        c, xcb_input_xi_query_device(c, xcb_input_device_id_t(deviceId)), nullptr));
    // An unknown id makes the server answer with an error, which arrives here as a null reply.
    return reply && reply->num_infos > 0;
}

QString X11PointerDevices::atomName(std::uint32_t atom)
{
    // An atom keeps its name for as long as the server runs, so a cached entry never needs
    // refreshing.
    if (const auto found = m_atomNames.find(atom); found != m_atomNames.end()) {
        return found->second;
    }
    xcb_connection_t* c = m_requests.connection();
    const Reply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    // A failed lookup gives an empty name and is not cached, so the next call asks again.
    if (!reply) {
        return {};
    }
    const QString name = QString::fromLatin1(
        xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
    m_atomNames.emplace(atom, name);
    return name;
}

std::uint32_t X11PointerDevices::existingAtom(const QString& name)
{
    // The cache is keyed by atom, so finding a name means walking it; that is still cheaper than a
    // round trip.
    for (const auto& [atom, known] : m_atomNames) {
        if (known == name) {
            return atom;
        }
    }
    xcb_connection_t* c = m_requests.connection();
    const QByteArray latin1 = name.toLatin1();
    // The 1 asks for the atom only if it exists already; otherwise the server answers with none.
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, std::uint16_t(latin1.size()), latin1.constData()), nullptr));
    // A miss is not remembered: a driver loaded later may create the atom, and the next call then
    // finds it.
    if (!reply || reply->atom == XCB_ATOM_NONE) {
        return 0;
    }
    m_atomNames.emplace(reply->atom, name);
    return reply->atom;
}

} // namespace plim
