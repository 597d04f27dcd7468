#include "platform/linux/AtspiHitTest.h"

#include "platform/linux/AtspiChildAtPoint.h"
#include "platform/linux/AtspiElementRef.h"

#include <atspi/atspi-constants.h>

#include <cmath>
#include <map>
#include <set>

namespace plim {

namespace {

// Deeper than any real interface; guards against objects that answer themselves or loop.
constexpr int deepestLevel = 128;
// Wrappers without a frame looked through, one inside the other, before giving up.
constexpr int mostPlacelessLevels = 2;

const QString selectionInterface = QStringLiteral("org.a11y.atspi.Selection");

double mismatch(const Rect& a, const Rect& b)
{
    return std::abs(a.minX() - b.minX()) + std::abs(a.minY() - b.minY()) + std::abs(a.width() - b.width())
        + std::abs(a.height() - b.height());
}

// The objects below one object as the search by frames sees them, each asked of the bus once.
class BusTree {
public:
    using Node = AtspiWire::ObjectPath;

    // `visibleShows`: the toolkit says of no object below a window that it shows (GTK 4.8 tells
    // only that it is visible), so visible stands for showing.
    BusTree(AtspiObject& top, bool visibleShows)
        : m_top(top)
        , m_visibleShows(visibleShows)
    {
    }

    Node node() const { return Node { m_top.busName(), m_top.path() }; }

    std::optional<std::vector<Node>> children(const Node& node)
    {
        AXResult<std::vector<Node>> children = object(node).children();
        note(children.error());
        if (!children.ok()) {
            return std::nullopt;
        }
        return std::move(children.value());
    }

    std::optional<Rect> frame(const Node& node)
    {
        const AXResult<Rect> frame = object(node).extents();
        note(frame.error());
        // Sizes as the toolkit gave them: -1 by -1 is its word for "nowhere".
        if (!frame.ok() || frame.value().size.width <= 0 || frame.value().size.height <= 0) {
            return std::nullopt;
        }
        return frame.value();
    }

    bool showing(const Node& node)
    {
        const AXResult<AtspiStates> states = object(node).states();
        note(states.error());
        return states.ok()
            && (states.value().has(ATSPI_STATE_SHOWING) || (m_visibleShows && states.value().has(ATSPI_STATE_VISIBLE)));
    }

    bool selected(const Node& node)
    {
        const AXResult<AtspiStates> states = object(node).states();
        note(states.error());
        return states.ok() && states.value().has(ATSPI_STATE_SELECTED);
    }

    bool pageTab(const Node& node)
    {
        const AXResult<std::uint32_t> role = object(node).role();
        note(role.error());
        return role.ok() && role.value() == ATSPI_ROLE_PAGE_TAB;
    }

    // A page tab list that offers a selection answers its chosen page in one call (GTK's
    // notebooks do), where the pages' states would take one call per page up to the chosen one.
    std::optional<Node> chosen(const Node& node)
    {
        AtspiObject& container = object(node);
        const AXResult<std::uint32_t> role = container.role();
        note(role.error());
        if (!role.ok() || role.value() != ATSPI_ROLE_PAGE_TAB_LIST || !container.implements(selectionInterface)) {
            return std::nullopt;
        }
        const AtspiBus::Reply reply = container.call(selectionInterface, QStringLiteral("GetSelectedChild"), { 0 });
        note(reply.error);
        if (!reply.ok()) {
            return std::nullopt;
        }
        return AtspiWire::objectPath(reply.first());
    }

    // Whether a read timed out: then "no child here" may only mean "not told yet".
    bool unanswered = false;

private:
    void note(AXError error)
    {
        if (error == AXError::cannotComplete) {
            unanswered = true;
        }
    }

    AtspiObject& object(const Node& node)
    {
        if (node.second == m_top.path()) {
            return m_top;
        }
        auto found = m_objects.find(node.second);
        if (found == m_objects.end()) {
            found = m_objects.emplace(node.second, m_top.other(node)).first;
        }
        return found->second;
    }

    AtspiObject& m_top;
    bool m_visibleShows;
    std::map<QString, AtspiObject> m_objects;
};

} // namespace

AtspiHitTest::AtspiHitTest(AtspiBus& bus, AtspiApplications& applications, AtspiWindowStack& windows)
    : m_bus(bus)
    , m_applications(applications)
    , m_windows(windows)
{
}

AXResult<AtspiWire::ObjectPath> AtspiHitTest::fromDesktop(
    Point point, AtspiBus::Deadline deadline, const std::shared_ptr<AtspiReadRecord>& record)
{
    for (const AtspiStackedWindow& window : m_windows.frontToBack()) {
        // A point on a window's title bar or border is on that window, not on what lies below
        // it; a toolkit that counts the decorations in its window's frame answers the window.
        if (!window.outerFrame.contains(point)) {
            continue;
        }
        if (window.pid == 0) {
            return AXError::noValue;
        }
        const std::optional<QString> busName = m_applications.busNameOf(window.pid, deadline);
        if (!busName) {
            return AXError::noValue;
        }
        AtspiObject application = AtspiObject::remembered(record, m_bus, *busName,
            QLatin1String(AtspiElementRef::applicationPath), deadline, m_applications.textUnitOf(*busName, deadline));
        if (const std::optional<AtspiWindowMemory::Window> kept = m_memory.windowAt(*busName, window.frame, point)) {
            AtspiObject start = application.other(kept->path);
            // Under the same stacked frame the window has not moved: its frame is what it was.
            start.knowExtents(kept->frame);
            AXResult<AtspiWire::ObjectPath> found = down(start, point);
            if (found.error() != AXError::invalidUIElement) {
                return found;
            }
            // The window went without a word: the application is asked for its windows.
            m_memory.forget();
        }
        const AXResult<Window> top = windowAt(application, point, window.frame);
        if (!top.ok()) {
            return top.error();
        }
        m_memory.keep(*busName, window.frame, top.value().path, top.value().frame);
        AtspiObject start = application.other(top.value().path);
        return down(start, point);
    }
    return AXError::noValue;
}

AXResult<AtspiWire::ObjectPath> AtspiHitTest::fromApplication(AtspiObject& application, Point point)
{
    const AXResult<Window> top = windowAt(application, point, std::nullopt);
    if (!top.ok()) {
        return top.error();
    }
    AtspiObject start = application.other(top.value().path);
    return down(start, point);
}

AXResult<AtspiHitTest::Window> AtspiHitTest::windowAt(
    AtspiObject& application, Point point, std::optional<Rect> expected)
{
    const AXResult<std::vector<AtspiWire::ObjectPath>> windows = application.children();
    if (!windows.ok()) {
        return windows.error();
    }
    std::optional<Window> best;
    double bestMismatch = 0;
    bool bestActive = false;
    for (const AtspiWire::ObjectPath& path : windows.value()) {
        AtspiObject window = application.other(path);
        const AXResult<Rect> frame = window.extents();
        if (frame.error() == AXError::cannotComplete) {
            return AXError::cannotComplete;
        }
        const AXResult<AtspiStates> states = window.states();
        if (!frame.ok() || !frame.value().contains(point) || !states.ok()
            || !states.value().has(ATSPI_STATE_SHOWING)) {
            continue;
        }
        // Of several windows under the point, the one that matches the stacked window, else the
        // active one.
        const double off = expected ? mismatch(frame.value(), *expected) : 0;
        const bool active = states.value().has(ATSPI_STATE_ACTIVE);
        if (!best || off < bestMismatch || (off == bestMismatch && active && !bestActive)) {
            best = Window { path, frame.value() };
            bestMismatch = off;
            bestActive = active;
        }
    }
    if (!best) {
        return AXError::noValue;
    }
    return *best;
}

std::optional<AtspiWire::ObjectPath> AtspiHitTest::childByExtents(
    AtspiObject& object, Point point, int placelessLevels, bool& unanswered)
{
    BusTree tree(object, m_bus.placing().answersInWindowCoordinates(object.busName()));
    std::optional<AtspiWire::ObjectPath> found = AtspiChildAtPoint<BusTree>(tree, point).below(tree.node(), placelessLevels);
    unanswered = !found && tree.unanswered;
    return found;
}

bool AtspiHitTest::answerHoldsPoint(AtspiObject& object, const AtspiWire::ObjectPath& answer, Point point)
{
    const AXResult<std::uint32_t> role = object.role();
    if (!role.ok() || role.value() != ATSPI_ROLE_PAGE_TAB) {
        return true;
    }
    AtspiObject content = object.other(answer);
    const AXResult<Rect> frame = content.extents();
    return !frame.ok() || frame.value().contains(point);
}

std::optional<AtspiWire::ObjectPath> AtspiHitTest::textViewOfViewport(AtspiObject& object)
{
    const AXResult<std::uint32_t> role = object.role();
    if (!role.ok() || role.value() != ATSPI_ROLE_FILLER) {
        return std::nullopt;
    }
    const AXResult<std::vector<AtspiWire::ObjectPath>> children = object.children();
    if (!children.ok() || !children.value().empty()) {
        return std::nullopt;
    }
    const AXResult<std::optional<AtspiWire::ObjectPath>> parent = object.parent();
    if (!parent.ok() || !parent.value()) {
        return std::nullopt;
    }
    AtspiObject view = object.other(*parent.value());
    const AXResult<std::uint32_t> viewRole = view.role();
    if (!viewRole.ok() || viewRole.value() != ATSPI_ROLE_TEXT || !view.implements(AtspiObject::textInterface)) {
        return std::nullopt;
    }
    return *parent.value();
}

AXResult<AtspiWire::ObjectPath> AtspiHitTest::down(AtspiObject& start, Point point)
{
    AtspiWire::ObjectPath current { start.busName(), start.path() };
    std::set<QString> seen { current.second };
    // Whether the start is still there is told by the first question put to it (its child at the
    // point); it is asked on its own only when the hit ends on the start itself.
    const auto ended = [&start, &current]() -> AXResult<AtspiWire::ObjectPath> {
        if (current.second == start.path()) {
            const AXError alive = start.check();
            if (alive != AXError::success) {
                return alive;
            }
        }
        return current;
    };
    for (int level = 0; level < deepestLevel; ++level) {
        std::optional<AtspiObject> deeper;
        if (level > 0) {
            deeper.emplace(start.other(current));
        }
        AtspiObject& object = deeper ? *deeper : start;
        std::optional<AtspiWire::ObjectPath> next;
        if (object.implements(AtspiObject::componentInterface)) {
            const AtspiBus::Reply reply = object.call(
                AtspiObject::componentInterface, QStringLiteral("GetAccessibleAtPoint"), object.pointArguments(point));
            if (reply.error == AXError::cannotComplete) {
                return AXError::cannotComplete;
            }
            if (reply.ok()) {
                next = AtspiWire::objectPath(reply.first());
            }
            // A notebook's page answers its content for any point, the point on its own tab
            // included: there the tab is what lies under the point.
            if (next && !seen.contains(next->second) && !answerHoldsPoint(object, *next, point)) {
                return ended();
            }
        }
        if (!next || seen.contains(next->second)) {
            bool unanswered = false;
            next = childByExtents(object, point, mostPlacelessLevels, unanswered);
            // A busy toolkit that let a read of the children time out has not said that nothing
            // lies deeper: the hit is reported busy rather than ending at the container.
            if (unanswered) {
                return AXError::cannotComplete;
            }
        }
        if (!next || seen.contains(next->second)) {
            if (level > 0) {
                if (std::optional<AtspiWire::ObjectPath> view = textViewOfViewport(object)) {
                    return *view;
                }
            }
            return ended();
        }
        seen.insert(next->second);
        // The child is placed as the object is, until it says otherwise (an embedded tree's root).
        if (const AtspiPlacement& placement = object.placement();
            !placement.isPlain() && next->first == object.busName()) {
            const std::optional<AtspiPlacement> known = m_bus.facts().placement(*next);
            if (!known || known->inherited) {
                m_bus.facts().setPlacement(*next, AtspiPlacement { placement.shift, placement.window, true });
            }
        }
        current = *next;
    }
    return ended();
}

} // namespace plim
