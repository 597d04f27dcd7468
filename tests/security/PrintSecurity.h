/*
 * Gives GoogleTest a readable text for the values compared in these tests, instead of a dump of
 * their bytes. GoogleTest finds PrintTo by argument-dependent lookup, so the overload for QString
 * stands in the global namespace and the others in plim, next to their types. An overload moved
 * elsewhere would silently no longer be picked.
 */
#pragma once

#include "model/RawEnum.h"
#include "security/Permission.h"
#include "security/PermissionGuideFlow.h"
#include "security/PermissionStatus.h"

#include <QString>

#include <ostream>

// Readable failure messages for the values of this test program.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace plim {

inline void PrintTo(Permission permission, std::ostream* out)
{
    *out << toRaw(permission).toStdString();
}

inline void PrintTo(PermissionStatus status, std::ostream* out)
{
    *out << toRaw(status).toStdString();
}

// Shows the granted flag too, so two steps for the same permission can be told apart in a failure.
inline void PrintTo(const PermissionGuideFlow::Step& step, std::ostream* out)
{
    *out << "step " << toRaw(step.permission).toStdString()
         << (step.granted ? " (granted)" : " (not granted)");
}

inline void PrintTo(const PermissionGuideFlow::Done&, std::ostream* out)
{
    *out << "done";
}

inline void PrintTo(const PermissionGuideFlow::GrantedNext& next, std::ostream* out)
{
    *out << "grantedNext " << toRaw(next.next).toStdString();
}

inline void PrintTo(const PermissionGuideFlow::Drag&, std::ostream* out)
{
    *out << "drag";
}

inline void PrintTo(const PermissionGuideFlow::TurnOn&, std::ostream* out)
{
    *out << "turnOn";
}

inline void PrintTo(const PermissionGuideFlow::Restart&, std::ostream* out)
{
    *out << "restart";
}

inline void PrintTo(const PermissionGuideFlow::Granted&, std::ostream* out)
{
    *out << "granted";
}

// Prints x, y, width and height, in that order.
inline void PrintTo(const Rect& rect, std::ostream* out)
{
    *out << '(' << rect.origin.x << ", " << rect.origin.y << ", " << rect.size.width << ", "
         << rect.size.height << ')';
}

} // namespace plim
