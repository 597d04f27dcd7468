#include "platform/linux/AtspiAccessibility.h"

#include "platform/AXReadMemo.h"
#include "platform/linux/AtspiReadRecord.h"

#include "platform/linux/AtspiApplications.h"
#include "platform/linux/AtspiAttributeReader.h"
#include "platform/linux/AtspiElementRef.h"
#include "platform/linux/AtspiFocusSearch.h"
#include "platform/linux/AtspiFocusTracker.h"
#include "platform/linux/AtspiHitTest.h"
#include "platform/linux/AtspiObject.h"
#include "platform/linux/AtspiTextReader.h"
#include "platform/linux/AtspiWindowWatch.h"

#include <QAtomicInt>
#include <QDBusConnection>

#include <cmath>

namespace plim {

namespace {

// Set-up and tear-down calls that belong to no caller's request.
constexpr auto housekeepingTime = std::chrono::seconds(3);
// How many children of an element read whole are asked ahead of the reads that come for them.
constexpr std::size_t childrenReadAhead = 8;

// `seconds` from now; the default time-out when 0.
AtspiBus::Deadline deadlineIn(double seconds)
{
    return std::chrono::steady_clock::now()
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(
            seconds > 0 ? seconds : AtspiAccessibility::defaultMessagingTimeout));
}

AtspiBus::Deadline deadlineFor(const AXUIElement& element)
{
    return deadlineIn(element.messagingTimeout());
}

AXUIElement handle(const AtspiElementRef& ref, const AXUIElement& from)
{
    return from.derived(std::make_shared<AtspiElementRef>(ref));
}

} // namespace

AtspiAccessibility::AtspiAccessibility(std::unique_ptr<AtspiWindowStack> windows)
    : m_windows(std::move(windows))
{
    static QAtomicInt connections;
    const std::optional<QString> address = AtspiBus::address();
    const QString name = QStringLiteral("plim-accessibility-%1").arg(connections.fetchAndAddRelaxed(1));
    m_bus = std::make_unique<AtspiBus>(
        address ? QDBusConnection::connectToBus(*address, name) : QDBusConnection(name), address.value_or(QString()),
        AtspiCallConnection::Peer::bus, m_counter, m_log);
    m_applications = std::make_unique<AtspiApplications>(*m_bus);
    m_hitTest = std::make_unique<AtspiHitTest>(*m_bus, *m_applications, *m_windows);
    m_bus->placing().setLocator([this](const QString& busName, const Size& size, Deadline deadline) {
        return windowOrigin(busName, size, deadline);
    });
    m_worker.run<bool>(std::chrono::steady_clock::now() + housekeepingTime, [this] {
        m_focus = std::make_unique<AtspiFocusTracker>();
        m_windowWatch = std::make_unique<AtspiWindowWatch>(m_hitTest->windowMemory(), m_treeChanges);
        m_windows->followChanges();
        if (m_bus->isConnected()) {
            m_focus->start(*m_bus);
            m_windowWatch->start(*m_bus);
        }
        return true;
    });
    m_reader = std::make_unique<AtspiAttributeReader>(
        [this](AtspiObject& application) -> std::optional<AtspiWire::ObjectPath> {
            // The focus events are believed while their object still says it is focused; without
            // them (the application had the focus before we listened) the application is asked.
            const std::optional<AtspiWire::ObjectPath> tracked = m_focus ? m_focus->focused() : std::nullopt;
            if (tracked && tracked->first == application.busName()) {
                AtspiObject object = application.other(*tracked);
                if (AtspiFocusSearch::isFocused(object)) {
                    return tracked;
                }
            }
            const AXResult<std::optional<AtspiWire::ObjectPath>> found
                = AtspiFocusSearch::focusedIn(application);
            if (found.ok() && found.value()) {
                return found.value();
            }
            // Nothing says it is focused while a key grab holds the focus (the copy key's own): the
            // object that lost it to the grab is told by an event sent before the search's answers.
            if (m_focus) {
                m_focus->catchUpThrough(m_bus->connection());
                const std::optional<AtspiWire::ObjectPath> lost = m_focus->focused();
                if (lost && lost->first == application.busName()) {
                    return lost;
                }
            }
            return std::nullopt;
        },
        &m_treeChanges);
}

AtspiAccessibility::~AtspiAccessibility()
{
    m_switch.restore();
    // The tracker belongs to the worker thread; it goes there, and before the thread stops.
    m_worker.run<bool>(std::chrono::steady_clock::now() + housekeepingTime, [this] {
        m_focus.reset();
        m_windowWatch.reset();
        m_windows->stopFollowingChanges();
        return true;
    });
}

void AtspiAccessibility::restoreToolkitSwitch()
{
    m_switch.restore();
}

void AtspiAccessibility::refuseRequests()
{
    m_refusing = true;
}

bool AtspiAccessibility::isProcessTrusted() const
{
    return m_bus->isConnected();
}

AXUIElement AtspiAccessibility::createSystemWide()
{
    return AXUIElement::make(std::make_shared<AtspiElementRef>(AtspiElementRef::systemWide()));
}

AXUIElement AtspiAccessibility::createApplication(ProcessId pid)
{
    const Deadline deadline = std::chrono::steady_clock::now() + housekeepingTime;
    const std::optional<std::optional<QString>> busName = m_bus->isConnected() && !m_refusing
        ? m_worker.run<std::optional<QString>>(
            deadline, [this, pid, deadline] { return m_applications->busNameOf(pid, deadline); })
        : std::nullopt;
    if (!busName || !*busName) {
        return AXUIElement::make(std::make_shared<AtspiElementRef>(AtspiElementRef::absentApplication(pid)));
    }
    return AXUIElement::make(
        std::make_shared<AtspiElementRef>(**busName, QLatin1String(AtspiElementRef::applicationPath)));
}

template <typename T>
AXResult<T> AtspiAccessibility::request(
    const AXUIElement& element, std::function<AXResult<T>(const AtspiElementRef&, Deadline)> task)
{
    const AtspiElementRef* ref = element.refAs<AtspiElementRef>();
    if (ref == nullptr) {
        return AXError::illegalArgument;
    }
    if (!m_bus->isConnected()) {
        return AXError::apiDisabled;
    }
    if (m_refusing) {
        return AXError::cannotComplete;
    }
    if (ref->kind() == AtspiElementRef::Kind::absentApplication) {
        return AXError::invalidUIElement;
    }
    const Deadline deadline = deadlineFor(element);
    // The reference is copied: the task may still run after this caller has given up.
    std::optional<AXResult<T>> result = m_worker.run<AXResult<T>>(
        deadline, [task = std::move(task), copy = *ref, deadline] { return task(copy, deadline); });
    if (!result) {
        return AXError::cannotComplete;
    }
    return std::move(*result);
}

std::optional<Point> AtspiAccessibility::windowOrigin(const QString& busName, const Size& size, Deadline deadline)
{
    const std::optional<ProcessId> pid = m_applications->pidOf(busName, deadline);
    if (!pid) {
        return std::nullopt;
    }
    // Of the application's windows, the one of that size; a toolkit that draws its own frame may
    // keep a margin around the window it tells of, as wide on either side.
    std::optional<Rect> best;
    for (const AtspiStackedWindow& window : m_windows->frontToBack()) {
        const double wider = window.frame.width() - size.width;
        const double taller = window.frame.height() - size.height;
        if (window.pid != *pid || wider < -1 || taller < -1) {
            continue;
        }
        if (!best || wider + taller < best->width() - size.width + best->height() - size.height) {
            best = window.frame;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return Point { best->minX() + std::max(0.0, std::floor((best->width() - size.width) / 2)),
        best->minY() + std::max(0.0, std::floor((best->height() - size.height) / 2)) };
}

AtspiObject AtspiAccessibility::objectFor(
    const AtspiElementRef& ref, Deadline deadline, const std::shared_ptr<AtspiReadRecord>& record)
{
    return AtspiObject::remembered(record, *m_bus, ref.busName(), ref.path(), deadline,
        m_applications->textUnitOf(ref.busName(), deadline));
}

void AtspiAccessibility::fetchFor(AtspiObject& object, AtspiObject::Needs needs, bool remembered) const
{
    // A read that keeps a record goes on from an element's frame to its visible frame, through
    // the ancestors that clip it, and from there to its text: what of that can be asked now is
    // asked with the element's own calls, and the record keeps the answers for the requests that
    // come for them. Without a record they would be dropped with the request: nothing more is
    // asked.
    using Need = AtspiObject::Need;
    if (remembered && (needs & AtspiObject::Needs(Need::extents)) != 0) {
        // An element without a name is described by its description: where the bridge answers
        // both in one GetAll, it comes for the price of the name's own Get.
        if ((needs & AtspiObject::Needs(Need::name)) != 0 && m_bus->readsAllProperties(object.busName())) {
            needs |= AtspiObject::Needs(Need::description);
        }
        object.fetchAlongAncestors(needs | AtspiObject::Needs(Need::geometry));
        // An element read whole (its states, frame and children) is a node of a tree being read:
        // its children are read alike next, one after the other, and are asked together now
        // instead — the first few, as a read bounded by its number of nodes reaches them.
        constexpr AtspiObject::Needs whole
            = AtspiObject::Needs(Need::states) | AtspiObject::Needs(Need::children) | AtspiObject::Needs(Need::extents);
        if ((needs & whole) == whole) {
            object.fetchChildren(needs, childrenReadAhead);
        }
        return;
    }
    object.fetch(needs);
}

std::shared_ptr<AtspiReadRecord> AtspiAccessibility::recordOf(const AXUIElement& element)
{
    const std::shared_ptr<AXReadMemo> memo = element.readMemo();
    if (!memo) {
        return nullptr;
    }
    // Only this backend fills the memos of its own elements.
    return std::static_pointer_cast<AtspiReadRecord>(
        memo->record([] { return std::static_pointer_cast<void>(std::make_shared<AtspiReadRecord>()); }));
}

AXResult<AXValue> AtspiAccessibility::readSystemWide(const QString& attribute, const AXUIElement& from) const
{
    if (attribute == QLatin1String("AXRole")) {
        return AXValue::fromString(QStringLiteral("AXSystemWide"));
    }
    if (m_focus) {
        m_focus->catchUp(); // the focus events that came in while the worker was busy
    }
    const std::optional<AtspiWire::ObjectPath> focused = m_focus ? m_focus->focused() : std::nullopt;
    if (attribute == QLatin1String("AXFocusedUIElement") && focused) {
        return AtspiAttributeReader::element(from, *focused);
    }
    if (attribute == QLatin1String("AXFocusedApplication") && focused) {
        return AtspiAttributeReader::element(
            from, AtspiWire::ObjectPath { focused->first, QLatin1String(AtspiElementRef::applicationPath) });
    }
    return AXError::noValue;
}

AXResult<ProcessId> AtspiAccessibility::pid(const AXUIElement& element)
{
    return request<ProcessId>(
        element, [this](const AtspiElementRef& ref, Deadline deadline) -> AXResult<ProcessId> {
            if (ref.kind() == AtspiElementRef::Kind::systemWide) {
                return AXError::illegalArgument;
            }
            const std::optional<ProcessId> found = m_applications->pidOf(ref.busName(), deadline);
            return found ? AXResult<ProcessId>(*found) : AXResult<ProcessId>(AXError::invalidUIElement);
        });
}

AXResult<AXValue> AtspiAccessibility::copyAttributeValue(const AXUIElement& element, const QString& attribute)
{
    return request<AXValue>(element,
        [this, attribute, element, record = recordOf(element)](
            const AtspiElementRef& ref, Deadline deadline) -> AXResult<AXValue> {
            if (ref.kind() == AtspiElementRef::Kind::systemWide) {
                return readSystemWide(attribute, element);
            }
            AtspiObject object = objectFor(ref, deadline, record);
            fetchFor(object, AtspiAttributeReader::needsOf({ attribute }), record != nullptr);
            return m_reader->read(object, attribute, element);
        });
}

AXResult<std::vector<AXValue>> AtspiAccessibility::copyMultipleAttributeValues(
    const AXUIElement& element, const QStringList& attributes)
{
    using Answers = std::vector<AXValue>;
    return request<Answers>(element,
        [this, attributes, element, record = recordOf(element)](
            const AtspiElementRef& ref, Deadline deadline) -> AXResult<Answers> {
            Answers answers;
            answers.reserve(std::size_t(attributes.size()));
            if (ref.kind() == AtspiElementRef::Kind::systemWide) {
                for (const QString& attribute : attributes) {
                    const AXResult<AXValue> value = readSystemWide(attribute, element);
                    answers.push_back(value.ok() ? value.value() : AXValue::fromError(value.error()));
                }
                return answers;
            }
            AtspiObject object = objectFor(ref, deadline, record);
            fetchFor(object, AtspiAttributeReader::needsOf(attributes), record != nullptr);
            if (const AXError alive = object.check(); alive != AXError::success) {
                return alive;
            }
            for (const QString& attribute : attributes) {
                const AXResult<AXValue> value = m_reader->read(object, attribute, element);
                answers.push_back(value.ok() ? value.value() : AXValue::fromError(value.error()));
            }
            return answers;
        });
}

AXResult<AXValue> AtspiAccessibility::readList(const AXUIElement& element, const QString& attribute)
{
    AXResult<AXValue> value = copyAttributeValue(element, attribute);
    if (value.ok() && value->asList() == nullptr) {
        return AXError::illegalArgument;
    }
    return value;
}

AXResult<std::int64_t> AtspiAccessibility::attributeValueCount(
    const AXUIElement& element, const QString& attribute)
{
    if (attribute == QLatin1String("AXChildren")) {
        // The count alone: an object whose properties came in one answer told it there.
        return request<std::int64_t>(element,
            [this, record = recordOf(element)](
                const AtspiElementRef& ref, Deadline deadline) -> AXResult<std::int64_t> {
                if (ref.kind() == AtspiElementRef::Kind::systemWide) {
                    return AXError::noValue;
                }
                AtspiObject object = objectFor(ref, deadline, record);
                return object.childCount();
            });
    }
    const AXResult<AXValue> list = readList(element, attribute);
    if (!list.ok()) {
        return list.error();
    }
    return std::int64_t(list->asList()->size());
}

AXResult<std::vector<AXValue>> AtspiAccessibility::copyAttributeValues(
    const AXUIElement& element, const QString& attribute, std::int64_t index, std::int64_t maxValues)
{
    const AXResult<AXValue> list = readList(element, attribute);
    if (!list.ok()) {
        return list.error();
    }
    const std::vector<AXValue>& all = *list->asList();
    if (index < 0 || maxValues < 0 || index > std::int64_t(all.size())) {
        return AXError::illegalArgument;
    }
    const std::int64_t end = std::min<std::int64_t>(std::int64_t(all.size()), index + maxValues);
    return std::vector<AXValue>(all.begin() + index, all.begin() + end);
}

AXResult<AXValue> AtspiAccessibility::copyParameterizedAttributeValue(
    const AXUIElement& element, const QString& attribute, const AXValue& parameter)
{
    return request<AXValue>(element,
        [this, attribute, parameter, record = recordOf(element)](
            const AtspiElementRef& ref, Deadline deadline) -> AXResult<AXValue> {
            if (ref.kind() == AtspiElementRef::Kind::systemWide) {
                return AXError::parameterizedAttributeUnsupported;
            }
            AtspiObject object = objectFor(ref, deadline, record);
            return AtspiTextReader::read(object, attribute, parameter, m_lines);
        });
}

AXError AtspiAccessibility::setAttributeValue(
    const AXUIElement& element, const QString& attribute, const AXValue& value)
{
    const AXResult<bool> result = request<bool>(
        element,
        [this, attribute, value, record = recordOf(element)](
            const AtspiElementRef& ref, Deadline deadline) -> AXResult<bool> {
            if (ref.kind() == AtspiElementRef::Kind::systemWide) {
                return AXError::attributeUnsupported;
            }
            // What the read knew of the object is not true after the write: it is asked afresh,
            // now and by the read's later requests.
            if (record) {
                record->forget(AtspiWire::ObjectPath { ref.busName(), ref.path() });
            }
            AtspiObject object = objectFor(ref, deadline, nullptr);
            const AXError error = write(object, attribute, value);
            return error == AXError::success ? AXResult<bool>(true) : AXResult<bool>(error);
        });
    return result.error();
}

bool AtspiAccessibility::runTogether(double timeoutSeconds, const std::function<void()>& steps)
{
    // Without a bus, or at quit, every call within fails at once wherever it is made.
    if (!m_bus->isConnected() || m_refusing) {
        steps();
        return true;
    }
    return m_worker.runWhole(deadlineIn(timeoutSeconds), steps);
}

std::optional<std::uint64_t> AtspiAccessibility::structureStamp(const AXUIElement& element)
{
    const AtspiElementRef* ref = element.refAs<AtspiElementRef>();
    if (ref == nullptr || ref->kind() != AtspiElementRef::Kind::object) {
        return std::nullopt;
    }
    return m_treeChanges.stamp(ref->busName());
}

AXError AtspiAccessibility::write(AtspiObject& object, const QString& attribute, const AXValue& value)
{
    if (const AXError alive = object.check(); alive != AXError::success) {
        return alive;
    }
    if (attribute == QLatin1String("AXManualAccessibility")
        || attribute == QLatin1String("AXEnhancedUserInterface")) {
        if (value.asBool() != true) {
            // Nothing to take back in the application: the session's switch is restored at quit.
            return value.asBool() ? AXError::success : AXError::illegalArgument;
        }
        if (!m_switch.turnOn()) {
            return AXError::failure;
        }
        // Browser engines build their trees for a client that asks for attributes.
        const AtspiBus::Reply own
            = object.call(AtspiObject::accessibleInterface, QStringLiteral("GetAttributes"));
        if (!own.ok() && own.error != AXError::attributeUnsupported) {
            return own.error;
        }
        const AXResult<std::vector<AtspiWire::ObjectPath>> windows = object.children();
        if (windows.ok()) {
            for (const AtspiWire::ObjectPath& window : windows.value()) {
                AtspiObject child = object.other(window);
                child.call(AtspiObject::accessibleInterface, QStringLiteral("GetAttributes"));
            }
        }
        return AXError::success;
    }
    if (attribute == QLatin1String("AXFocused")) {
        if (value.asBool() != true) {
            return value.asBool() ? AXError::success : AXError::illegalArgument;
        }
        if (!object.implements(AtspiObject::componentInterface)) {
            return AXError::attributeUnsupported;
        }
        const AtspiBus::Reply reply
            = object.call(AtspiObject::componentInterface, QStringLiteral("GrabFocus"));
        if (!reply.ok()) {
            return reply.error;
        }
        return reply.first().toBool() ? AXError::success : AXError::failure;
    }
    if (attribute == QLatin1String("AXValue") && value.asString()) {
        if (!object.implements(AtspiObject::editableTextInterface)) {
            return AXError::attributeUnsupported;
        }
        const AtspiBus::Reply reply = object.call(
            AtspiObject::editableTextInterface, QStringLiteral("SetTextContents"), { *value.asString() });
        if (!reply.ok()) {
            return reply.error;
        }
        return reply.first().toBool() ? AXError::success : AXError::failure;
    }
    if (attribute == QLatin1String("AXSelectedTextRange") && value.asRange()) {
        const AXResult<AtspiTextOffsets> text = object.text();
        if (!text.ok()) {
            return text.error() == AXError::noValue ? AXError::attributeUnsupported : text.error();
        }
        const auto span = text.value().fromUtf16(*value.asRange());
        if (!span) {
            return AXError::illegalArgument;
        }
        const AtspiBus::Reply reply
            = object.call(AtspiObject::textInterface, QStringLiteral("SetCaretOffset"), { int(span->first) });
        if (span->first != span->second) {
            object.call(AtspiObject::textInterface, QStringLiteral("AddSelection"),
                { int(span->first), int(span->second) });
        }
        return reply.ok() ? AXError::success : reply.error;
    }
    return AXError::attributeUnsupported;
}

AXResult<AXUIElement> AtspiAccessibility::copyElementAtPosition(const AXUIElement& root, float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return AXError::illegalArgument;
    }
    const Point point { x, y };
    return request<AXUIElement>(
        root,
        [this, point, root, record = recordOf(root)](
            const AtspiElementRef& ref, Deadline deadline) -> AXResult<AXUIElement> {
            AXResult<AtspiWire::ObjectPath> found = AXError::noValue;
            if (ref.kind() == AtspiElementRef::Kind::systemWide) {
                found = m_hitTest->fromDesktop(point, deadline, record);
            } else {
                AtspiObject object = objectFor(ref, deadline, record);
                found = ref.isApplication() ? m_hitTest->fromApplication(object, point)
                                            : m_hitTest->down(object, point);
            }
            if (!found.ok()) {
                return found.error();
            }
            return handle(AtspiElementRef(found.value().first, found.value().second), root);
        });
}

} // namespace plim
