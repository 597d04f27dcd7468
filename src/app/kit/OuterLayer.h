#pragma once

#include "app/foundation/ThemeColor.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace plim {

// What a control of the kit draws outside its own rectangle, where a widget cannot paint: the
// soft shadow its rounded shape casts and the ring that shows it has the keyboard focus.
//
// The layer is a widget a little larger than its caster, placed in the caster's host: the
// nearest ancestor that draws something of its own (a card, a page, a scroll area's viewport, a
// window). The containers in between draw nothing (plain widgets and the kit's transparent
// containers), so a shadow is not cut off at the edge of the row or group that holds its card.
// The layer lies under the host's child that holds the caster, follows the caster's position,
// size, visibility and parents, lets the pointer through and is hidden from accessibility. A
// caster without a parent casts nothing until it gets one.
//
// Made and owned by its caster (which deletes it with itself). Main thread.
class OuterLayer final : public QWidget {
    Q_OBJECT
public:
    struct Shadow {
        ThemeColor color;
        double blur = 0;
        QPointF offset;

        bool operator==(const Shadow&) const = default;
    };

    // Width of the focus ring, drawn just outside the caster's shape.
    static constexpr double focusRingWidth = 3;

    OuterLayer(QWidget& caster, double radius);

    void setRadius(double radius);
    const std::optional<Shadow>& shadow() const { return m_shadow; }
    void setShadow(const std::optional<Shadow>& shadow);
    bool showsFocusRing() const { return m_focusRing; }
    void setFocusRing(bool shown);
    // Dims shadow and ring with a dimmed caster.
    void setOpacity(double opacity);

    // Room around the caster on every side.
    double margin() const;

    // The focus ring around `shape` (a rounded rectangle of `radius`), in the accent colour of
    // `widget`'s look. For controls that draw their ring themselves.
    static void paintFocusRing(QPainter& painter, const QRectF& shape, double radius, const QWidget& widget);

    // Marks a container of the kit that draws nothing of its own, so shadows reach past it.
    static void markTransparent(QWidget& container);
    // Whether shadows reach past `widget` to its parent.
    static bool isTransparent(const QWidget& widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void syncGeometry();
    void syncVisibility();

    QPointer<QWidget> m_caster;
    // The caster and its ancestors below the host: any of them moving moves the shadow.
    QList<QPointer<QWidget>> m_chain;
    // The host, watched for a new parent while it is a transparent container at the top of an
    // unfinished tree (the shadow then moves further up).
    QPointer<QWidget> m_host;
    double m_radius;
    std::optional<Shadow> m_shadow;
    bool m_focusRing = false;
    double m_opacity = 1;
};

} // namespace plim
