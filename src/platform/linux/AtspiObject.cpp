#include "platform/linux/AtspiObject.h"

#include "platform/linux/AtspiElementRef.h"
#include "platform/linux/AtspiReadRecord.h"
#include "platform/linux/AtspiRoles.h"

#include <atspi/atspi-constants.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace plim {

namespace {

// How long a toolkit that answers in window coordinates is given for the offset at a point before
// it is taken for one that never answers it.
constexpr std::chrono::milliseconds unansweredOffsetWait { 250 };
// Guards the walk up to the window against parents that loop.
constexpr std::size_t deepestAncestor = 64;

// The roles whose frame clips the frames of what they hold, as the program reads an element's
// visible frame.
bool clipsContent(const AtspiRoleName& name)
{
    return name.role == QLatin1String("AXScrollArea") || name.role == QLatin1String("AXWebArea")
        || name.role == QLatin1String("AXWindow");
}

} // namespace

AtspiObject::AtspiObject(
    AtspiBus& bus, QString busName, QString path, AtspiBus::Deadline deadline, AtspiTextOffsets::Unit unit)
    : m_bus(&bus)
    , m_busName(std::move(busName))
    , m_path(std::move(path))
    , m_deadline(deadline)
    , m_unit(unit)
{
}

AtspiObject AtspiObject::remembered(const std::shared_ptr<AtspiReadRecord>& record, AtspiBus& bus,
    QString busName, QString path, AtspiBus::Deadline deadline, AtspiTextOffsets::Unit unit)
{
    if (record) {
        if (std::optional<AtspiObject> known = record->object(AtspiWire::ObjectPath { busName, path })) {
            known->m_deadline = deadline;
            known->m_record = record;
            return std::move(*known);
        }
    }
    AtspiObject object(bus, std::move(busName), std::move(path), deadline, unit);
    object.m_record = record;
    return object;
}

AtspiObject::~AtspiObject()
{
    if (m_record) {
        m_record->keep(*this);
    }
}

AtspiObject AtspiObject::other(const AtspiWire::ObjectPath& path) const
{
    return remembered(m_record, *m_bus, path.first, path.second, m_deadline, m_unit);
}

AXError AtspiObject::settle(AXError error)
{
    if (error != AXError::attributeUnsupported) {
        return error;
    }
    const AXError alive = check();
    return alive == AXError::success ? AXError::attributeUnsupported : alive;
}

AXError AtspiObject::check()
{
    if (m_life) {
        return *m_life;
    }
    // Nothing asked in this request has shown the object is there, and what is known of it from
    // before (its role above all) says nothing of whether it still is: it is asked.
    const AtspiBus::Reply reply
        = m_bus->call(m_busName, m_path, accessibleInterface, QStringLiteral("GetRole"), {}, m_deadline);
    noteLife(reply.error);
    takeRole(reply);
    if (m_life) {
        return *m_life;
    }
    return m_role->ok() ? AXError::success : m_role->error();
}

void AtspiObject::noteLife(AXError error)
{
    if (error == AXError::invalidUIElement || error == AXError::cannotComplete) {
        m_life = error;
    } else if (error == AXError::success && !m_life) {
        m_life = AXError::success;
    }
}

AtspiBus::Reply AtspiObject::call(
    const QString& interface, const QString& method, const QVariantList& arguments)
{
    AtspiBus::Reply reply = m_bus->call(m_busName, m_path, interface, method, arguments, m_deadline);
    noteLife(reply.error);
    reply.error = settle(reply.error);
    return reply;
}

AtspiBus::Reply AtspiObject::property(const QString& interface, const QString& name)
{
    AtspiBus::Reply reply = m_bus->property(m_busName, m_path, interface, name, m_deadline);
    noteLife(reply.error);
    reply.error = settle(reply.error);
    return reply;
}

AXResult<std::uint32_t> AtspiObject::role()
{
    if (!m_role) {
        if (const std::optional<std::uint32_t> known = m_bus->facts().role(key())) {
            m_role = *known;
            return *m_role;
        }
        const AtspiBus::Reply reply
            = m_bus->call(m_busName, m_path, accessibleInterface, QStringLiteral("GetRole"), {}, m_deadline);
        noteLife(reply.error);
        takeRole(reply);
    }
    return *m_role;
}

void AtspiObject::takeRole(const AtspiBus::Reply& reply)
{
    if (!reply.ok()) {
        // An object the application no longer knows answers nothing at all.
        m_role = reply.error == AXError::attributeUnsupported ? AXError::invalidUIElement : reply.error;
    } else {
        m_role = std::uint32_t(reply.first().toUInt());
        m_bus->facts().setRole(key(), m_role->value());
    }
}

AXResult<AtspiRoleName> AtspiObject::roleName()
{
    if (m_roleName) {
        return *m_roleName;
    }
    if (std::optional<AtspiRoleName> known = m_bus->facts().roleName(key())) {
        m_roleName = std::move(*known);
        return *m_roleName;
    }
    const AXResult<std::uint32_t> number = role();
    if (!number.ok()) {
        m_roleName = number.error();
        return *m_roleName;
    }
    AtspiStates shape;
    if (AtspiRoles::needsStates(number.value()) || AtspiRoles::mayBeTextBlock(number.value())) {
        const AXResult<AtspiStates> read = states();
        if (!read.ok()) {
            m_roleName = read.error();
            return *m_roleName;
        }
        shape = read.value();
    }
    // Whether the name can be kept for good: it cannot when a read it depends on failed.
    bool settled = true;
    QString landmark;
    if (AtspiRoles::needsLandmark(number.value())) {
        const AXResult<QMap<QString, QString>> found = attributes();
        settled = found.ok() || found.error() == AXError::attributeUnsupported;
        landmark = found.ok() ? found.value().value(QStringLiteral("xml-roles")) : QString();
    }
    AtspiRoleName name = AtspiRoles::nameFor(number.value(), shape, landmark);
    if (AtspiRoles::mayBeWindow(number.value())) {
        const AXResult<std::optional<AtspiWire::ObjectPath>> up = parent();
        settled = settled && up.ok();
        if (up.ok() && up.value() && up.value()->second == QLatin1String(AtspiElementRef::applicationPath)) {
            name = AtspiRoles::nameFor(ATSPI_ROLE_FRAME, shape);
        }
    }
    if (AtspiRoles::mayBeTextBlock(number.value()) && implements(textInterface)) {
        const AXResult<std::vector<AtspiWire::ObjectPath>> inside = children();
        settled = settled && inside.ok();
        // A browser lets the keyboard reach a box that scrolls its content (a block with
        // "overflow: auto"), and names it no more than a plain section: it is the scroll area
        // that clips what it holds and that a region scrolls.
        if (number.value() == ATSPI_ROLE_SECTION && shape.has(ATSPI_STATE_FOCUSABLE)
            && !shape.has(ATSPI_STATE_EDITABLE) && inside.ok() && !inside.value().empty()) {
            name = AtspiRoleName { QStringLiteral("AXScrollArea"), std::nullopt };
        } else if (inside.ok() && inside.value().empty()) {
            // A browser keeps a paragraph's words in the paragraph itself, where a page elsewhere
            // holds them in a static text inside it: a block of text with nothing inside it reads
            // as that text. A word processor's paragraphs are such blocks that the user types
            // into: text areas, their words read through the text.
            bool worded = false;
            if (!shape.has(ATSPI_STATE_EDITABLE)) {
                const AXResult<AtspiTextOffsets> words = text();
                settled = settled && words.ok();
                worded = words.ok() && !words.value().text().trimmed().isEmpty();
            }
            name = AtspiRoles::nameForTextBlock(number.value(), shape, true, worded);
        }
    }
    if (settled) {
        m_bus->facts().setRoleName(key(), name);
    }
    m_roleName = std::move(name);
    return *m_roleName;
}

AXResult<AtspiStates> AtspiObject::states()
{
    if (!m_states) {
        takeStates(call(accessibleInterface, QStringLiteral("GetState")));
    }
    return *m_states;
}

void AtspiObject::takeStates(const AtspiBus::Reply& reply)
{
    if (!reply.ok()) {
        m_states = reply.error;
        return;
    }
    const AtspiStates found = AtspiWire::states(reply.first());
    m_states = found.has(ATSPI_STATE_DEFUNCT) ? AXResult<AtspiStates>(AXError::invalidUIElement)
                                              : AXResult<AtspiStates>(found);
}

bool AtspiObject::implements(const QString& interface)
{
    if (!m_interfaces) {
        if (const std::optional<bool> known = m_bus->facts().implements(key(), interface)) {
            return *known;
        }
        takeInterfaces(call(accessibleInterface, QStringLiteral("GetInterfaces")));
    }
    return m_interfaces->contains(interface);
}

void AtspiObject::takeInterfaces(const AtspiBus::Reply& reply)
{
    m_interfaces = reply.ok() ? AtspiWire::stringList(reply.first()) : QStringList();
    if (reply.ok()) {
        m_bus->facts().setInterfaces(key(), *m_interfaces);
    }
}

AXResult<QString> AtspiObject::name()
{
    if (!m_name) {
        m_name = stringOf(property(accessibleInterface, QStringLiteral("Name")));
    }
    return *m_name;
}

AXResult<QString> AtspiObject::description()
{
    if (!m_description) {
        m_description = stringOf(property(accessibleInterface, QStringLiteral("Description")));
    }
    return *m_description;
}

AXResult<QString> AtspiObject::stringOf(const AtspiBus::Reply& reply)
{
    return reply.ok() ? AXResult<QString>(reply.first().toString()) : AXResult<QString>(reply.error);
}

AXResult<std::optional<AtspiWire::ObjectPath>> AtspiObject::parent()
{
    if (m_path == QLatin1String(AtspiElementRef::applicationPath)) {
        return std::optional<AtspiWire::ObjectPath>();
    }
    if (!m_parent) {
        if (const auto known = m_bus->facts().parent(key(), AtspiObjectFacts::Clock::now())) {
            m_parent = *known;
            return *m_parent;
        }
        takeParent(property(accessibleInterface, QStringLiteral("Parent")));
    }
    return *m_parent;
}

void AtspiObject::takeParent(const AtspiBus::Reply& reply)
{
    if (!reply.ok()) {
        m_parent = reply.error;
        return;
    }
    std::optional<AtspiWire::ObjectPath> found = AtspiWire::objectPath(reply.first());
    // The desktop lives on the registry's connection: above an application there is nothing.
    if (found && found->first != m_busName) {
        found.reset();
    }
    m_parent = found;
    m_bus->facts().setParent(key(), found, AtspiObjectFacts::Clock::now());
}

AXResult<std::vector<AtspiWire::ObjectPath>> AtspiObject::children()
{
    if (m_children) {
        return *m_children;
    }
    const AtspiBus::Reply reply = call(accessibleInterface, QStringLiteral("GetChildren"));
    if (reply.ok()) {
        takeChildren(reply);
        return *m_children;
    }
    if (reply.error != AXError::attributeUnsupported) {
        return reply.error;
    }
    // Toolkits that do not list their children at once give them one by one.
    const AtspiBus::Reply count = property(accessibleInterface, QStringLiteral("ChildCount"));
    if (!count.ok()) {
        return count.error;
    }
    std::vector<AtspiWire::ObjectPath> found;
    for (int i = 0; i < count.first().toInt(); ++i) {
        const AtspiBus::Reply child = call(accessibleInterface, QStringLiteral("GetChildAtIndex"), { i });
        if (!child.ok()) {
            return child.error;
        }
        if (std::optional<AtspiWire::ObjectPath> path = AtspiWire::objectPath(child.first())) {
            found.push_back(std::move(*path));
        }
    }
    return found;
}

AXResult<std::int64_t> AtspiObject::childCount()
{
    if (!m_children && m_childCount) {
        return *m_childCount;
    }
    const AXResult<std::vector<AtspiWire::ObjectPath>> list = children();
    if (!list.ok()) {
        return list.error();
    }
    return std::int64_t(list.value().size());
}

AtspiBus::Reply AtspiObject::accessibleId()
{
    if (m_accessibleId) {
        return AtspiBus::Reply { AXError::success, {}, { *m_accessibleId } };
    }
    if (m_accessibleIdFailure) {
        return *m_accessibleIdFailure;
    }
    return property(accessibleInterface, QStringLiteral("AccessibleId"));
}

void AtspiObject::takeChildren(const AtspiBus::Reply& reply)
{
    std::vector<AtspiWire::ObjectPath> found = AtspiWire::objectPaths(reply.first());
    // Whoever lists a child is its parent: a climb back up from one costs nothing.
    const auto now = AtspiObjectFacts::Clock::now();
    for (const AtspiWire::ObjectPath& child : found) {
        if (child.first == m_busName) {
            m_bus->facts().setParent(child, key(), now);
        }
    }
    // What is learnt of the object's placement holds for what lies inside it, until an embedded
    // tree's root says otherwise.
    // An embedded tree's root settles its own placement first, since its children come with
    // its role and frame in one batch, before the frame is read.
    const std::optional<std::uint32_t> kind
        = m_role && m_role->ok() ? std::optional(m_role->value()) : m_bus->facts().role(key());
    const bool rootPane = kind == std::uint32_t(ATSPI_ROLE_ROOT_PANE);
    const std::optional<AtspiPlacement> mine = m_placement || rootPane ? std::optional(placement())
                                                                      : m_bus->facts().placement(key());
    if (mine && !mine->isPlain()) {
        for (const AtspiWire::ObjectPath& child : found) {
            if (child.first == m_busName && !m_bus->facts().placement(child)) {
                m_bus->facts().setPlacement(child, AtspiPlacement { mine->shift, mine->window, true });
            }
        }
    }
    m_children = std::move(found);
}

AXResult<Rect> AtspiObject::extents()
{
    if (m_extents) {
        return *m_extents;
    }
    if (!implements(componentInterface)) {
        const AXError alive = check();
        m_extents = alive == AXError::success ? AXError::noValue : alive;
        return *m_extents;
    }
    takeExtents(call(componentInterface, QStringLiteral("GetExtents"), { uint(coordinateType()) }));
    return *m_extents;
}

void AtspiObject::takeExtents(const AtspiBus::Reply& reply)
{
    if (!reply.ok()) {
        m_extents = reply.error;
        return;
    }
    const std::optional<Rect> frame = AtspiWire::rect(reply.arguments);
    if (!frame) {
        m_extents = AXError::failure;
    } else if (frame->minX() <= double(std::numeric_limits<std::int32_t>::min())
        || frame->minY() <= double(std::numeric_limits<std::int32_t>::min()) || frame->size.width < 0
        || frame->size.height < 0) {
        // Toolkits place what they cannot place (off-screen cells, hidden parts) at the smallest
        // integer, or give it a size of -1 by -1 (a notebook page whose tab is hidden): such an
        // object is nowhere, not a pixel above the screen's corner.
        m_extents = AXError::noValue;
    } else {
        const Point by = offset();
        m_extents = frame->offsetBy(by.x, by.y);
    }
}

void AtspiObject::knowExtents(const Rect& frame)
{
    if (!m_extents) {
        m_extents = frame;
    }
}

AXResult<QMap<QString, QString>> AtspiObject::attributes()
{
    if (!m_attributes) {
        takeAttributes(call(accessibleInterface, QStringLiteral("GetAttributes")));
    }
    return *m_attributes;
}

void AtspiObject::takeAttributes(const AtspiBus::Reply& reply)
{
    m_attributes = reply.ok() ? AXResult<QMap<QString, QString>>(AtspiWire::stringMap(reply.first()))
                              : AXResult<QMap<QString, QString>>(reply.error);
}

void AtspiObject::fetch(Needs needs)
{
    fetchTogether({ { this, needs } });
}

void AtspiObject::fetchTogether(const std::vector<std::pair<AtspiObject*, Needs>>& objects)
{
    std::vector<Batch> batches;
    batches.reserve(objects.size());
    std::vector<AtspiBus::Addressed> requests;
    std::optional<AtspiBus::Deadline> deadline;
    for (const auto& [object, needs] : objects) {
        Batch& batch = batches.emplace_back(object->plan(needs));
        for (const AtspiBus::Request& request : batch.requests) {
            requests.push_back({ object->m_busName, object->m_path, request });
        }
        if (!batch.requests.empty()) {
            deadline = std::min(deadline.value_or(object->m_deadline), object->m_deadline);
        }
    }
    if (requests.empty()) {
        return;
    }
    AtspiBus& bus = *objects.front().first->m_bus;
    std::vector<AtspiBus::Reply> replies = bus.callAll(requests, *deadline);
    auto next = replies.begin();
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const auto count = std::ptrdiff_t(batches[i].requests.size());
        if (count == 0) {
            continue;
        }
        objects[i].first->take(batches[i], std::vector<AtspiBus::Reply>(next, next + count));
        next += count;
    }
}

AtspiObject::Batch AtspiObject::plan(Needs needs)
{
    // Each need with what tells that it is known already, and the call that answers it.
    struct Ask {
        Need need;
        bool known;
        AtspiBus::Request request;
    };
    const auto now = AtspiObjectFacts::Clock::now();
    const bool hasParent = m_path != QLatin1String(AtspiElementRef::applicationPath);
    const std::optional<bool> component = m_interfaces
        ? std::optional(m_interfaces->contains(componentInterface))
        : m_bus->facts().implements(key(), componentInterface);
    const bool roleKnown = m_role || m_bus->facts().role(key());
    const Ask asks[] = {
        { Need::role, roleKnown, { accessibleInterface, QStringLiteral("GetRole") } },
        // Its role again, whatever is known of it, unless a call of this request was answered.
        { Need::life, m_life.has_value() || ((needs & Needs(Need::role)) != 0 && !roleKnown),
            { accessibleInterface, QStringLiteral("GetRole") } },
        { Need::interfaces, m_interfaces || component,
            { accessibleInterface, QStringLiteral("GetInterfaces") } },
        { Need::states, m_states.has_value(), { accessibleInterface, QStringLiteral("GetState") } },
        { Need::name, m_name.has_value(), { accessibleInterface, QStringLiteral("Name"), {}, true } },
        { Need::description, m_description.has_value(),
            { accessibleInterface, QStringLiteral("Description"), {}, true } },
        { Need::parent, !hasParent || m_parent || m_bus->facts().parent(key(), now),
            { accessibleInterface, QStringLiteral("Parent"), {}, true } },
        { Need::children, m_children.has_value(), { accessibleInterface, QStringLiteral("GetChildren") } },
        // Asked ahead only where the object has a frame, or may have one: an object without the
        // component interface is answered without a call.
        { Need::extents, m_extents || component == false,
            { componentInterface, QStringLiteral("GetExtents"), { uint(coordinateType()) } } },
        { Need::attributes, m_attributes.has_value(), { accessibleInterface, QStringLiteral("GetAttributes") } },
    };
    // Two or more of the accessible interface's properties come in one GetAll where the
    // application's bridge is known to answer it; one alone stays a single Get.
    constexpr Needs properties = Needs(Need::name) | Needs(Need::description) | Needs(Need::parent);
    Needs wanted = 0;
    for (const Ask& ask : asks) {
        if ((needs & std::uint32_t(ask.need)) != 0 && !ask.known) {
            wanted |= std::uint32_t(ask.need);
        }
    }
    const auto knownToImplement = [this](const QString& interface) {
        return m_interfaces ? std::optional(m_interfaces->contains(interface))
                            : m_bus->facts().implements(key(), interface);
    };
    // A text is asked ahead only of an object that is known to have one and whose role is known
    // not to hide it: a password field's text is never asked for.
    bool readsText = false;
    if ((needs & (Needs(Need::geometry) | Needs(Need::text))) != 0 && !m_text) {
        const std::optional<std::uint32_t> number
            = m_role && m_role->ok() ? std::optional(m_role->value()) : m_bus->facts().role(key());
        readsText = number && !AtspiRoles::isPasswordText(*number) && knownToImplement(textInterface) == true;
    }
    // The geometry kept of the object stands on its text, its frame and its witness, asked with
    // the rest rather than in turn when the first question about its text comes.
    std::optional<AtspiTextGeometry::Kept> kept;
    if ((needs & Needs(Need::geometry)) != 0 && !m_geometryRecalled && (readsText || m_text)) {
        kept = m_bus->textGeometry().find(key(), AtspiTextGeometry::Clock::now());
        if (kept && !m_extents && component != false) {
            wanted |= Needs(Need::extents);
        }
    }
    Batch batch;
    batch.together = std::popcount(wanted & properties) >= 2 && m_bus->readsAllProperties(m_busName)
        ? wanted & properties
        : 0;
    for (const Ask& ask : asks) {
        if ((wanted & std::uint32_t(ask.need)) != 0 && (batch.together & std::uint32_t(ask.need)) == 0) {
            batch.sent.push_back(ask.need);
            batch.requests.push_back(ask.request);
        }
    }
    if (readsText && (kept || (needs & Needs(Need::text)) != 0)) {
        batch.text = batch.requests.size();
        batch.requests.push_back({ textInterface, QStringLiteral("GetText"), { 0, -1 } });
    }
    if ((needs & Needs(Need::maximumValue)) != 0 && !m_maximumValue && knownToImplement(valueInterface) == true) {
        batch.maximumValue = batch.requests.size();
        batch.requests.push_back({ valueInterface, QStringLiteral("MaximumValue"), {}, true });
    }
    if ((needs & Needs(Need::accessibleId)) != 0 && !m_accessibleId && !m_accessibleIdFailure
        && batch.together == 0) {
        batch.accessibleId = batch.requests.size();
        batch.requests.push_back({ accessibleInterface, QStringLiteral("AccessibleId"), {}, true });
    }
    if (kept) {
        if (kept->coordinateType == coordinateType()) {
            batch.witness = std::pair { batch.requests.size(), kept->witness };
            batch.requests.push_back({ textInterface, QStringLiteral("GetCharacterExtents"),
                { int(kept->witness), uint(coordinateType()) } });
        }
    }
    if (batch.together != 0) {
        batch.requests.push_back({ QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"),
            { accessibleInterface } });
    }
    return batch;
}

void AtspiObject::take(const Batch& batch, std::vector<AtspiBus::Reply> replies)
{
    const std::vector<Need>& sent = batch.sent;
    for (const AtspiBus::Reply& reply : replies) {
        noteLife(reply.error);
    }
    // The role first: how the others' failures read depends on whether the object still answers.
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (sent[i] == Need::role || sent[i] == Need::life) {
            takeRole(replies[i]);
        }
    }
    for (std::size_t i = 0; i < sent.size(); ++i) {
        AtspiBus::Reply& reply = replies[i];
        if (sent[i] != Need::role && sent[i] != Need::life) {
            reply.error = settle(reply.error);
        }
        switch (sent[i]) {
        case Need::role:
        case Need::life:
        case Need::geometry:
        case Need::text:
        case Need::maximumValue:
        case Need::accessibleId:
            break;
        case Need::interfaces:
            takeInterfaces(reply);
            break;
        case Need::states:
            takeStates(reply);
            break;
        case Need::name:
            m_name = stringOf(reply);
            break;
        case Need::description:
            m_description = stringOf(reply);
            break;
        case Need::parent:
            takeParent(reply);
            break;
        case Need::children:
            // A failure may still be answered one child at a time: children() decides.
            if (reply.ok()) {
                takeChildren(reply);
            }
            break;
        case Need::extents:
            // Kept only when the object has a frame; otherwise extents() tells why there is none.
            if (reply.ok()) {
                takeExtents(reply);
            }
            break;
        case Need::attributes:
            takeAttributes(reply);
            break;
        }
    }
    if (batch.text) {
        AtspiBus::Reply& reply = replies[*batch.text];
        reply.error = settle(reply.error);
        takeText(reply);
    }
    if (batch.maximumValue) {
        AtspiBus::Reply& reply = replies[*batch.maximumValue];
        reply.error = settle(reply.error);
        m_maximumValue = reply;
    }
    if (batch.accessibleId) {
        AtspiBus::Reply& reply = replies[*batch.accessibleId];
        if (reply.ok()) {
            m_accessibleId = reply.first().toString();
        } else if (reply.error != AXError::cannotComplete) {
            reply.error = settle(reply.error);
            m_accessibleIdFailure = reply;
        }
    }
    if (batch.witness) {
        const AtspiBus::Reply& reply = replies[batch.witness->first];
        // A witness that did not answer is asked again when the kept geometry is recalled.
        if (const std::optional<Rect> rect = reply.ok() ? AtspiWire::rect(reply.arguments) : std::nullopt) {
            const Point by = offset();
            m_characters.insert(batch.witness->second, rect->offsetBy(by.x, by.y));
            m_freshWitness = batch.witness->second;
        }
    }
    if (batch.together != 0) {
        // Not settled against the object: a bridge that does not know GetAll is answered below
        // by the single reads, which settle their own failures.
        takeProperties(batch.together, replies.back());
    }
}

void AtspiObject::fetchChildren(Needs needs, std::size_t most)
{
    if (!m_children) {
        return;
    }
    std::vector<AtspiObject> children;
    children.reserve(std::min(most, m_children->size()));
    for (const AtspiWire::ObjectPath& child : *m_children) {
        if (children.size() >= most) {
            break;
        }
        if (child.first == m_busName && child != key()) {
            children.push_back(other(child));
        }
    }
    std::vector<std::pair<AtspiObject*, Needs>> batch;
    batch.reserve(children.size());
    for (AtspiObject& child : children) {
        batch.emplace_back(&child, needs);
    }
    if (!batch.empty()) {
        fetchTogether(batch);
    }
}

std::optional<AtspiWire::ObjectPath> AtspiObject::knownParent()
{
    if (m_path == QLatin1String(AtspiElementRef::applicationPath)) {
        return std::nullopt;
    }
    if (m_parent) {
        return m_parent->ok() ? m_parent->value() : std::nullopt;
    }
    const auto known = m_bus->facts().parent(key(), AtspiObjectFacts::Clock::now());
    return known ? *known : std::nullopt;
}

void AtspiObject::fetchAlongAncestors(Needs needs)
{
    std::vector<AtspiObject> ancestors;
    std::optional<AtspiWire::ObjectPath> up = knownParent();
    while (up && up->second != QLatin1String(AtspiElementRef::applicationPath) && up->first == m_busName
        && ancestors.size() < deepestAncestor) {
        const AtspiWire::ObjectPath at = *up;
        if (at == key() || std::any_of(ancestors.begin(), ancestors.end(),
                               [&at](const AtspiObject& seen) { return seen.key() == at; })) {
            break;
        }
        AtspiObject& ancestor = ancestors.emplace_back(other(at));
        std::optional<AtspiRoleName> name = ancestor.m_roleName && ancestor.m_roleName->ok()
            ? std::optional(ancestor.m_roleName->value())
            : m_bus->facts().roleName(ancestor.key());
        if (name && name->role == QLatin1String("AXWindow")) {
            break;
        }
        up = ancestor.knownParent();
    }
    std::vector<std::pair<AtspiObject*, Needs>> batch { { this, needs } };
    for (AtspiObject& ancestor : ancestors) {
        const std::optional<AtspiRoleName> name = ancestor.m_roleName && ancestor.m_roleName->ok()
            ? std::optional(ancestor.m_roleName->value())
            : m_bus->facts().roleName(ancestor.key());
        batch.emplace_back(&ancestor,
            Needs(Need::life) | (name && clipsContent(*name) ? Needs(Need::extents) : Needs(0)));
    }
    fetchTogether(batch);
}

void AtspiObject::takeProperties(Needs together, const AtspiBus::Reply& all)
{
    if (all.error == AXError::invalidUIElement || all.error == AXError::cannotComplete) {
        // Gone or late: a single Get would tell no more.
        const AtspiBus::Reply failed { all.error, all.errorName, {} };
        takeProperty(Need::name, together, failed);
        takeProperty(Need::description, together, failed);
        takeProperty(Need::parent, together, failed);
        return;
    }
    const QVariantMap found = all.ok() ? AtspiWire::propertyMap(all.first()) : QVariantMap();
    // Two more that a copy asks of the element it describes come with the answer: kept, so that
    // neither the child list nor a single Get is sent for them.
    if (const auto count = found.constFind(QStringLiteral("ChildCount")); count != found.constEnd()) {
        bool number = false;
        const qlonglong value = count->toLongLong(&number);
        if (number && value >= 0) {
            m_childCount = value;
        }
    }
    if (const auto id = found.constFind(QStringLiteral("AccessibleId")); id != found.constEnd()) {
        m_accessibleId = id->toString();
    }
    // Everything the answer holds is kept, wanted or not, so that a later read asks nothing.
    const struct {
        Need need;
        QString property;
    } fields[] = { { Need::name, QStringLiteral("Name") }, { Need::description, QStringLiteral("Description") },
        { Need::parent, QStringLiteral("Parent") } };
    Needs missing = 0;
    for (const auto& field : fields) {
        const auto value = found.constFind(field.property);
        if (value != found.constEnd()) {
            takeProperty(field.need, Needs(field.need), AtspiBus::Reply { AXError::success, {}, { *value } });
        } else if ((together & Needs(field.need)) != 0) {
            missing |= Needs(field.need);
        }
    }
    if (missing == 0) {
        return;
    }
    // The bridge does not answer GetAll (or not fully): what it left out is asked one by one, and
    // its objects are asked that way from now on.
    m_bus->noteReadsAll(m_busName, false);
    std::vector<Need> asked;
    std::vector<AtspiBus::Request> requests;
    for (const auto& field : fields) {
        if ((missing & Needs(field.need)) != 0) {
            asked.push_back(field.need);
            requests.push_back({ accessibleInterface, field.property, {}, true });
        }
    }
    std::vector<AtspiBus::Reply> replies = m_bus->callAll(m_busName, m_path, requests, m_deadline);
    for (std::size_t i = 0; i < asked.size(); ++i) {
        noteLife(replies[i].error);
        replies[i].error = settle(replies[i].error);
        takeProperty(asked[i], missing, replies[i]);
    }
}

void AtspiObject::takeProperty(Need need, Needs wanted, const AtspiBus::Reply& reply)
{
    if ((wanted & Needs(need)) == 0) {
        return;
    }
    switch (need) {
    case Need::name:
        if (!m_name) {
            m_name = stringOf(reply);
        }
        break;
    case Need::description:
        if (!m_description) {
            m_description = stringOf(reply);
        }
        break;
    case Need::parent:
        if (!m_parent && m_path != QLatin1String(AtspiElementRef::applicationPath)) {
            takeParent(reply);
        }
        break;
    default:
        break;
    }
}

AXResult<AtspiTextOffsets> AtspiObject::text()
{
    if (!m_text) {
        if (!implements(textInterface)) {
            const AXError alive = check();
            m_text = alive == AXError::success ? AXError::noValue : alive;
        } else {
            takeText(call(textInterface, QStringLiteral("GetText"), { 0, -1 }));
        }
    }
    return *m_text;
}

void AtspiObject::takeText(const AtspiBus::Reply& reply)
{
    m_text = reply.ok() ? AXResult<AtspiTextOffsets>(AtspiTextOffsets(reply.first().toString(), m_unit))
                        : AXResult<AtspiTextOffsets>(reply.error);
}

AXResult<Rect> AtspiObject::characterExtents(std::int64_t offset)
{
    recallGeometry();
    return textRect(m_characters, offset, QStringLiteral("GetCharacterExtents"),
        { int(offset), uint(coordinateType()) });
}

void AtspiObject::prefetchCharacterExtents(const std::vector<std::int64_t>& offsets)
{
    recallGeometry();
    std::vector<std::int64_t> asked;
    std::vector<AtspiBus::Request> requests;
    for (const std::int64_t offset : offsets) {
        if (offset >= 0 && !m_characters.contains(offset)
            && std::find(asked.begin(), asked.end(), offset) == asked.end()) {
            asked.push_back(offset);
            requests.push_back({ textInterface, QStringLiteral("GetCharacterExtents"),
                { int(offset), uint(coordinateType()) } });
        }
    }
    if (requests.size() < 2) {
        return;
    }
    const std::vector<AtspiBus::Reply> replies = m_bus->callAll(m_busName, m_path, requests, m_deadline);
    const Point by = offset();
    for (std::size_t i = 0; i < replies.size(); ++i) {
        noteLife(replies[i].error);
        if (!replies[i].ok()) {
            continue;
        }
        const std::optional<Rect> rect = AtspiWire::rect(replies[i].arguments);
        m_characters.insert(
            asked[i], rect ? AXResult<Rect>(rect->offsetBy(by.x, by.y)) : AXResult<Rect>(AXError::failure));
    }
}

AXResult<Rect> AtspiObject::rangeExtents(std::int64_t start, std::int64_t end)
{
    recallGeometry();
    const AXResult<Rect> range = textRect(m_ranges, std::pair { start, end }, QStringLiteral("GetRangeExtents"),
        { int(start), int(end), uint(coordinateType()) });
    // GTK 4 measures characters but not ranges.
    if (range.error() == AXError::attributeUnsupported && end > start) {
        return rangeFromCharacters(start, end);
    }
    return range;
}

AXResult<Rect> AtspiObject::rangeFromCharacters(std::int64_t start, std::int64_t end)
{
    const AXResult<Rect> first = characterExtents(start);
    if (!first.ok() || end == start + 1) {
        return first;
    }
    const AXResult<Rect> last = characterExtents(end - 1);
    if (!last.ok()) {
        return last;
    }
    return first.value().unionWith(last.value());
}

void AtspiObject::recallGeometry()
{
    if (m_geometryRecalled) {
        return;
    }
    m_geometryRecalled = true;
    AtspiTextGeometry& memory = m_bus->textGeometry();
    const std::optional<AtspiTextGeometry::Kept> kept = memory.find(key(), AtspiTextGeometry::Clock::now());
    if (!kept) {
        return;
    }
    // What the answers stand on: the text and its frame as this request reads them, and the
    // coordinates they were asked in.
    const AXResult<AtspiTextOffsets> words = text();
    const AXResult<Rect> frame = extents();
    if (!words.ok() || words.value().text() != kept->text || !frame.ok() || frame.value() != kept->frame
        || coordinateType() != kept->coordinateType) {
        memory.forget(key());
        return;
    }
    // Scrolled, zoomed or moved with its window, the text moves its witness: asked afresh, as it
    // would have been without the memory.
    if (m_freshWitness != kept->witness) {
        m_characters.remove(kept->witness);
    }
    const AXResult<Rect> witness = textRect(m_characters, kept->witness, QStringLiteral("GetCharacterExtents"),
        { int(kept->witness), uint(coordinateType()) });
    if (!witness.ok() || witness.value() != kept->witnessRect) {
        memory.forget(key());
        return;
    }
    for (auto each = kept->characters.constBegin(); each != kept->characters.constEnd(); ++each) {
        if (!m_characters.contains(each.key())) {
            m_characters.insert(each.key(), each.value());
        }
    }
    for (auto each = kept->ranges.constBegin(); each != kept->ranges.constEnd(); ++each) {
        if (!m_ranges.contains(each.key())) {
            m_ranges.insert(each.key(), each.value());
        }
    }
    for (auto each = kept->offsets.constBegin(); each != kept->offsets.constEnd(); ++each) {
        if (!m_offsets.contains(each.key())) {
            m_offsets.insert(each.key(), each.value());
        }
    }
    m_offsetFollowsPoint = m_offsetFollowsPoint || kept->offsetFollowsPoint;
    m_geometryMeasuredAt = std::min(m_geometryMeasuredAt.value_or(kept->measuredAt), kept->measuredAt);
}

void AtspiObject::keepGeometry()
{
    if (ranOutOfTime() || !m_text || !m_text->ok() || !m_extents || !m_extents->ok()
        || (m_characters.isEmpty() && m_ranges.isEmpty() && m_offsets.isEmpty())) {
        return;
    }
    const Rect& frame = m_extents->value();
    // The witness: the first character measured that lies inside the frame, where any scroll of
    // the text moves it.
    std::optional<std::int64_t> witness;
    for (auto each = m_characters.constBegin(); each != m_characters.constEnd() && !witness; ++each) {
        const Rect& cell = each.value().ok() ? each.value().value() : Rect::null();
        if (each.value().ok() && cell.width() > 0 && cell.height() > 0
            && frame.contains(Point { cell.midX(), cell.midY() })) {
            witness = each.key();
        }
    }
    if (!witness) {
        return;
    }
    if (!m_geometryMeasuredAt) {
        m_geometryMeasuredAt = AtspiTextGeometry::Clock::now();
    }
    m_bus->textGeometry().keep(key(),
        AtspiTextGeometry::Kept { m_text->value().text(), frame, coordinateType(), *witness,
            m_characters.constFind(*witness)->value(), m_characters, m_ranges, m_offsets, m_offsetFollowsPoint,
            *m_geometryMeasuredAt });
}

template <typename Key>
AXResult<Rect> AtspiObject::textRect(
    QMap<Key, AXResult<Rect>>& known, const Key& key, const QString& method, const QVariantList& arguments)
{
    if (const auto found = known.constFind(key); found != known.constEnd()) {
        return *found;
    }
    const AtspiBus::Reply reply = call(textInterface, method, arguments);
    if (!reply.ok()) {
        // A call that ran out of time is asked again by the next request.
        return reply.error;
    }
    const std::optional<Rect> rect = AtspiWire::rect(reply.arguments);
    const Point by = rect ? offset() : Point {};
    const AXResult<Rect> answer
        = rect ? AXResult<Rect>(rect->offsetBy(by.x, by.y)) : AXResult<Rect>(AXError::failure);
    known.insert(key, answer);
    return answer;
}

const AtspiPlacement& AtspiObject::placement()
{
    if (m_placement) {
        return *m_placement;
    }
    AtspiPlacement found;
    if (std::optional<AtspiPlacement> known = m_bus->facts().placement(key())) {
        if (!known->inherited) {
            m_placement = *known;
            return *m_placement;
        }
        found = *known;
    } else if (m_bus->placing().answersInWindowCoordinates(m_busName)
        || m_bus->placing().hasShiftedTrees(m_busName)) {
        // Nothing came down to the object (a read that starts from it): its parents tell.
        const AXResult<std::optional<AtspiWire::ObjectPath>> up = parent();
        if (up.ok() && up.value()) {
            if (up.value()->second == QLatin1String(AtspiElementRef::applicationPath)) {
                if (m_bus->placing().answersInWindowCoordinates(m_busName)) {
                    found.window = m_path;
                }
            } else {
                AtspiObject above = other(*up.value());
                found = above.placement();
            }
        }
    }
    found.inherited = false;
    const AXResult<std::uint32_t> number = role();
    if (number.ok() && number.value() == ATSPI_ROLE_ROOT_PANE) {
        const Point more = rootPaneShift(found);
        found.shift = Point { found.shift.x + more.x, found.shift.y + more.y };
    }
    m_placement = found;
    if (number.ok()) {
        m_bus->facts().setPlacement(key(), found);
    }
    return *m_placement;
}

std::optional<Rect> AtspiObject::answeredExtents()
{
    if (!implements(componentInterface)) {
        return std::nullopt;
    }
    const AtspiBus::Reply reply = call(componentInterface, QStringLiteral("GetExtents"), { uint(coordinateType()) });
    return reply.ok() ? AtspiWire::rect(reply.arguments) : std::nullopt;
}

Point AtspiObject::rootPaneShift(const AtspiPlacement& inherited)
{
    // An office suite draws its own widgets below a menu bar of the toolkit's and places them as
    // if the bar were not there: the root of its tree fills its container but says it starts where
    // the window does.
    const std::optional<Rect> inner = answeredExtents();
    const AXResult<std::optional<AtspiWire::ObjectPath>> up = parent();
    if (!inner || !up.ok() || !up.value() || up.value()->second == QLatin1String(AtspiElementRef::applicationPath)) {
        return {};
    }
    AtspiObject container = other(*up.value());
    const AXResult<Rect> outer = container.extents();
    if (!outer.ok()) {
        return {};
    }
    Point origin { inner->minX() + inherited.shift.x, inner->minY() + inherited.shift.y };
    if (inherited.window) {
        AtspiObject window = other(AtspiWire::ObjectPath { m_busName, *inherited.window });
        const std::optional<Rect> frame = window.answeredExtents();
        if (const std::optional<Point> place
            = frame ? m_bus->placing().windowOrigin(m_busName, frame->size, m_deadline) : std::nullopt) {
            origin = Point { origin.x + place->x - frame->minX(), origin.y + place->y - frame->minY() };
        }
    }
    const bool sameSize = std::abs(outer.value().width() - inner->width()) <= 1
        && std::abs(outer.value().height() - inner->height()) <= 1;
    const Point apart { outer.value().minX() - origin.x, outer.value().minY() - origin.y };
    if (!sameSize || (std::abs(apart.x) < 2 && std::abs(apart.y) < 2)) {
        return {};
    }
    m_bus->placing().noteShiftedTrees(m_busName);
    return apart;
}

Point AtspiObject::offset()
{
    const AtspiPlacement& place = placement();
    Point by = place.shift;
    if (place.window) {
        if (!m_windowOrigin) {
            // The toolkit places its window at its own origin, or a little inside its surface.
            std::optional<Rect> frame;
            if (*place.window == m_path) {
                frame = answeredExtents();
            } else {
                AtspiObject window = other(AtspiWire::ObjectPath { m_busName, *place.window });
                frame = window.answeredExtents();
            }
            const std::optional<Point> origin
                = frame ? m_bus->placing().windowOrigin(m_busName, frame->size, m_deadline) : std::nullopt;
            m_windowOrigin = origin && frame
                ? std::optional(Point { origin->x - frame->minX(), origin->y - frame->minY() })
                : std::nullopt;
        }
        if (*m_windowOrigin) {
            by = Point { by.x + (*m_windowOrigin)->x, by.y + (*m_windowOrigin)->y };
        }
    }
    return by;
}

std::uint32_t AtspiObject::coordinateType() const
{
    return m_bus->placing().answersInWindowCoordinates(m_busName) ? ATSPI_COORD_TYPE_WINDOW : ATSPI_COORD_TYPE_SCREEN;
}

QVariantList AtspiObject::pointArguments(Point point)
{
    const Point by = offset();
    return { int(std::floor(point.x - by.x)), int(std::floor(point.y - by.y)), uint(coordinateType()) };
}

AXResult<std::int64_t> AtspiObject::offsetAtPoint(Point point)
{
    AtspiPlacing& placing = m_bus->placing();
    const AtspiPlacing::OffsetAtPoint known = placing.offsetAtPoint(m_busName);
    if (known != AtspiPlacing::OffsetAtPoint::answered) {
        return std::int64_t(-1);
    }
    recallGeometry();
    const QVariantList arguments = pointArguments(point);
    const std::pair<int, int> asked { arguments.value(0).toInt(), arguments.value(1).toInt() };
    if (const auto answered = m_offsets.constFind(asked); answered != m_offsets.constEnd()) {
        return *answered;
    }
    // Kept for the rest of the request; failures are not, as the calls of this object's other reads.
    const auto keep = [this, &asked](std::int64_t at) {
        m_offsets.insert(asked, at);
        if (at != 0) {
            m_offsetFollowsPoint = true;
        }
        return AXResult<std::int64_t>(at);
    };
    if (placing.answersInWindowCoordinates(m_busName)) {
        // GTK 4.8 leaves this call unanswered: a short wait tells, once, and leaves the request
        // time for what it asks instead.
        const auto now = AtspiBus::Deadline::clock::now();
        const AtspiBus::Deadline soon = now + std::min<AtspiBus::Deadline::duration>(unansweredOffsetWait, (m_deadline - now) / 2);
        const AtspiBus::Reply reply
            = m_bus->call(m_busName, m_path, textInterface, QStringLiteral("GetOffsetAtPoint"), arguments, soon);
        if (reply.error == AXError::cannotComplete && AtspiBus::Deadline::clock::now() < m_deadline) {
            placing.noteOffsetAtPoint(m_busName, AtspiPlacing::OffsetAtPoint::unanswered);
            return std::int64_t(-1);
        }
        noteLife(reply.error);
        if (!reply.ok()) {
            return settle(reply.error);
        }
        return keep(std::int64_t(reply.first().toInt()));
    }
    const AtspiBus::Reply reply = call(textInterface, QStringLiteral("GetOffsetAtPoint"), arguments);
    if (!reply.ok()) {
        return reply.error;
    }
    const std::int64_t at = reply.first().toInt();
    // The first character; or what a toolkit answers that does not look at the point (a KDE
    // editor component), unless another point of this object was answered otherwise already.
    if (at != 0 || m_offsetFollowsPoint) {
        return keep(at);
    }
    // The far corner of the frame asks the same question elsewhere.
    const AXResult<Rect> frame = extents();
    if (!frame.ok() || frame.value().width() < 2 || frame.value().height() < 2) {
        return keep(at);
    }
    const QVariantList cornerArguments
        = pointArguments(Point { frame.value().maxX() - 1, frame.value().maxY() - 1 });
    const std::pair<int, int> corner { cornerArguments.value(0).toInt(), cornerArguments.value(1).toInt() };
    std::optional<std::int64_t> far;
    if (const auto answered = m_offsets.constFind(corner); answered != m_offsets.constEnd()) {
        far = *answered;
    } else {
        const AtspiBus::Reply farReply = call(textInterface, QStringLiteral("GetOffsetAtPoint"), cornerArguments);
        if (!farReply.ok()) {
            return farReply.error;
        }
        far = farReply.first().toInt();
        m_offsets.insert(corner, *far);
        m_offsetFollowsPoint = m_offsetFollowsPoint || *far != 0;
    }
    if (*far == 0) {
        const AXResult<AtspiTextOffsets> words = text();
        if (words.ok() && words.value().length() > 1) {
            placing.noteOffsetAtPoint(m_busName, AtspiPlacing::OffsetAtPoint::pointIgnored);
            return std::int64_t(-1);
        }
    }
    return keep(at);
}

AtspiBus::Reply AtspiObject::maximumValue()
{
    if (!m_maximumValue || m_maximumValue->error == AXError::cannotComplete) {
        m_maximumValue = property(valueInterface, QStringLiteral("MaximumValue"));
    }
    return *m_maximumValue;
}

AXResult<QString> AtspiObject::documentAttribute(const QString& name)
{
    if (!implements(documentInterface)) {
        return AXError::noValue;
    }
    const AtspiBus::Reply reply = call(documentInterface, QStringLiteral("GetAttributeValue"), { name });
    if (!reply.ok()) {
        return reply.error;
    }
    return reply.first().toString();
}

} // namespace plim
