/*
 * Turns an attribute name into reads of one AtspiObject and shapes the reply as an AXValue.
 * Control goes through read, which lets answerFor pick a branch and then confirms that the object
 * still exists. Names that no earlier branch claims fall to readState and then to readText, whose
 * attributeUnsupported is the last word. needsOf tells ahead of a read which parts of the object
 * these branches will ask for. Two lists kept between reads, windows with a page and windows
 * without one, share a mutex and save document from walking the same window again.
 */
#include "platform/linux/AtspiAttributeReader.h"

#include "platform/linux/AtspiClassName.h"

#include "platform/linux/AtspiTreeChanges.h"

#include "platform/linux/AtspiElementRef.h"
#include "platform/linux/AtspiRoles.h"

#include <atspi/atspi-constants.h>

#include <QHash>
#include <QUrl>

#include <algorithm>
#include <deque>

namespace plim {

namespace {

// The most objects a window's document search looks at, and how deep it goes: a page's document
// sits a few levels below its window.
constexpr int documentSearchBudget = 300;
// The window's children count as depth 1. An object at this depth is still looked at, but its own
// children are not queued.
constexpr int documentSearchDepth = 10;
// Windows remembered to show no page.
constexpr std::size_t windowsWithoutDocument = 16;
// How many windows' pages are remembered.
constexpr std::size_t windowsWithDocument = 16;
// Guards the walk up to the window against parents that loop.
constexpr int deepestAncestor = 256;

// The attributes that give away some of an element's text, its length included: every read of
// an element asks its length, and even that is not told of a password.
bool revealsText(const QString& attribute)
{
    // value() answers the first of these and readText the other four. An attribute added later
    // that tells of the text has to be listed here too, since answerFor asks this list before
    // either of them runs.
    static const QStringList revealing { QStringLiteral("AXValue"), QStringLiteral("AXSelectedText"),
        QStringLiteral("AXSelectedTextRange"), QStringLiteral("AXVisibleCharacterRange"),
        QStringLiteral("AXNumberOfCharacters") };
    return revealing.contains(attribute);
}

// Empty text becomes noValue, so a caller never has to tell an empty title or identifier from a
// missing one; an error passes through unchanged.
AXResult<AXValue> nonEmptyString(const AXResult<QString>& text)
{
    if (!text.ok()) {
        return text.error();
    }
    if (text.value().isEmpty()) {
        return AXError::noValue;
    }
    return AXValue::fromString(text.value());
}

// The object's name as content: none where the toolkit named it after its class.
AXResult<AXValue> givenName(AtspiObject& object)
{
    const AXResult<QString> name = object.name();
    if (name.ok() && AtspiClassName::isClassName(name.value())) {
        return AXError::noValue;
    }
    // Also the way out for a name that failed, whose error nonEmptyString hands on.
    return nonEmptyString(name);
}

} // namespace

// Both arguments may be empty. Without a focus source readFocus gives noValue; without changes
// document gets no stamp and does not remember which windows show no page.
AtspiAttributeReader::AtspiAttributeReader(FocusSource focus, const AtspiTreeChanges* changes)
    : m_focus(std::move(focus))
    , m_changes(changes)
{
}

// Gives the union of what the listed attributes will read: for AXTitle and AXSize that is role,
// name, interfaces and extents. The table has to follow answerFor. AXTitle, for one, lists the
// role beside the name because answerFor looks at the role before it gives a title.
AtspiObject::Needs AtspiAttributeReader::needsOf(const QStringList& attributes)
{
    using Need = AtspiObject::Need;
    static const QHash<QString, AtspiObject::Needs> byAttribute {
        { QStringLiteral("AXRole"), AtspiObject::Needs(Need::role) },
        { QStringLiteral("AXSubrole"), AtspiObject::Needs(Need::role) },
        { QStringLiteral("AXTitle"), AtspiObject::Needs(Need::role) | AtspiObject::Needs(Need::name) },
        { QStringLiteral("AXDescription"), AtspiObject::Needs(Need::description) },
        { QStringLiteral("AXValue"), AtspiObject::Needs(Need::role) | AtspiObject::Needs(Need::interfaces) },
        { QStringLiteral("AXNumberOfCharacters"),
            AtspiObject::Needs(Need::role) | AtspiObject::Needs(Need::interfaces) | AtspiObject::Needs(Need::text) },
        { QStringLiteral("AXURL"), AtspiObject::Needs(Need::role) | AtspiObject::Needs(Need::interfaces) },
        { QStringLiteral("AXPosition"), AtspiObject::Needs(Need::interfaces) | AtspiObject::Needs(Need::extents) },
        { QStringLiteral("AXSize"), AtspiObject::Needs(Need::interfaces) | AtspiObject::Needs(Need::extents) },
        { QStringLiteral("AXFrame"), AtspiObject::Needs(Need::interfaces) | AtspiObject::Needs(Need::extents) },
        { QStringLiteral("AXChildren"), AtspiObject::Needs(Need::children) },
        { QStringLiteral("AXWindows"), AtspiObject::Needs(Need::role) | AtspiObject::Needs(Need::children) },
        { QStringLiteral("AXParent"), AtspiObject::Needs(Need::parent) },
        { QStringLiteral("AXWindow"), AtspiObject::Needs(Need::parent) },
        { QStringLiteral("AXTopLevelUIElement"), AtspiObject::Needs(Need::parent) },
        { QStringLiteral("AXSelected"), AtspiObject::Needs(Need::states) },
        { QStringLiteral("AXFocused"), AtspiObject::Needs(Need::states) },
        { QStringLiteral("AXMinimized"), AtspiObject::Needs(Need::states) },
        { QStringLiteral("AXMain"), AtspiObject::Needs(Need::states) },
        { QStringLiteral("AXExpanded"), AtspiObject::Needs(Need::states) },
        { QStringLiteral("AXEnabled"), AtspiObject::Needs(Need::states) },
        { QStringLiteral("AXHidden"), AtspiObject::Needs(Need::states) },
        { QStringLiteral("AXMaxValue"), AtspiObject::Needs(Need::interfaces) | AtspiObject::Needs(Need::maximumValue) },
        { QStringLiteral("AXMinValue"), AtspiObject::Needs(Need::interfaces) },
        { QStringLiteral("AXDOMIdentifier"), AtspiObject::Needs(Need::attributes) },
        { QStringLiteral("AXIdentifier"), AtspiObject::Needs(Need::accessibleId) },
        { QStringLiteral("AXDOMClassList"), AtspiObject::Needs(Need::attributes) },
    };
    // Every read starts by making sure the object is there: its role.
    AtspiObject::Needs needs = AtspiObject::Needs(Need::role);
    for (const QString& attribute : attributes) {
        // An attribute outside the table adds 0, so AXDocument alone asks for no more than the
        // role.
        needs |= byAttribute.value(attribute, 0);
    }
    return needs;
}

AXValue AtspiAttributeReader::element(const AXUIElement& from, const AtspiWire::ObjectPath& path)
{
    // The pair holds the connection's name first and the object's path on it second.
    return AXValue::fromElement(from.derived(std::make_shared<AtspiElementRef>(path.first, path.second)));
}

// Climbs from parent to parent and gives the object just below the application's root path. For a
// button in a panel in a frame, up is first the panel, then the frame; the frame's parent is the
// root, so the frame is returned. A window asked about itself gives an empty optional, and so does
// an object without a parent; readFocus has to tell these apart.
AXResult<std::optional<AtspiWire::ObjectPath>> AtspiAttributeReader::windowOf(AtspiObject& object)
{
    AXResult<std::optional<AtspiWire::ObjectPath>> up = object.parent();
    for (int level = 0; level < deepestAncestor; ++level) {
        if (!up.ok()) {
            return up.error();
        }
        if (!up.value() || up.value()->second == QLatin1String(AtspiElementRef::applicationPath)) {
            return std::optional<AtspiWire::ObjectPath>();
        }
        AtspiObject ancestor = object.other(*up.value());
        AXResult<std::optional<AtspiWire::ObjectPath>> next = ancestor.parent();
        if (next.ok() && next.value()
            && next.value()->second == QLatin1String(AtspiElementRef::applicationPath)) {
            return up;
        }
        // An error or a missing parent met on the way is dealt with at the top of the next round.
        up = std::move(next);
    }
    // After 256 levels the climb is given up, and the caller sees no window rather than an error.
    return std::optional<AtspiWire::ObjectPath>();
}

AXResult<AXValue> AtspiAttributeReader::read(
    AtspiObject& object, const QString& attribute, const AXUIElement& from) const
{
    AXResult<AXValue> answer = answerFor(object, attribute, from);
    // These errors already say that the object is gone or its application late; a further check
    // would cost another wait and tell nothing new.
    if (answer.error() == AXError::invalidUIElement || answer.error() == AXError::cannotComplete) {
        return answer;
    }
    // The place of an object in its tree is known only from a moment ago (a parent that listed it,
    // or its own answer): that it was there then is as much as a call would tell.
    if (answer.ok()
        && (attribute == QLatin1String("AXParent") || attribute == QLatin1String("AXWindow")
            || attribute == QLatin1String("AXTopLevelUIElement"))) {
        return answer;
    }
    // Any other answer made of what was known from before (a role), or that needed no call at all,
    // is an answer only while the object is still there.
    const AXError alive = object.check();
    // The error of the check replaces even a noValue, so a caller learns that the element is gone
    // instead of taking the attribute for empty.
    return alive == AXError::success ? answer : AXResult<AXValue>(alive);
}

// The first branch that matches the name answers, and the order carries meaning. The role is read
// first, so that value, url, document and readFocus may use role().value() without testing it
// again. The password refusal stands before the branches that fetch text. readState runs before
// readText because only readText ends the search.
AXResult<AXValue> AtspiAttributeReader::answerFor(
    AtspiObject& object, const QString& attribute, const AXUIElement& from) const
{
    const AXResult<std::uint32_t> role = object.role();
    if (!role.ok()) {
        return role.error();
    }
    if (attribute == QLatin1String("AXRole") || attribute == QLatin1String("AXSubrole")) {
        const AXResult<AtspiRoleName> name = object.roleName();
        if (!name.ok()) {
            return name.error();
        }
        if (attribute == QLatin1String("AXRole")) {
            return AXValue::fromString(name.value().role);
        }
        return name.value().subrole ? AXResult<AXValue>(AXValue::fromString(*name.value().subrole))
                                    : AXError::noValue;
    }
    if (attribute == QLatin1String("AXRoleDescription")) {
        const AtspiBus::Reply reply
            = object.call(AtspiObject::accessibleInterface, QStringLiteral("GetLocalizedRoleName"));
        return reply.ok() ? nonEmptyString(reply.first().toString()) : AXResult<AXValue>(reply.error);
    }
    if (attribute == QLatin1String("AXTitle")) {
        // A label's name is its text, which the program reads as its value.
        const AXResult<AtspiRoleName> name = object.roleName();
        // A role name that cannot be read does not block the title; only a known static text is
        // turned away. value() offers that name when the label has neither a text nor a value
        // interface.
        if (name.ok() && name.value().role == QLatin1String("AXStaticText")) {
            return AXError::noValue;
        }
        return givenName(object);
    }
    if (attribute == QLatin1String("AXDescription")) {
        return nonEmptyString(object.description());
    }
    // Has to stay above the AXValue branch and readText: below them the text would be returned
    // before the role was looked at.
    if (AtspiRoles::isPasswordText(role.value()) && revealsText(attribute)) {
        // What a password field holds is told to no caller, whatever it checked or forgot to.
        return AXError::noValue;
    }
    if (attribute == QLatin1String("AXValue")) {
        return value(object);
    }
    if (attribute == QLatin1String("AXPosition") || attribute == QLatin1String("AXSize")
        || attribute == QLatin1String("AXFrame")) {
        const AXResult<Rect> frame = object.extents();
        if (!frame.ok()) {
            return frame.error();
        }
        if (attribute == QLatin1String("AXPosition")) {
            return AXValue::fromPoint(frame.value().origin);
        }
        if (attribute == QLatin1String("AXSize")) {
            return AXValue::fromSize(frame.value().size);
        }
        return AXValue::fromRect(frame.value());
    }
    if (attribute == QLatin1String("AXChildren") || attribute == QLatin1String("AXWindows")) {
        const AXResult<std::vector<AtspiWire::ObjectPath>> children = object.children();
        if (!children.ok()) {
            return children.error();
        }
        // AXWindows is an application's children under another name: with three frames below it,
        // both attributes give the same three elements. Other roles have no windows to list.
        if (attribute == QLatin1String("AXWindows") && role.value() != ATSPI_ROLE_APPLICATION) {
            return AXError::noValue;
        }
        std::vector<AXValue> values;
        for (const AtspiWire::ObjectPath& child : children.value()) {
            values.push_back(element(from, child));
        }
        return AXValue::fromList(std::move(values));
    }
    if (attribute == QLatin1String("AXParent")) {
        const AXResult<std::optional<AtspiWire::ObjectPath>> parent = object.parent();
        if (!parent.ok()) {
            return parent.error();
        }
        return parent.value() ? AXResult<AXValue>(element(from, *parent.value())) : AXError::noValue;
    }
    if (attribute == QLatin1String("AXWindow") || attribute == QLatin1String("AXTopLevelUIElement")) {
        const AXResult<std::optional<AtspiWire::ObjectPath>> window = windowOf(object);
        if (!window.ok()) {
            return window.error();
        }
        // Empty for a window asked about itself, so its own AXWindow is noValue.
        return window.value() ? AXResult<AXValue>(element(from, *window.value())) : AXError::noValue;
    }
    if (attribute == QLatin1String("AXURL")) {
        return url(object);
    }
    if (attribute == QLatin1String("AXDocument")) {
        return document(object);
    }
    if (attribute == QLatin1String("AXIdentifier")) {
        const AtspiBus::Reply reply = object.accessibleId();
        // A failed read counts as having no identifier; the check in read still reports an object
        // that has gone.
        return reply.ok() ? nonEmptyString(reply.first().toString()) : AXResult<AXValue>(AXError::noValue);
    }
    if (attribute == QLatin1String("AXDOMIdentifier") || attribute == QLatin1String("AXDOMClassList")) {
        const AXResult<QMap<QString, QString>> attributes = object.attributes();
        if (!attributes.ok()) {
            // An object that keeps no attributes has no id or class to give, which is a plain
            // noValue. Other errors pass, so a late answer is not taken for a missing id.
            return attributes.error() == AXError::attributeUnsupported ? AXError::noValue
                                                                       : attributes.error();
        }
        if (attribute == QLatin1String("AXDOMIdentifier")) {
            return nonEmptyString(attributes.value().value(QStringLiteral("id")));
        }
        // SkipEmptyParts drops the gaps between repeated blanks: "btn  primary" gives btn and
        // primary. A class made of blanks alone gives an empty list and so noValue.
        const QStringList classes
            = attributes.value().value(QStringLiteral("class")).split(u' ', Qt::SkipEmptyParts);
        if (classes.isEmpty()) {
            return AXError::noValue;
        }
        std::vector<AXValue> values;
        for (const QString& name : classes) {
            values.push_back(AXValue::fromString(name));
        }
        return AXValue::fromList(std::move(values));
    }
    if (attribute == QLatin1String("AXMaxValue") || attribute == QLatin1String("AXMinValue")) {
        if (!object.implements(AtspiObject::valueInterface)) {
            return AXError::noValue;
        }
        // The maximum has an accessor of its own to match Need::maximumValue in needsOf; the
        // minimum has no such need and goes through the general property read.
        const AtspiBus::Reply reply = attribute == QLatin1String("AXMaxValue")
            ? object.maximumValue()
            : object.property(AtspiObject::valueInterface, QStringLiteral("MinimumValue"));
        return reply.ok() ? AXResult<AXValue>(AXValue::fromNumber(reply.first().toDouble())) : reply.error;
    }
    if (attribute == QLatin1String("AXFocusedUIElement") || attribute == QLatin1String("AXFocusedWindow")) {
        return readFocus(object, attribute, from);
    }
    // attributeUnsupported is the signal that the name is not a state, and the search goes on to
    // readText. Any other outcome, an error included, is the answer.
    if (AXResult<AXValue> state = readState(object, attribute);
        state.error() != AXError::attributeUnsupported) {
        return state;
    }
    return readText(object, attribute);
}

AXResult<AXValue> AtspiAttributeReader::readState(AtspiObject& object, const QString& attribute) const
{
    static const QHash<QString, int> flags {
        { QStringLiteral("AXSelected"), ATSPI_STATE_SELECTED },
        { QStringLiteral("AXFocused"), ATSPI_STATE_FOCUSED },
        { QStringLiteral("AXMinimized"), ATSPI_STATE_ICONIFIED },
        { QStringLiteral("AXMain"), ATSPI_STATE_ACTIVE },
        { QStringLiteral("AXExpanded"), ATSPI_STATE_EXPANDED },
        { QStringLiteral("AXEnabled"), ATSPI_STATE_SENSITIVE },
        // Not visible, as opposed to not showing: a row scrolled out of view is not showing but
        // is still part of what the element holds.
        { QStringLiteral("AXHidden"), ATSPI_STATE_VISIBLE },
    };
    const auto flag = flags.find(attribute);
    if (flag == flags.end()) {
        return AXError::attributeUnsupported;
    }
    const AXResult<AtspiStates> states = object.states();
    if (!states.ok()) {
        return states.error();
    }
    const bool set = states.value().has(*flag);
    // AXHidden is mapped to its opposite flag, so the answer is turned round: VISIBLE set gives
    // false.
    return AXValue::fromBool(attribute == QLatin1String("AXHidden") ? !set : set);
}

// Answers for the application object alone. m_focus names the object that has the focus, and one
// on another connection means that this application has none.
AXResult<AXValue> AtspiAttributeReader::readFocus(
    AtspiObject& object, const QString& attribute, const AXUIElement& from) const
{
    if (object.role().value() != ATSPI_ROLE_APPLICATION) {
        return AXError::noValue;
    }
    const std::optional<AtspiWire::ObjectPath> focused = m_focus ? m_focus(object) : std::nullopt;
    if (!focused || focused->first != object.busName()) {
        return AXError::noValue;
    }
    if (attribute == QLatin1String("AXFocusedUIElement")) {
        return element(from, *focused);
    }
    AtspiObject focusedObject = object.other(*focused);
    const AXResult<std::optional<AtspiWire::ObjectPath>> window = windowOf(focusedObject);
    if (!window.ok()) {
        // The focused object may go away between the two reads while the application asked about
        // is still there. Its invalidUIElement would be taken for the loss of the application, so
        // it becomes noValue.
        return window.error() == AXError::invalidUIElement ? AXError::noValue : window.error();
    }
    // windowOf comes back empty for a window, for an object without a parent and for a climb given
    // up. Only a parent that is the application's root proves the first case.
    if (!window.value()) {
        // The focus is on a window itself.
        const AXResult<std::optional<AtspiWire::ObjectPath>> parent = focusedObject.parent();
        if (parent.ok() && parent.value()
            && parent.value()->second == QLatin1String(AtspiElementRef::applicationPath)) {
            return element(from, *focused);
        }
        return AXError::noValue;
    }
    return element(from, *window.value());
}

// Looks at interfaces before roles: the text, then the number of the value interface, then the
// checked state, then a label's name. A spin box that implements both interfaces therefore gives
// its text as a string, not its number.
AXResult<AXValue> AtspiAttributeReader::value(AtspiObject& object) const
{
    const std::uint32_t role = object.role().value();
    if (object.implements(AtspiObject::textInterface)) {
        const AXResult<AtspiTextOffsets> text = object.text();
        if (!text.ok()) {
            return text.error();
        }
        return AXValue::fromString(text.value().text());
    }
    if (object.implements(AtspiObject::valueInterface)) {
        const AtspiBus::Reply reply
            = object.property(AtspiObject::valueInterface, QStringLiteral("CurrentValue"));
        return reply.ok() ? AXResult<AXValue>(AXValue::fromNumber(reply.first().toDouble())) : reply.error;
    }
    // Reached by toggles that offer neither interface above; the checked state becomes the number
    // 1, its absence 0.
    if (role == ATSPI_ROLE_CHECK_BOX || role == ATSPI_ROLE_RADIO_BUTTON || role == ATSPI_ROLE_TOGGLE_BUTTON
        || role == ATSPI_ROLE_CHECK_MENU_ITEM || role == ATSPI_ROLE_RADIO_MENU_ITEM) {
        const AXResult<AtspiStates> states = object.states();
        if (!states.ok()) {
            return states.error();
        }
        return AXValue::fromNumber(states.value().has(ATSPI_STATE_CHECKED) ? 1 : 0);
    }
    const AXResult<AtspiRoleName> name = object.roleName();
    if (name.ok() && name.value().role == QLatin1String("AXStaticText")) {
        return givenName(object);
    }
    return AXError::noValue;
}

AXResult<AXValue> AtspiAttributeReader::url(AtspiObject& object) const
{
    // GetURI is asked for anchor 0, the first. A failed or empty answer does not end the read,
    // since a web document may still have an address of its own.
    if (object.implements(AtspiObject::hyperlinkInterface)) {
        const AtspiBus::Reply reply
            = object.call(AtspiObject::hyperlinkInterface, QStringLiteral("GetURI"), { 0 });
        if (reply.ok() && !reply.first().toString().isEmpty()) {
            return AXValue::fromURL(QUrl(reply.first().toString()));
        }
    }
    if (AtspiRoles::isWebDocument(object.role().value())) {
        const AXResult<AXValue> address = document(object);
        if (address.ok()) {
            // An ok answer from document is a string on each of its paths, so asString has a value
            // to give here.
            return AXValue::fromURL(QUrl(*address.value().asString()));
        }
        return address.error();
    }
    return AXError::noValue;
}

// Tries three sources in turn: the object's own address, the page remembered for this window, and
// a breadth-first search below the window. An object that is no window stops after the first.
// m_mutex is taken in short blocks around the two lists and never held while an object is read, so
// a slow application does not keep the lists locked.
AXResult<AXValue> AtspiAttributeReader::document(AtspiObject& object) const
{
    // Browsers differ in the name of the page address.
    const auto addressOf = [](AtspiObject& candidate) -> std::optional<QString> {
        // DocURL is asked first. An empty value counts as missing, so URI still gets its turn.
        for (const QString& key : { QStringLiteral("DocURL"), QStringLiteral("URI") }) {
            const AXResult<QString> found = candidate.documentAttribute(key);
            if (found.ok() && !found.value().isEmpty()) {
                return found.value();
            }
        }
        return std::nullopt;
    };
    if (std::optional<QString> own = addressOf(object)) {
        return AXValue::fromString(*own);
    }
    if (!AtspiRoles::isWindow(object.role().value())) {
        return AXError::noValue;
    }
    // A window names the page it shows through a document below it; of several, the page is the
    // one with an address. The stamp is read before the search, so a change made meanwhile ends
    // what is remembered of it.
    const AtspiWire::ObjectPath window { object.busName(), object.path() };
    // The document found last time is asked first: still a page that shows, its address read
    // afresh (a page keeps its object while its address changes), it is the window's page again.
    // A browser's window holds its page some fifty objects down, one call each to walk.
    std::optional<AtspiWire::ObjectPath> remembered;
    {
        std::lock_guard lock(m_mutex);
        const auto found = std::find_if(m_documents.begin(), m_documents.end(),
            [&](const auto& kept) { return kept.first == window; });
        if (found != m_documents.end()) {
            remembered = found->second;
        }
    }
    if (remembered) {
        AtspiObject page = object.other(*remembered);
        const AXResult<std::uint32_t> role = page.role();
        const AXResult<AtspiStates> states = page.states();
        // A late answer says nothing against the remembered page, so the entry stays. Going on to
        // the search would only wait on the same slow application.
        if (role.error() == AXError::cannotComplete || states.error() == AXError::cannotComplete) {
            return AXError::cannotComplete;
        }
        if (role.ok() && AtspiRoles::isWebDocument(role.value()) && states.ok()
            && states.value().has(ATSPI_STATE_SHOWING)) {
            if (std::optional<QString> address = addressOf(page)) {
                return AXValue::fromString(*address);
            }
        }
        std::lock_guard lock(m_mutex);
        // The page has gone, no longer shows or has lost its address. Dropping the entry first
        // lets the search below add a new one without leaving two for the same window.
        std::erase_if(m_documents, [&](const auto& kept) { return kept.first == window; });
    }
    // There is no stamp without m_changes, or when it has none for this connection. The list of
    // windows without a page is then neither consulted nor filled, and each such read searches
    // anew.
    const std::optional<std::uint64_t> stamp
        = m_changes != nullptr ? m_changes->stamp(object.busName()) : std::nullopt;
    if (stamp) {
        std::lock_guard lock(m_mutex);
        // Window and stamp must both match: an entry kept at stamp 7 no longer counts once the
        // application's stamp is 8, and the search runs again.
        if (std::find(m_withoutDocument.begin(), m_withoutDocument.end(), std::pair(window, *stamp))
            != m_withoutDocument.end()) {
            return AXError::noValue;
        }
    }
    std::deque<std::pair<AtspiWire::ObjectPath, int>> pending;
    const AXResult<std::vector<AtspiWire::ObjectPath>> top = object.children();
    if (!top.ok()) {
        return top.error();
    }
    for (const AtspiWire::ObjectPath& child : top.value()) {
        pending.emplace_back(child, 1);
    }
    // Taken from the front and added at the back, so objects nearer the window come first. Objects
    // that fail count as visited too, which holds the walk to 300 objects however many are
    // pending.
    for (int visited = 0; !pending.empty() && visited < documentSearchBudget; ++visited) {
        auto [path, depth] = pending.front();
        pending.pop_front();
        AtspiObject candidate = object.other(path);
        const AXResult<std::uint32_t> role = candidate.role();
        if (role.error() == AXError::cannotComplete) {
            // Returning here skips the insert at the end, so a window whose search was cut short
            // by a late role is not remembered as having no page.
            return AXError::cannotComplete;
        }
        if (!role.ok()) {
            // Other failures, such as an object dropped since its parent listed it, cost only that
            // object and not the search.
            continue;
        }
        if (AtspiRoles::isWebDocument(role.value())) {
            if (std::optional<QString> address = addressOf(candidate)) {
                std::lock_guard lock(m_mutex);
                // The newest goes in front, so a seventeenth window pushes out the one found
                // longest ago.
                m_documents.insert(m_documents.begin(), std::pair(window, path));
                if (m_documents.size() > windowsWithDocument) {
                    m_documents.pop_back();
                }
                return AXValue::fromString(*address);
            }
        }
        // A web document without an address gets this far too; if its role allows it, its children
        // are queued like those of other containers.
        if (depth < documentSearchDepth && AtspiRoles::mayHoldDocument(role.value())) {
            const AXResult<std::vector<AtspiWire::ObjectPath>> children = candidate.children();
            if (children.ok()) {
                for (const AtspiWire::ObjectPath& child : children.value()) {
                    pending.emplace_back(child, depth + 1);
                }
            }
        }
    }
    if (stamp) {
        std::lock_guard lock(m_mutex);
        // The entry with the older stamp goes first, so a window takes one of the sixteen places
        // however often its application changes.
        std::erase_if(m_withoutDocument, [&](const auto& kept) { return kept.first == window; });
        m_withoutDocument.insert(m_withoutDocument.begin(), std::pair(window, *stamp));
        if (m_withoutDocument.size() > windowsWithoutDocument) {
            m_withoutDocument.pop_back();
        }
    }
    return AXError::noValue;
}

// Offsets from the object are in its toolkit's unit and go through toUtf16 before they are used on
// the text or returned; sizes taken from the QString are in UTF-16 units already.
AXResult<AXValue> AtspiAttributeReader::readText(AtspiObject& object, const QString& attribute) const
{
    if (attribute == QLatin1String("AXNumberOfCharacters")) {
        const AXResult<AtspiTextOffsets> text = object.text();
        // A character outside the basic plane counts as two units, so the letter a followed by one
        // such character gives 3.
        return text.ok() ? AXResult<AXValue>(AXValue::fromNumber(double(text.value().text().size())))
                         : text.error();
    }
    if (attribute == QLatin1String("AXSelectedText") && object.implements(AtspiObject::textInterface)) {
        // Asked of the focused element at every plim, which mostly has nothing selected: then
        // neither its whole text nor its caret is worth a call.
        const AtspiBus::Reply count = object.call(AtspiObject::textInterface, QStringLiteral("GetNSelections"));
        // attributeUnsupported goes on and reads as nothing selected. Other errors are returned,
        // so a late answer is not mistaken for an empty selection.
        if (!count.ok() && count.error != AXError::attributeUnsupported) {
            return count.error;
        }
        if (!count.ok() || count.first().toInt() <= 0) {
            return AXValue::fromString(QString());
        }
        const AXResult<AtspiTextOffsets> text = object.text();
        if (!text.ok()) {
            return text.error();
        }
        const AtspiBus::Reply selection = object.call(AtspiObject::textInterface, QStringLiteral("GetSelection"), { 0 });
        // GetSelection gives a start and an end, not a length: 3 and 8 in plain Latin text become
        // location 3 and length 5. If the call fails or toUtf16 gives no range, the answer is an
        // empty string.
        const std::optional<AXRange> range = selection.ok() && selection.arguments.size() >= 2
            ? text.value().toUtf16(selection.arguments[0].toInt(), selection.arguments[1].toInt())
            : std::nullopt;
        return AXValue::fromString(range ? text.value().text().mid(range->location, range->length) : QString());
    }
    // For an object with the text interface AXSelectedText has already returned above.
    // AXSelectedTextRange needs a place even when nothing is selected, hence the fall back to the
    // caret below.
    if (attribute == QLatin1String("AXSelectedText") || attribute == QLatin1String("AXSelectedTextRange")) {
        const AXResult<AtspiTextOffsets> text = object.text();
        if (!text.ok()) {
            return text.error();
        }
        std::optional<AXRange> range;
        const AtspiBus::Reply count
            = object.call(AtspiObject::textInterface, QStringLiteral("GetNSelections"));
        if (count.ok() && count.first().toInt() > 0) {
            const AtspiBus::Reply selection
                = object.call(AtspiObject::textInterface, QStringLiteral("GetSelection"), { 0 });
            if (selection.ok() && selection.arguments.size() >= 2) {
                range = text.value().toUtf16(selection.arguments[0].toInt(), selection.arguments[1].toInt());
            }
        } else if (!count.ok() && count.error != AXError::attributeUnsupported) {
            return count.error;
        }
        if (!range) {
            const AtspiBus::Reply caret
                = object.property(AtspiObject::textInterface, QStringLiteral("CaretOffset"));
            if (caret.error == AXError::cannotComplete) {
                return caret.error; // a late answer says nothing of where the caret is
            }
            // A caret at 5 becomes an empty range at 5. If the property fails for a reason other
            // than lateness, the start of the text stands in.
            const std::int64_t at = caret.ok() ? caret.first().toInt() : 0;
            range = text.value().toUtf16(at, at).value_or(AXRange {});
        }
        if (attribute == QLatin1String("AXSelectedTextRange")) {
            return AXValue::fromRange(*range);
        }
        return AXValue::fromString(text.value().text().mid(range->location, range->length));
    }
    if (attribute == QLatin1String("AXVisibleCharacterRange")) {
        const AXResult<AtspiTextOffsets> text = object.text();
        if (!text.ok()) {
            return text.error();
        }
        // The answer whenever geometry cannot narrow it: without a frame, or without two offsets
        // in order, the whole text is reported as visible instead of an error.
        const AXRange whole { 0, text.value().text().size() };
        const AXResult<Rect> frame = object.extents();
        if (!frame.ok() || frame.value().isEmpty()) {
            return AXValue::fromRange(whole);
        }
        const auto offsetAt = [&](double x, double y) -> std::optional<std::int64_t> {
            const AXResult<std::int64_t> answer = object.offsetAtPoint(Point { x, y });
            // A negative offset means that no character lies at the point.
            if (!answer.ok() || answer.value() < 0) {
                return std::nullopt;
            }
            return answer.value();
        };
        const Rect& box = frame.value();
        // The probes lie just inside opposite corners, since the edges may already belong to a
        // neighbour: a box from 10 to 110 across and 20 to 60 down is asked at (11, 21) and (108,
        // 58).
        const std::optional<std::int64_t> first = offsetAt(box.minX() + 1, box.minY() + 1);
        const std::optional<std::int64_t> last = offsetAt(box.maxX() - 2, box.maxY() - 2);
        if (!first || !last || *last < *first) {
            return AXValue::fromRange(whole);
        }
        object.keepGeometry();
        // The last visible character is included; up to the end of its line would need more calls.
        const std::optional<AXRange> range = text.value().toUtf16(*first, *last + 1);
        // toUtf16 takes an exclusive end, hence the one added above: offsets 40 and 99 go in as 40
        // and 100, which covers sixty characters.
        return AXValue::fromRange(range.value_or(whole));
    }
    return AXError::attributeUnsupported;
}

} // namespace plim
