#pragma once

#include <QIcon>
#include <QString>

#include <optional>

namespace plim {

// The installed applications, looked up by bundle identifier (a desktop-file id such as
// "org.gnome.TextEditor", or a window class). Main thread; synchronous; nothing throws.
class ApplicationDirectory {
public:
    virtual ~ApplicationDirectory() = default;

    // Where the application is described (its desktop file); none when no installed application
    // has the identifier.
    virtual std::optional<QString> urlForApplication(const QString& bundleIdentifier) const = 0;
    // The name to show for the application at `url`.
    virtual QString displayName(const QString& url) const = 0;
    // The application's icon; a null icon when it names none that can be found.
    virtual QIcon icon(const QString& url) const = 0;
};

} // namespace plim
