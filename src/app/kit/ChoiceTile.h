#pragma once

#include "app/kit/KitAccessibleControl.h"
#include "app/kit/OuterLayer.h"
#include "platform/Appearance.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <optional>

namespace plim {

class FrontLayer;
class KitLabel;

// A large clickable card that is one option of a radio group or a checkbox: its art (a row of
// key caps, a small drawing) above a title and an optional detail that wraps, on a rounded tile
// (Theme::cardRadius, 12 points of padding) with an indicator in its top-trailing corner.
//
// The tile never changes `isOn` itself: a click anywhere on its rounded shape runs `action` once,
// and the caller, having decided, sets the tile's state. Space and Enter on the focused tile do
// the same, and on a radio tile the arrow keys move to the previous or next radio tile of the
// same row (in reading order, wrapping around) and choose it, as in a radio group. Tab reaches
// every tile; a click does not take the focus. A disabled tile is drawn at 0.6.
//
// Assistive technologies read one element: a radio button or a checkbox named by the title
// (", " and the detail when there is one), checked when on; a radio tile that is on is also
// selected. A checkbox tile's value is "On" or "Off". Main thread.
class ChoiceTile : public QAbstractButton, public KitAccessibleControl {
    Q_OBJECT
public:
    enum class Role { radio, checkbox };

    static constexpr int padding = 12;
    static constexpr int labelSpacing = 10;
    static constexpr int textSpacing = 2;
    static constexpr double indicatorSide = 16;
    static constexpr double indicatorPadding = 10;
    static constexpr double disabledOpacity = 0.6;

    // How a tile looks in a state.
    struct Look {
        QColor fill;
        double shadowBlur = 0;
        double shadowOffset = 0; // downwards
        QColor border;
        double borderWidth = 1;
        QColor indicator;
        bool indicatorFilled = false; // the radio's dot or the checkbox's filled square with its tick

        bool operator==(const Look&) const = default;
    };
    static Look lookFor(Role role, bool on, bool hovering, Appearance appearance);

    ChoiceTile(const QString& title, const std::optional<QString>& detail, Role role, bool isOn,
        std::function<void()> action, QWidget* art, QWidget* parent = nullptr);
    ~ChoiceTile() override;

    Role role() const { return m_role; }
    bool isOn() const { return m_on; }
    void setOn(bool on);
    bool isHovering() const { return m_hovering; }
    Look look() const;

    KitLabel* titleLabel() const { return m_title; }
    KitLabel* detailLabel() const { return m_detail; }
    QWidget* art() const { return m_art; }
    const OuterLayer* outerLayer() const { return m_outer; }

    // The rounded shape: where a click counts.
    QPainterPath shape() const;

    Description accessibleDescription() const override;
    void accessiblePress() override { click(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);
    void refresh();
    void paintFront(QPainter& painter, const QRectF& rect) const;
    bool moveWithinGroup(int step);

    QString m_titleText;
    std::optional<QString> m_detailText;
    Role m_role;
    bool m_on;
    bool m_hovering = false;
    std::function<void()> m_action;
    QWidget* m_art = nullptr;
    KitLabel* m_title = nullptr;
    KitLabel* m_detail = nullptr;
    FrontLayer* m_front = nullptr;
    QPointer<OuterLayer> m_outer;
};

} // namespace plim
