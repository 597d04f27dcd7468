#pragma once

#include <QByteArray>

#include <cstdint>
#include <map>
#include <optional>
#include <variant>

namespace plim {

class X11Connection;

// The desktop settings an XSETTINGS manager (the settings daemon of GNOME, Xfce, MATE, …)
// publishes to X11 applications: integers ("Gtk/EnableAnimations") and strings
// ("Net/ThemeName"); colours are skipped.
class XSettings {
public:
    using Value = std::variant<int, QByteArray>;
    using Settings = std::map<QByteArray, Value>;

    // The settings published now for the connection's first screen; empty without a manager.
    static Settings read(const X11Connection& connection);
    // The window of the manager that publishes them now; none (0) without a manager.
    static std::uint32_t manager(const X11Connection& connection);
    // The settings `manager`'s window holds now; empty when it holds none or is gone.
    static Settings readFrom(const X11Connection& connection, std::uint32_t manager);

    // The settings of the manager's _XSETTINGS_SETTINGS property. A damaged property gives the
    // settings read before the damage.
    static Settings parse(const QByteArray& data);

    static std::optional<int> integer(const Settings& settings, const QByteArray& name);
    static std::optional<QByteArray> string(const Settings& settings, const QByteArray& name);
};

} // namespace plim
