#pragma once

#include "model/Date.h"
#include "model/Point.h"
#include "platform/AXResult.h"
#include "platform/AXValue.h"
#include "platform/ProcessId.h"
#include "platform/RunningApplication.h"
#include "platform/sim/SimAppDraft.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace plim::sim {

// The element trees of the simulated desktop and the rules by which they answer: stored
// attributes, the attributes every element derives from its place in the tree ("AXChildren",
// "AXParent", "AXWindow", "AXWindows", and for elements with a text value
// "AXNumberOfCharacters" and "AXVisibleCharacterRange"), parameterised text attributes, and hit
// tests. A stored attribute always wins over a derived one, so a test can make any answer.
//
// Not thread-safe: SimAccessibility holds its lock around every use.
class SimElementTree {
public:
    using Id = std::uint64_t;
    using ParameterizedHandler = std::function<AXResult<AXValue>(const AXValue& parameter)>;
    using BatchHook = std::function<void(std::vector<AXValue>& answers)>;
    // Answers an attribute afresh at every read (a value that moves with the virtual clock).
    using AttributeProvider = std::function<AXResult<AXValue>()>;

    static constexpr Id noElement = 0;
    static constexpr Id systemWideId = 1;

    struct Node {
        Id id = noElement;
        QString name;
        ProcessId pid = 0;
        bool valid = true;
        bool opaque = false;
        std::optional<Id> parent;
        std::vector<Id> children;
        std::map<QString, AXValue> attributes;
        std::set<QString> batchFailures;
        std::map<QString, AXError> writeErrors;
        std::map<QString, ParameterizedHandler> parameterized;
        std::map<QString, AttributeProvider> providers;
        BatchHook batchHook;
        std::optional<Size> glyph;
        int wrapColumns = 0;
        double paragraphGap = 0;
        bool proportional = false;
        std::set<QString> unsupportedParameterized;
    };

    struct Application {
        ProcessId pid = 0;
        Id element = noElement;
        bool hung = false;
        double callCost = 0;
    };

    struct Hit {
        Id element = noElement;
        ProcessId pid = 0;
    };

    SimElementTree();
    SimElementTree(const SimElementTree&) = delete;
    SimElementTree& operator=(const SimElementTree&) = delete;

    // Adds the applications in front of those already there (the first listed frontmost) and
    // gives the records the workspace should know them by. An application whose id is already
    // running replaces it: the old one's elements go invalid.
    std::vector<RunningApplication> addApplications(const std::vector<SimAppDraft>& apps, Date now);
    void graft(Id parent, const std::vector<SimElementDraft>& elements);
    // Takes the element and its subtree out of the tree; every handle on them goes invalid.
    void remove(Id id);
    void invalidate(Id id);
    // The application's elements go invalid and its windows leave the screen.
    void quit(ProcessId pid);

    Node* find(Id id);
    const Node* find(Id id) const;
    // Throws SimDescriptionError for a name no element has.
    Id idOf(const QString& name) const;
    // The element a handle of this tree refers to; none for null handles and other backends' handles.
    std::optional<Id> idOf(const AXUIElement& element) const;
    // A fresh handle on the element (no time-out of its own).
    AXUIElement handle(Id id) const;
    // A handle on the application element of `pid`, whether or not such an application exists.
    AXUIElement applicationHandle(ProcessId pid) const;
    QString label(Id id) const;
    QString label(const AXUIElement& element) const;

    Application* application(ProcessId pid);
    Application* applicationOf(const Node& node);

    AXResult<AXValue> read(const Node& node, const QString& attribute) const;
    AXResult<AXValue> readParameterized(
        const Node& node, const QString& attribute, const AXValue& parameter) const;

    // The deepest element at a point in the accessibility space: the frontmost window (any
    // child of an application element, so menu bars too) holding the point among the
    // applications asked (all of them, or one), then the last child holding it at each level
    // (later children lie on top), stopping at opaque elements; hidden elements and elements
    // without a frame are passed over.
    std::optional<Hit> hitTest(std::optional<ProcessId> onlyApplication, Point point) const;

private:
    Id add(const SimElementDraft& draft, ProcessId pid, std::optional<Id> parent,
        std::vector<std::pair<Id, const SimElementDraft*>>& made);
    void resolve(const std::vector<std::pair<Id, const SimElementDraft*>>& made);
    AXValue resolveValue(const SimValueDraft& draft, int line) const;
    std::optional<Rect> frameOf(const Node& node) const;
    std::optional<QString> role(const Node& node) const;
    Id deepestAt(Id id, Point point) const;
    void forSubtree(Id id, const std::function<void(Node&)>& visit);

    std::map<Id, Node> m_nodes;
    std::map<QString, Id> m_names;
    std::vector<Application> m_applications; // front to back
    Id m_nextId = systemWideId + 1;
};

} // namespace plim::sim
