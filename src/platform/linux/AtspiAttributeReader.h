#pragma once

#include "platform/AXResult.h"
#include "platform/AXUIElement.h"
#include "platform/AXValue.h"
#include "platform/linux/AtspiObject.h"
#include "platform/linux/AtspiRoleName.h"
#include "platform/linux/AtspiWire.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace plim {

class AtspiTreeChanges;

// The attribute vocabulary on the accessibility bus: how each "AX…" attribute the program reads is
// answered from an object's role, states, name, text, component, value, document and hyperlink.
// Elements in answers are handles derived from the element the request was made on.
//
// Runs on the backend's worker thread, one request at a time (what it remembers is guarded all
// the same).
class AtspiAttributeReader {
public:
    // The object that has the keyboard focus now in the application `application`; none when
    // nothing in it has.
    using FocusSource = std::function<std::optional<AtspiWire::ObjectPath>(AtspiObject& application)>;

    // With `changes`, a window searched for the page it shows and found to show none is not searched
    // again while its application announces no change of shape; they must outlive the reader. A
    // window found to show a page asks that page's document first the next time: while it is still
    // a web document that shows and has an address, the search is not made.
    explicit AtspiAttributeReader(FocusSource focus, const AtspiTreeChanges* changes = nullptr);

    AXResult<AXValue> read(AtspiObject& object, const QString& attribute, const AXUIElement& from) const;

    // The calls that reading the attributes will make whatever the object is, to be sent together
    // before the reads (AtspiObject::fetch). Text is never among them.
    static AtspiObject::Needs needsOf(const QStringList& attributes);

    // The window an object lies in: the ancestor just below the application. None for the
    // application and for a window itself.
    static AXResult<std::optional<AtspiWire::ObjectPath>> windowOf(AtspiObject& object);

    static AXValue element(const AXUIElement& from, const AtspiWire::ObjectPath& path);

private:
    AXResult<AXValue> answerFor(AtspiObject& object, const QString& attribute, const AXUIElement& from) const;
    AXResult<AXValue> readText(AtspiObject& object, const QString& attribute) const;
    AXResult<AXValue> readState(AtspiObject& object, const QString& attribute) const;
    AXResult<AXValue> readFocus(AtspiObject& object, const QString& attribute, const AXUIElement& from) const;
    AXResult<AXValue> value(AtspiObject& object) const;
    AXResult<AXValue> url(AtspiObject& object) const;
    AXResult<AXValue> document(AtspiObject& object) const;

    FocusSource m_focus;
    const AtspiTreeChanges* m_changes;
    // The windows last found to show no page, each with its application's stamp then, most recent
    // first.
    mutable std::mutex m_mutex;
    mutable std::vector<std::pair<AtspiWire::ObjectPath, std::uint64_t>> m_withoutDocument;
    // The windows last found to show a page, each with that page's document, most recent first.
    mutable std::vector<std::pair<AtspiWire::ObjectPath, AtspiWire::ObjectPath>> m_documents;
};

} // namespace plim
