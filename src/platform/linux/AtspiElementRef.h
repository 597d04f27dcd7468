#pragma once

#include "platform/AXElementRef.h"
#include "platform/ProcessId.h"

#include <QString>

namespace plim {

// The accessibility bus's reference to an object: the bus name of the application's connection
// and the object's path there. Two more kinds stand for what the bus has no object for: the whole
// desktop (the system-wide element) and the application element of a process that is not on the
// bus (every call on it fails as an element that is gone).
class AtspiElementRef final : public AXElementRef {
public:
    enum class Kind { object, systemWide, absentApplication };

    static constexpr const char* applicationPath = "/org/a11y/atspi/accessible/root";
    static constexpr const char* nullPath = "/org/a11y/atspi/null";

    AtspiElementRef(QString busName, QString path);
    static AtspiElementRef systemWide();
    static AtspiElementRef absentApplication(ProcessId pid);

    Kind kind() const { return m_kind; }
    const QString& busName() const { return m_busName; }
    const QString& path() const { return m_path; }
    // The process an absent application was made for; 0 otherwise.
    ProcessId pid() const { return m_pid; }
    // The root object of an application: its windows are its children.
    bool isApplication() const { return m_kind == Kind::object && m_path == QLatin1String(applicationPath); }

    bool isEqual(const AXElementRef& other) const override;
    std::size_t hashValue() const override;

private:
    AtspiElementRef(Kind kind, ProcessId pid);

    Kind m_kind = Kind::object;
    QString m_busName;
    QString m_path;
    ProcessId m_pid = 0;
};

} // namespace plim
