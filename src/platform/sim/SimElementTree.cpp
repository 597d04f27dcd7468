/*
 * Builds the elements of a simulated desktop from parsed drafts and answers attribute reads,
 * parameterised text queries and hit tests on them. addApplications and graft work in two passes:
 * add creates the nodes and claims their names, then resolve fills in the attributes, so
 * references can point forwards. Nodes link to each other by id through m_nodes, and callers hold
 * handles that carry an id and this tree's address. remove and quit mark nodes invalid rather than
 * deleting them, so an old handle still finds its node. hitTest relies on m_applications running
 * front to back.
 */
#include "platform/sim/SimElementTree.h"

#include "platform/sim/SimDescriptionError.h"
#include "platform/sim/SimElementRef.h"
#include "platform/sim/SimTextLayout.h"

#include <QStringList>

#include <algorithm>

namespace plim::sim {

namespace {

const QString roleKey = QStringLiteral("AXRole");
const QString windowRole = QStringLiteral("AXWindow");
constexpr Size defaultGlyph { 8, 16 };

} // namespace

// The system-wide element has no parent and no entry in m_applications. Its name is claimed here,
// so a draft that uses the same name is refused.
SimElementTree::SimElementTree()
{
    Node systemWide;
    systemWide.id = systemWideId;
    systemWide.name = QStringLiteral("systemWide");
    systemWide.attributes.emplace(roleKey, AXValue::fromString(QStringLiteral("AXSystemWide")));
    m_nodes.emplace(systemWideId, std::move(systemWide));
    m_names.emplace(QStringLiteral("systemWide"), systemWideId);
}

// Puts the applications in front of those already running, in the order given: with B running,
// adding C and D gives C, D, B.
std::vector<RunningApplication> SimElementTree::addApplications(
    const std::vector<SimAppDraft>& apps, Date now)
{
    std::vector<RunningApplication> records;
    std::vector<Application> added;
    std::vector<std::pair<Id, const SimElementDraft*>> made;
    for (const SimAppDraft& app : apps) {
        // A pid already running is quit first, so the new application replaces the old one. quit
        // does not release names, so a description that reuses the old ones makes add throw.
        if (application(app.pid) != nullptr) {
            quit(app.pid);
        }
        const Id element = add(app.element, app.pid, std::nullopt, made);
        added.push_back(Application { app.pid, element, app.hung, app.callCost });
        records.push_back(RunningApplication {
            app.pid, app.bundleIdentifier, app.name, app.bundlePath, app.launchDate.value_or(now), false });
    }
    // Waits for the whole batch, so one application's values can name another's elements. made
    // points into the caller's drafts, which must still be alive here.
    resolve(made);
    m_applications.insert(m_applications.begin(), added.begin(), added.end());
    return records;
}

void SimElementTree::graft(Id parent, const std::vector<SimElementDraft>& elements)
{
    Node* node = find(parent);
    if (node == nullptr) {
        throw SimDescriptionError(QStringLiteral("no element to graft onto"));
    }
    const ProcessId pid = node->pid;
    std::vector<std::pair<Id, const SimElementDraft*>> made;
    for (const SimElementDraft& draft : elements) {
        const Id child = add(draft, pid, parent, made);
        // The parent is looked up again after add, so no Node pointer is held while add inserts
        // into m_nodes.
        find(parent)->children.push_back(child);
    }
    resolve(made);
}

// Creates a node and, recursively, its subtree, recording each in made with a parent before its
// children. Attributes other than role and subrole wait for resolve, and the caller links the
// returned id into its parent.
SimElementTree::Id SimElementTree::add(const SimElementDraft& draft, ProcessId pid, std::optional<Id> parent,
    std::vector<std::pair<Id, const SimElementDraft*>>& made)
{
    Node node;
    node.id = m_nextId++;
    node.pid = pid;
    node.parent = parent;
    node.opaque = draft.opaque;
    node.batchFailures = draft.batchFailures;
    node.writeErrors = draft.writeErrors;
    node.glyph = draft.glyph;
    node.wrapColumns = draft.wrapColumns;
    node.paragraphGap = draft.paragraphGap;
    node.proportional = draft.proportional;
    node.unsupportedParameterized = draft.unsupportedParameterized;
    if (draft.role) {
        node.attributes.insert_or_assign(roleKey, AXValue::fromString(*draft.role));
    }
    if (draft.subrole) {
        node.attributes.insert_or_assign(QStringLiteral("AXSubrole"), AXValue::fromString(*draft.subrole));
    }
    if (!draft.name.isEmpty()) {
        // Names are unique across the whole tree, removed elements included, because idOf and
        // references look up by name alone.
        if (m_names.contains(draft.name)) {
            throw SimDescriptionError(
                QStringLiteral("line %1: the name #%2 is taken").arg(draft.line).arg(draft.name));
        }
        node.name = draft.name;
        m_names.emplace(draft.name, node.id);
    }
    const Id id = node.id;
    m_nodes.emplace(id, std::move(node));
    made.emplace_back(id, &draft);
    for (const SimElementDraft& child : draft.children) {
        const Id childId = add(child, pid, id, made);
        find(id)->children.push_back(childId);
    }
    return id;
}

void SimElementTree::resolve(const std::vector<std::pair<Id, const SimElementDraft*>>& made)
{
    // Attributes are resolved once every element of the description exists, so a value may
    // name an element written further down.
    for (const auto& [id, draft] : made) {
        // Later entries replace earlier ones, and also the role and subrole set by add: a draft
        // with role AXButton and an attribute AXRole of AXLink ends up as AXLink.
        for (const auto& [attribute, value] : draft->attributes) {
            find(id)->attributes.insert_or_assign(attribute, resolveValue(value, draft->line));
        }
    }
}

AXValue SimElementTree::resolveValue(const SimValueDraft& draft, int line) const
{
    switch (draft.kind) {
    case SimValueDraft::Kind::plain:
        return *draft.value;
    case SimValueDraft::Kind::reference: {
        const auto found = m_names.find(draft.reference);
        if (found == m_names.end()) {
            throw SimDescriptionError(
                QStringLiteral("line %1: no element named @%2").arg(line).arg(draft.reference));
        }
        return AXValue::fromElement(handle(found->second));
    }
    case SimValueDraft::Kind::list: {
        std::vector<AXValue> values;
        for (const SimValueDraft& item : draft.list) {
            values.push_back(resolveValue(item, line));
        }
        return AXValue::fromList(std::move(values));
    }
    }
    return AXValue::fromError(AXError::failure);
}

// Visits a node before its descendants, using a stack, so later siblings come first: node 1 with
// children 2 and 3 is visited as 1, 3, 2. seen keeps a node reachable twice from being visited
// again and ends a loop in the links.
void SimElementTree::forSubtree(Id id, const std::function<void(Node&)>& visit)
{
    std::vector<Id> pending { id };
    std::set<Id> seen;
    while (!pending.empty()) {
        const Id next = pending.back();
        pending.pop_back();
        Node* node = find(next);
        if (node == nullptr || !seen.insert(next).second) {
            continue;
        }
        visit(*node);
        pending.insert(pending.end(), node->children.begin(), node->children.end());
    }
}

// Cuts the element off from its parent, which is what takes it out of hitTest, and marks its
// subtree invalid. Unknown ids and the system-wide element are ignored.
void SimElementTree::remove(Id id)
{
    Node* node = find(id);
    if (node == nullptr || id == systemWideId) {
        return;
    }
    if (node->parent) {
        if (Node* parent = find(*node->parent)) {
            std::erase(parent->children, id);
        }
    }
    node->parent.reset();
    invalidate(id);
}

void SimElementTree::invalidate(Id id)
{
    forSubtree(id, [](Node& node) { node.valid = false; });
}

void SimElementTree::quit(ProcessId pid)
{
    const auto found = std::find_if(m_applications.begin(), m_applications.end(),
        [pid](const Application& app) { return app.pid == pid; });
    if (found == m_applications.end()) {
        return;
    }
    invalidate(found->element);
    m_applications.erase(found);
}

SimElementTree::Node* SimElementTree::find(Id id)
{
    const auto found = m_nodes.find(id);
    return found == m_nodes.end() ? nullptr : &found->second;
}

const SimElementTree::Node* SimElementTree::find(Id id) const
{
    const auto found = m_nodes.find(id);
    return found == m_nodes.end() ? nullptr : &found->second;
}

SimElementTree::Id SimElementTree::idOf(const QString& name) const
{
    const auto found = m_names.find(name);
    if (found == m_names.end()) {
        throw SimDescriptionError(QStringLiteral("no element named #%1").arg(name));
    }
    return found->second;
}

// Gives nothing for a handle of another kind or another tree. An id that comes back may still have
// no node, as with applicationHandle for an unknown pid, so check the result of find.
std::optional<SimElementTree::Id> SimElementTree::idOf(const AXUIElement& element) const
{
    const SimElementRef* ref = element.refAs<SimElementRef>();
    if (ref == nullptr || ref->desktop() != this) {
        return std::nullopt;
    }
    return ref->id();
}

// The handle stores this tree's address for idOf to compare, so the tree must stay at that address
// while handles are in use.
AXUIElement SimElementTree::handle(Id id) const
{
    return AXUIElement::make(std::make_shared<SimElementRef>(this, id));
}

AXUIElement SimElementTree::applicationHandle(ProcessId pid) const
{
    for (const Application& app : m_applications) {
        if (app.pid == pid) {
            return handle(app.element);
        }
    }
    // SimElementRef compares the pid too, so handles for two unknown pids stay unequal although
    // they share noElement.
    return AXUIElement::make(std::make_shared<SimElementRef>(this, noElement, pid));
}

// Prefers the element's name, then falls back to role and id, such as AXButton@12, or -@12 without
// a role.
QString SimElementTree::label(Id id) const
{
    const Node* node = find(id);
    if (node == nullptr) {
        return QStringLiteral("?");
    }
    if (!node->name.isEmpty()) {
        return node->name;
    }
    return role(*node).value_or(QStringLiteral("-")) + u'@' + QString::number(id);
}

QString SimElementTree::label(const AXUIElement& element) const
{
    const SimElementRef* ref = element.refAs<SimElementRef>();
    if (ref == nullptr) {
        return {};
    }
    if (ref->id() == noElement) {
        return QStringLiteral("app:") + QString::number(ref->pid());
    }
    return label(ref->id());
}

SimElementTree::Application* SimElementTree::application(ProcessId pid)
{
    for (Application& app : m_applications) {
        if (app.pid == pid) {
            return &app;
        }
    }
    return nullptr;
}

SimElementTree::Application* SimElementTree::applicationOf(const Node& node)
{
    Application* app = application(node.pid);
    // A node of an application that has quit, whose id went to a newer one, is not that one's.
    if (app == nullptr || !node.valid) {
        return nullptr;
    }
    return app;
}

std::optional<QString> SimElementTree::role(const Node& node) const
{
    const auto found = node.attributes.find(roleKey);
    return found == node.attributes.end() ? std::nullopt : found->second.asString();
}

std::optional<Rect> SimElementTree::frameOf(const Node& node) const
{
    const auto position = node.attributes.find(QStringLiteral("AXPosition"));
    const auto size = node.attributes.find(QStringLiteral("AXSize"));
    if (position == node.attributes.end() || size == node.attributes.end()) {
        return std::nullopt;
    }
    const std::optional<Point> origin = position->second.asPoint();
    const std::optional<Size> extent = size->second.asSize();
    if (!origin || !extent) {
        return std::nullopt;
    }
    return Rect(*origin, *extent);
}

// The first source that knows the attribute wins: a provider, then a stored value, then an answer
// worked out from the tree or text. A stored AXChildren therefore changes what readers see, while
// hitTest goes on using node.children.
AXResult<AXValue> SimElementTree::read(const Node& node, const QString& attribute) const
{
    if (const auto provider = node.providers.find(attribute); provider != node.providers.end()) {
        return provider->second();
    }
    if (const auto stored = node.attributes.find(attribute); stored != node.attributes.end()) {
        return stored->second;
    }
    if (attribute == QStringLiteral("AXChildren")) {
        std::vector<AXValue> children;
        for (const Id child : node.children) {
            children.push_back(AXValue::fromElement(handle(child)));
        }
        return AXValue::fromList(std::move(children));
    }
    if (attribute == QStringLiteral("AXParent") && node.parent) {
        return AXValue::fromElement(handle(*node.parent));
    }
    // Both attributes give the nearest ancestor with role AXWindow. The walk starts at the parent,
    // so a window does not find itself, and seen ends it if the parent links form a loop.
    if (attribute == QStringLiteral("AXWindow") || attribute == QStringLiteral("AXTopLevelUIElement")) {
        std::set<Id> seen;
        for (std::optional<Id> up = node.parent; up && seen.insert(*up).second;) {
            const Node* ancestor = find(*up);
            if (ancestor == nullptr) {
                break;
            }
            if (role(*ancestor) == windowRole) {
                return AXValue::fromElement(handle(ancestor->id));
            }
            up = ancestor->parent;
        }
        return AXError::noValue;
    }
    if (attribute == QStringLiteral("AXWindows") && role(node) == QStringLiteral("AXApplication")) {
        std::vector<AXValue> windows;
        for (const Id child : node.children) {
            if (const Node* window = find(child); window != nullptr && role(*window) == windowRole) {
                windows.push_back(AXValue::fromElement(handle(child)));
            }
        }
        return AXValue::fromList(std::move(windows));
    }
    // The stored AXValue is used, not a provider's. Lengths are in UTF-16 units: Hello gives 5 and
    // the range 0,5, while a character outside the basic plane counts as two.
    const auto text = node.attributes.find(QStringLiteral("AXValue"));
    const std::optional<QString> string
        = text == node.attributes.end() ? std::nullopt : text->second.asString();
    if (string && attribute == QStringLiteral("AXNumberOfCharacters")) {
        return AXValue::fromNumber(double(string->size()));
    }
    if (string && attribute == QStringLiteral("AXVisibleCharacterRange")) {
        return AXValue::fromRange(AXRange { 0, string->size() });
    }
    return AXError::noValue;
}

// A handler comes first, even for an attribute listed as unsupported. Without one, the layout is
// built anew on each call from the stored AXValue and frame, so answers follow changes to either.
AXResult<AXValue> SimElementTree::readParameterized(
    const Node& node, const QString& attribute, const AXValue& parameter) const
{
    if (const auto handler = node.parameterized.find(attribute); handler != node.parameterized.end()) {
        return handler->second(parameter);
    }
    if (node.unsupportedParameterized.contains(attribute)) {
        return AXError::parameterizedAttributeUnsupported;
    }
    const auto text = node.attributes.find(QStringLiteral("AXValue"));
    const std::optional<QString> string
        = text == node.attributes.end() ? std::nullopt : text->second.asString();
    if (!string) {
        return AXError::parameterizedAttributeUnsupported;
    }
    const SimTextStyle style { node.glyph.value_or(defaultGlyph), node.wrapColumns, node.paragraphGap,
        node.proportional };
    const SimTextLayout layout(*string, frameOf(node).value_or(Rect()).origin, style);
    // Turns an empty result from the layout into illegalArgument and wraps any other.
    const auto answer = [](auto optional, auto wrap) -> AXResult<AXValue> {
        if (!optional) {
            return AXError::illegalArgument;
        }
        return wrap(*optional);
    };
    const std::optional<AXRange> range = parameter.asRange();
    const std::optional<double> index = parameter.asNumber();
    if (attribute == QStringLiteral("AXStringForRange") && range) {
        return answer(layout.stringForRange(*range), AXValue::fromString);
    }
    if (attribute == QStringLiteral("AXBoundsForRange") && range) {
        return answer(layout.boundsForRange(*range), AXValue::fromRect);
    }
    if (attribute == QStringLiteral("AXRangeForPosition") && parameter.asPoint()) {
        return answer(layout.rangeForPosition(*parameter.asPoint()), AXValue::fromRange);
    }
    if (attribute == QStringLiteral("AXLineForIndex") && index) {
        return answer(layout.lineForIndex(std::int64_t(*index)),
            [](std::int64_t line) { return AXValue::fromNumber(double(line)); });
    }
    if (attribute == QStringLiteral("AXRangeForLine") && index) {
        return answer(layout.rangeForLine(std::int64_t(*index)), AXValue::fromRange);
    }
    // Getting here with a known attribute means the parameter was of the wrong kind, for example
    // AXLineForIndex without a number, which is an illegal argument rather than a missing
    // attribute.
    const QStringList known { QStringLiteral("AXStringForRange"), QStringLiteral("AXBoundsForRange"),
        QStringLiteral("AXRangeForPosition"), QStringLiteral("AXLineForIndex"),
        QStringLiteral("AXRangeForLine") };
    return known.contains(attribute) ? AXError::illegalArgument : AXError::parameterizedAttributeUnsupported;
}

// Takes the first window that contains the point, in application order and then child order. Every
// child of the application element counts as a window here, whatever its role.
std::optional<SimElementTree::Hit> SimElementTree::hitTest(
    std::optional<ProcessId> onlyApplication, Point point) const
{
    for (const Application& app : m_applications) {
        if (onlyApplication && app.pid != *onlyApplication) {
            continue;
        }
        const Node* appNode = find(app.element);
        if (appNode == nullptr) {
            continue;
        }
        for (const Id windowId : appNode->children) {
            const Node* window = find(windowId);
            if (window == nullptr) {
                continue;
            }
            const std::optional<Rect> frame = frameOf(*window);
            if (frame && frame->contains(point)) {
                return Hit { deepestAt(windowId, point), app.pid };
            }
        }
    }
    return std::nullopt;
}

// Goes down one level at a time and never backs up to try a sibling. For the point 20,40, a window
// 0,0,800,600 leads to its web area 0,20,800,580; if that is opaque it is the answer, otherwise a
// text 10,30,100,20 inside it is.
SimElementTree::Id SimElementTree::deepestAt(Id id, Point point) const
{
    std::set<Id> seen { id };
    for (;;) {
        const Node* node = find(id);
        if (node == nullptr || node->opaque) {
            return id;
        }
        Id next = noElement;
        // Children are tried from last to first, so of two overlapping siblings the later one is
        // hit, the reverse of the window order in hitTest.
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) {
            const Node* candidate = find(*child);
            if (candidate == nullptr || seen.contains(*child)) {
                continue;
            }
            const auto hidden = candidate->attributes.find(QStringLiteral("AXHidden"));
            // Only a value of true hides an element, and its whole subtree is passed over with it.
            if (hidden != candidate->attributes.end() && hidden->second.asBool() == true) {
                continue;
            }
            const std::optional<Rect> frame = frameOf(*candidate);
            if (frame && frame->contains(point)) {
                next = *child;
                break;
            }
        }
        if (next == noElement) {
            return id;
        }
        seen.insert(next);
        id = next;
    }
}

} // namespace plim::sim
