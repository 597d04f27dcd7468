#pragma once

#include "model/Rect.h"
#include "platform/AXResult.h"
#include "platform/linux/AtspiBus.h"
#include "platform/linux/AtspiStates.h"
#include "platform/linux/AtspiTextOffsets.h"
#include "platform/linux/AtspiWire.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace plim {

// One object of an application as one request sees it: the calls the request needs, each made at
// most once (a batch of attributes asks the role or the text a single time), all bounded by the
// request's deadline. Lives on the worker thread for the length of one request.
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

    AtspiObject(AtspiBus& bus, QString busName, QString path, AtspiBus::Deadline deadline,
        AtspiTextOffsets::Unit unit);

    const QString& busName() const { return m_busName; }
    const QString& path() const { return m_path; }
    AtspiBus::Deadline deadline() const { return m_deadline; }
    AtspiTextOffsets::Unit textUnit() const { return m_unit; }
    // Another object of the same request (same bus, deadline and unit).
    AtspiObject other(const AtspiWire::ObjectPath& path) const;

    AXResult<std::uint32_t> role();
    AXResult<AtspiStates> states();
    bool implements(const QString& interface);
    AXResult<QString> name();
    AXResult<QString> description();
    // None for the application's root, whose parent is the desktop.
    AXResult<std::optional<AtspiWire::ObjectPath>> parent();
    AXResult<std::vector<AtspiWire::ObjectPath>> children();
    // The frame in the accessibility space.
    AXResult<Rect> extents();
    AXResult<QMap<QString, QString>> attributes();
    // The whole text, with its offsets.
    AXResult<AtspiTextOffsets> text();
    AXResult<QString> documentAttribute(const QString& name);

    // A method call on the object, its failure settled as above.
    AtspiBus::Reply call(const QString& interface, const QString& method, const QVariantList& arguments = {});
    AtspiBus::Reply property(const QString& interface, const QString& name);

    // Whether the object still answers; invalidUIElement or cannotComplete when not.
    AXError check();

private:
    AXError settle(AXError error);

    AtspiBus* m_bus;
    QString m_busName;
    QString m_path;
    AtspiBus::Deadline m_deadline;
    AtspiTextOffsets::Unit m_unit;

    std::optional<AXResult<std::uint32_t>> m_role;
    std::optional<AXResult<AtspiStates>> m_states;
    std::optional<QStringList> m_interfaces;
    std::optional<AXResult<std::optional<AtspiWire::ObjectPath>>> m_parent;
    std::optional<AXResult<AtspiTextOffsets>> m_text;
    std::optional<AXResult<QMap<QString, QString>>> m_attributes;
};

} // namespace plim
