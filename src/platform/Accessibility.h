#pragma once

#include "platform/AXResult.h"
#include "platform/AXUIElement.h"
#include "platform/AXValue.h"
#include "platform/ProcessId.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace plim {

// The accessibility interface of the desktop: the only way the program reads, and writes the
// few switches it needs in, the interface elements of other applications.
//
// Threads: every member may be called from any thread, and calls run concurrently; a backend
// that must serialise its own traffic does so inside, without holding one caller up longer than
// that caller's time-out. Calls are synchronous.
//
// Time-outs: each call on an element waits at most that element's messaging time-out
// (AXUIElement::messagingTimeout, the backend's default when 0) and then fails with
// AXError::cannotComplete. The time-out travels with the elements a call returns (see
// AXUIElement), never with the process.
//
// Failures: nothing throws. A call that cannot give what was asked returns the interface's error:
// invalidUIElement (the element is gone), cannotComplete (no answer in time), attributeUnsupported
// or noValue (nothing to read), apiDisabled (this process is not trusted), illegalArgument (a null
// element or bad argument). Values come back in the accessibility space (origin top-left of the
// first screen, y down) and text ranges in UTF-16 units.
//
// Ownership: elements and values are handles that the caller owns; the facility keeps no state
// per caller and must outlive the handles it made.
class Accessibility {
public:
    virtual ~Accessibility() = default;

    // Whether this process may use the interface at all (no prompt is shown).
    virtual bool isProcessTrusted() const = 0;

    // The element that stands for the whole desktop: hit tests and the focused application.
    virtual AXUIElement createSystemWide() = 0;
    // The application element of a process. Made without asking the application, so a process
    // that does not exist gives an element whose calls fail.
    virtual AXUIElement createApplication(ProcessId pid) = 0;

    // The deepest element at a position (accessibility space) below `root`: the system-wide
    // element searches every application, an application element only its own windows.
    virtual AXResult<AXUIElement> copyElementAtPosition(const AXUIElement& root, float x, float y) = 0;

    // The process the element belongs to.
    virtual AXResult<ProcessId> pid(const AXUIElement& element) = 0;

    virtual AXResult<AXValue> copyAttributeValue(const AXUIElement& element, const QString& attribute) = 0;

    // Several attributes in one request. On success there is one slot per attribute, in order;
    // an attribute that cannot be read fills its slot with an error value (AXValue::fromError)
    // instead of failing the request. The request itself fails only when the element cannot be
    // asked at all.
    virtual AXResult<std::vector<AXValue>> copyMultipleAttributeValues(
        const AXUIElement& element, const QStringList& attributes)
        = 0;

    // The number of entries of a list attribute.
    virtual AXResult<std::int64_t> attributeValueCount(const AXUIElement& element, const QString& attribute)
        = 0;
    // Up to `maxValues` entries of a list attribute from `index` on.
    virtual AXResult<std::vector<AXValue>> copyAttributeValues(
        const AXUIElement& element, const QString& attribute, std::int64_t index, std::int64_t maxValues)
        = 0;

    // An attribute that takes an argument ("AXStringForRange" with a range, "AXRangeForPosition"
    // with a point, ...).
    virtual AXResult<AXValue> copyParameterizedAttributeValue(
        const AXUIElement& element, const QString& attribute, const AXValue& parameter)
        = 0;

    // Writes an attribute of another application. Success means the application took it.
    virtual AXError setAttributeValue(
        const AXUIElement& element, const QString& attribute, const AXValue& value)
        = 0;

    // Runs `steps`, calls on this facility that belong together, where they cost the least: a
    // backend that makes its calls on a thread of its own makes them all there in one hand-over,
    // while the caller waits. `steps` must therefore touch nothing bound to the caller's thread.
    // False, with nothing run, when the backend could not begin within `timeoutSeconds` (0: its
    // default time-out, as for an element), being still busy with earlier calls; once begun,
    // every call within keeps its own time-out. Here they run on the caller's thread.
    virtual bool runTogether(double timeoutSeconds, const std::function<void()>& steps)
    {
        (void)timeoutSeconds;
        steps();
        return true;
    }

    // A count of the changes of shape the element's application has told of since this facility
    // began to listen: elements added to or taken from anywhere in its tree, elements shown or
    // hidden, windows come or gone. Equal stamps read at two moments mean the tree kept its shape
    // in between, as far as the application tells (an announcement may still be on its way when a
    // stamp is read). None when the backend does not listen, or not to this element's
    // application: nothing can then be told of it. Asks nothing of the application.
    virtual std::optional<std::uint64_t> structureStamp(const AXUIElement& element)
    {
        (void)element;
        return std::nullopt;
    }
};

} // namespace plim
