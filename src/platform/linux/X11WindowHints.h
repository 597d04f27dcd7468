#pragma once

#include "platform/WindowRole.h"

#include <QByteArray>
#include <QList>
#include <QObject>

namespace plim {

class X11Connection;

// Gives each top-level window that declares a role (WindowRole) the EWMH window type and states a
// desktop expects of it, as the window is about to be mapped (Qt sends the show event just before
// it maps the window, and keeps states it finds on an unmapped window). Installed on the
// application while it lives; main thread only.
class X11WindowHints final : public QObject {
public:
    explicit X11WindowHints(const X11Connection& connection);
    ~X11WindowHints() override;
    X11WindowHints(const X11WindowHints&) = delete;
    X11WindowHints& operator=(const X11WindowHints&) = delete;

    struct Hints {
        QByteArray type;
        QList<QByteArray> states;
    };
    // The type and the states (beside those Qt sets) a window of `role` carries; atom names.
    static Hints hints(WindowRole role);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(std::uint32_t window, const Hints& hints) const;

    const X11Connection& m_connection;
};

} // namespace plim
