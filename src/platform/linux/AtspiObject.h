#pragma once

#include "model/Rect.h"
#include "platform/AXResult.h"
#include "platform/linux/AtspiBus.h"
#include "platform/linux/AtspiPlacement.h"
#include "platform/linux/AtspiRoleName.h"
#include "platform/linux/AtspiStates.h"
#include "platform/linux/AtspiTextOffsets.h"
#include "platform/linux/AtspiWire.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace plim {

class AtspiReadRecord;

// One object of an application as one request sees it: the calls the request needs, each made at
// most once (a batch of attributes asks the role, the frame or the text a single time), all
// bounded by the request's deadline. What never changes about the object (its role, interfaces and
// role name) and, for a moment, its parent come from the bus's AtspiObjectFacts when another
// request learnt them already, and go there when this one does. Lives on the worker thread for the
// length of one request.
//
// A call that the object does not understand is checked against the object itself: when the
// object no longer answers its role (or says it is defunct) the call fails with invalidUIElement,
// otherwise with attributeUnsupported.
class AtspiObject {
public:
    static inline const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
    static inline const QString componentInterface = QStringLiteral("org.a11y.atspi.Component");
    static inline const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
    static inline const QString documentInterface = QStringLiteral("org.a11y.atspi.Document");
    static inline const QString valueInterface = QStringLiteral("org.a11y.atspi.Value");
    static inline const QString hyperlinkInterface = QStringLiteral("org.a11y.atspi.Hyperlink");
    static inline const QString editableTextInterface = QStringLiteral("org.a11y.atspi.EditableText");

    // What a read will ask of the object, to be asked all at once (fetch()).
    enum class Need : std::uint32_t {
        role = 1U << 0,
        interfaces = 1U << 1,
        states = 1U << 2,
        name = 1U << 3,
        description = 1U << 4,
        parent = 1U << 5,
        children = 1U << 6,
        extents = 1U << 7,
        attributes = 1U << 8,
        // That the object still answers: its role asked afresh, whatever is known of it, unless a
        // call of this request was answered by it already (what check() would ask).
        life = 1U << 9,
        // What a read of the object's text checks of the geometry an earlier read kept of it
        // (keepGeometry()): its text, its frame and the witness character, asked afresh. Nothing
        // when nothing is kept, and never a text whose role is not known to be other than a
        // password's.
        geometry = 1U << 10,
        // The whole text, asked with the rest only where the object is known to implement the
        // text interface and its role is known to be other than a password's; otherwise text()
        // decides when it is asked.
        text = 1U << 11,
        // The value interface's maximum, asked with the rest only where the object is known to
        // implement that interface.
        maximumValue = 1U << 12,
        // The AccessibleId property: in the GetAll of the other properties when one is sent,
        // otherwise a Get of its own with the rest.
        accessibleId = 1U << 13,
    };
    using Needs = std::uint32_t;

    AtspiObject(AtspiBus& bus, QString busName, QString path, AtspiBus::Deadline deadline,
        AtspiTextOffsets::Unit unit);
    // The object as a read that keeps a record (AtspiReadRecord) last left it, under this request's
    // deadline; a fresh object when `record` is null or has not met it. Objects reached from it
    // (other()) are taken from the record too, and every one goes back to it when it is dropped.
    static AtspiObject remembered(const std::shared_ptr<AtspiReadRecord>& record, AtspiBus& bus,
        QString busName, QString path, AtspiBus::Deadline deadline, AtspiTextOffsets::Unit unit);
    ~AtspiObject();
    AtspiObject(const AtspiObject&) = default;
    AtspiObject(AtspiObject&&) = default;
    AtspiObject& operator=(const AtspiObject&) = default;
    AtspiObject& operator=(AtspiObject&&) = default;

    AtspiBus& bus() const { return *m_bus; }
    const QString& busName() const { return m_busName; }
    const QString& path() const { return m_path; }
    AtspiBus::Deadline deadline() const { return m_deadline; }
    AtspiTextOffsets::Unit textUnit() const { return m_unit; }
    // Another object of the same request (same bus, deadline and unit).
    AtspiObject other(const AtspiWire::ObjectPath& path) const;

    AXResult<std::uint32_t> role();
    // The role in the program's vocabulary ("AXButton", …), asking the states, the landmark
    // attribute or the parent only for the roles whose name depends on them.
    AXResult<AtspiRoleName> roleName();
    AXResult<AtspiStates> states();
    bool implements(const QString& interface);
    AXResult<QString> name();
    AXResult<QString> description();
    // None for the application's root, whose parent is the desktop.
    AXResult<std::optional<AtspiWire::ObjectPath>> parent();
    AXResult<std::vector<AtspiWire::ObjectPath>> children();
    // How many children the object has: the length of the list when it was read, else the
    // ChildCount a GetAll of its properties told, else the list read now.
    AXResult<std::int64_t> childCount();
    // The AccessibleId property: what a GetAll of its properties told, else a Get.
    AtspiBus::Reply accessibleId();
    // The frame in the accessibility space.
    AXResult<Rect> extents();
    AXResult<QMap<QString, QString>> attributes();
    // The whole text, with its offsets.
    AXResult<AtspiTextOffsets> text();
    AXResult<QString> documentAttribute(const QString& name);
    // The value interface's MaximumValue property, asked once per request (and per read that
    // keeps a record).
    AtspiBus::Reply maximumValue();
    // Asks the extents of the characters at `offsets` that are not known yet, all in one batch,
    // and keeps them as characterExtents() keeps its answers; a failed one is left to be asked
    // alone.
    void prefetchCharacterExtents(const std::vector<std::int64_t>& offsets);
    // The extents of the character at an offset of the application's, in the accessibility
    // space; each offset is asked once per request (and per read that keeps a record), and not
    // at all while what an earlier read measured of the text holds (keepGeometry()).
    AXResult<Rect> characterExtents(std::int64_t offset);
    // The extents of the characters in [start, end) of the application's offsets, in the
    // accessibility space; each range is asked once per request (and per read that keeps a
    // record), as a line measured for a paragraph is measured again by the fixed-width test.
    AXResult<Rect> rangeExtents(std::int64_t start, std::int64_t end);

    // Where the object's toolkit counts its positions from (AtspiPlacement): learnt as a read went
    // down to the object, else from its parents where the application needs it (one that answers
    // in window coordinates, or whose embedded trees were found shifted), and settled for the
    // object itself (an embedded tree's root that its container places elsewhere shifts itself
    // and what lies below it). Plain for most toolkits, at the cost of knowing the role.
    const AtspiPlacement& placement();
    // The coordinate type to ask the object's toolkit for positions in (an ATSPI_COORD_TYPE).
    std::uint32_t coordinateType() const;
    // The arguments that ask for `point` of the accessibility space in the toolkit's own
    // coordinates: x, y and the coordinate type.
    QVariantList pointArguments(Point point);
    // The offset of the character at `point` of the accessibility space, in the application's
    // offsets; -1 where the toolkit knows of none, or where its answers are known not to depend on
    // the point (see AtspiPlacing) — a toolkit that answers the same offset for the point and for
    // the far corner of the object's frame is noted as such. Each point is asked once for the
    // length of the request, and the far corner is not asked once another point was answered with
    // an offset other than the first character's.
    AXResult<std::int64_t> offsetAtPoint(Point point);
    // Hands what this request measured of the text's characters and points to the bus's memory
    // (AtspiTextGeometry), for the next read of the same text; the first measuring question of a
    // request takes up what is kept there once the text, the frame and the witness character show
    // it still holds, and drops it otherwise. Nothing is kept of a request that ran out of time,
    // nor without the text and the frame it stands on.
    void keepGeometry();

    // A method call on the object, its failure settled as above.
    AtspiBus::Reply call(const QString& interface, const QString& method, const QVariantList& arguments = {});
    AtspiBus::Reply property(const QString& interface, const QString& name);

    // Whether the object still answers; invalidUIElement or cannotComplete when not. Free when a
    // call of this request has already been answered by the object (or told it is gone); otherwise
    // the object is asked for its role, whatever is known of that role from before.
    AXError check();

    // Sends together the calls that the needs call for and that are not known yet, so that the
    // accessors after it answer from what came back instead of asking one by one. Never asks for
    // text: a password field's text must not even be asked for, and its role may not be known yet.
    void fetch(Needs needs);
    // The fetches of several objects of one request sent as one batch: a single wait for all of
    // them, each object's answers taken as its own fetch() would take them.
    static void fetchTogether(const std::vector<std::pair<AtspiObject*, Needs>>& objects);
    // fetch(), sent together with what reading the object's visible frame asks next of its
    // ancestors, as far up as their parents are known without a call (from this request or the
    // bus's facts) and up to the window: whether each still answers, and the frames of those that
    // clip what they hold (scroll areas, web pages, windows). Nothing is believed on the strength
    // of this: each ancestor is asked what a read of it would ask, only sooner, and keeps the
    // answers as any object of the request does.
    void fetchAlongAncestors(Needs needs);
    // The fetches of the first `most` children, each with `needs`, sent together: for a read that
    // goes on to each child in turn. Only children of a list this request has read already.
    void fetchChildren(Needs needs, std::size_t most);

    // The frame as told by what else follows it (a window whose place on screen has not changed),
    // when this request has not read it.
    void knowExtents(const Rect& frame);

    // Whether a call of this request ran out of time: what it holds is not worth keeping.
    bool ranOutOfTime() const { return m_life == AXError::cannotComplete; }
    // Stops going back to the read's record when dropped (a copy the record keeps, an object
    // written to).
    void leaveRecord() { m_record.reset(); }

private:
    // What one object's fetch sends: the needs asked one call each, in the order of their
    // requests, then the GetAll that answers the properties in `together`, if any.
    struct Batch {
        std::vector<Need> sent;
        Needs together = 0;
        // Where the text and the witness character (see Need::geometry) stand among the
        // requests, when they are asked.
        std::optional<std::size_t> text;
        std::optional<std::size_t> maximumValue;
        std::optional<std::size_t> accessibleId;
        std::optional<std::pair<std::size_t, std::int64_t>> witness;
        std::vector<AtspiBus::Request> requests;
    };
    // The parent as known without a call: from this request or the bus's facts.
    std::optional<AtspiWire::ObjectPath> knownParent();
    void takeText(const AtspiBus::Reply& reply);
    Batch plan(Needs needs);
    void take(const Batch& batch, std::vector<AtspiBus::Reply> replies);
    // A rectangle the text interface answers, kept in `known` under `key` for the rest of the read.
    template <typename Key>
    AXResult<Rect> textRect(
        QMap<Key, AXResult<Rect>>& known, const Key& key, const QString& method, const QVariantList& arguments);
    AXError settle(AXError error);
    // Takes up the geometry the bus keeps for the object when it still holds (see keepGeometry);
    // once per request and its read.
    void recallGeometry();
    // What to add to the toolkit's positions to have them in the accessibility space.
    Point offset();
    // How far the root of an embedded tree (a root pane) lies from where its container places it.
    Point rootPaneShift(const AtspiPlacement& inherited);
    // The frame exactly as the toolkit answers it, in its own coordinates.
    std::optional<Rect> answeredExtents();
    // The extents of [start, end) from those of its first and last characters, for a toolkit that
    // measures single characters only.
    AXResult<Rect> rangeFromCharacters(std::int64_t start, std::int64_t end);
    AtspiWire::ObjectPath key() const { return AtspiWire::ObjectPath { m_busName, m_path }; }
    void noteLife(AXError error);
    void takeRole(const AtspiBus::Reply& reply);
    void takeStates(const AtspiBus::Reply& reply);
    void takeInterfaces(const AtspiBus::Reply& reply);
    void takeParent(const AtspiBus::Reply& reply);
    void takeChildren(const AtspiBus::Reply& reply);
    void takeExtents(const AtspiBus::Reply& reply);
    void takeAttributes(const AtspiBus::Reply& reply);
    static AXResult<QString> stringOf(const AtspiBus::Reply& reply);
    // The answer of a GetAll sent for the accessible properties in `together`; what it could not
    // give is asked with single Gets, sent together.
    void takeProperties(Needs together, const AtspiBus::Reply& all);
    // One property's answer, kept when `wanted` holds it and nothing is known of it yet.
    void takeProperty(Need need, Needs wanted, const AtspiBus::Reply& reply);

    AtspiBus* m_bus;
    QString m_busName;
    QString m_path;
    AtspiBus::Deadline m_deadline;
    AtspiTextOffsets::Unit m_unit;

    std::optional<AXResult<std::uint32_t>> m_role;
    std::optional<AXResult<AtspiRoleName>> m_roleName;
    std::optional<AXResult<AtspiStates>> m_states;
    std::optional<QStringList> m_interfaces;
    std::optional<AXResult<std::optional<AtspiWire::ObjectPath>>> m_parent;
    std::optional<AXResult<AtspiTextOffsets>> m_text;
    std::optional<AXResult<QMap<QString, QString>>> m_attributes;
    std::optional<AXResult<Rect>> m_extents;
    std::optional<std::vector<AtspiWire::ObjectPath>> m_children;
    // What this request's calls have shown of the object: success once one was answered,
    // invalidUIElement or cannotComplete once one said it is gone or did not answer in time.
    std::optional<AXError> m_life;
    std::optional<AXResult<QString>> m_name;
    std::optional<AXResult<QString>> m_description;
    std::optional<AtspiBus::Reply> m_maximumValue;
    // Told by a GetAll asked for other properties; absent when none told them.
    std::optional<std::int64_t> m_childCount;
    std::optional<QString> m_accessibleId;
    // How a Get of the identifier sent with other calls failed, for accessibleId() to answer.
    std::optional<AtspiBus::Reply> m_accessibleIdFailure;
    QMap<std::int64_t, AXResult<Rect>> m_characters;
    QMap<std::pair<std::int64_t, std::int64_t>, AXResult<Rect>> m_ranges;
    // The offsets answered for points, by the point as the toolkit was asked it.
    QMap<std::pair<int, int>, std::int64_t> m_offsets;
    // Whether an answer for a point has shown that the answers depend on the point.
    bool m_offsetFollowsPoint = false;
    // Whether the kept geometry was looked at, and when the oldest answer this object holds was
    // measured (none before the first).
    bool m_geometryRecalled = false;
    // The witness character asked afresh by a fetch of this request, ahead of the kept geometry's
    // recall, which takes its answer as its own.
    std::optional<std::int64_t> m_freshWitness;
    std::optional<std::chrono::steady_clock::time_point> m_geometryMeasuredAt;
    std::optional<AtspiPlacement> m_placement;
    // The place on screen of the object's window, for a toolkit that answers in window
    // coordinates; inside: none when the window is not found.
    std::optional<std::optional<Point>> m_windowOrigin;
    std::shared_ptr<AtspiReadRecord> m_record;
};

} // namespace plim
