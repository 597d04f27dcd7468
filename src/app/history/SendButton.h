#pragma once

#include "app/history/FocusRing.h"
#include "model/HistoryAction.h"

#include <QAbstractButton>
#include <QIcon>

#include <optional>

namespace plim {

// One button of the detail pane's send row, drawn by its role: the accent-filled paste button
// with its ↵ key cap, the "Text only" button with a label, the square tool buttons and the
// red-tinted delete. A hovered or pressed face takes the second fill; the keyboard's focus stop
// on the button shows as a 2-point accent ring 1 to 3 points outside its face, for which the
// widget keeps 3 points around the face. Named by its title on the accessibility bus, its
// tooltip the title and the keys of its shortcut.
class SendButton final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Role { primary, labeled, tool, destructive };
    // A symbol drawn in the label's colour, or an application's own icon, drawn a little larger.
    enum class IconKind { symbol, application };

    // Shows `applicationIcon` where one is given, else the symbol set's `symbolName`.
    SendButton(HistoryAction action, const QString& title, const QString& symbolName, QWidget* parent = nullptr,
        const std::optional<QIcon>& applicationIcon = std::nullopt);

    static Role roleOf(HistoryAction action);

    HistoryAction action() const { return m_action; }
    IconKind iconKind() const { return m_iconKind; }
    // The application's icon it shows; a null icon where it shows a symbol.
    const QIcon& applicationIcon() const { return m_applicationIcon; }
    Role role() const { return m_role; }
    bool isHovered() const { return m_hovered; }
    bool isFocusStop() const { return m_focusStop; }
    void setFocusStop(bool on);
    // The face's fill now, for the tests of the look.
    QColor faceFill() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int ringRoom = FocusRing::room;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRectF face() const;
    QFont labelFont() const;
    double iconSide() const;
    void paintIcon(QPainter& painter, const QRectF& square, const QColor& ink) const;

    HistoryAction m_action;
    Role m_role;
    QString m_symbol;
    QIcon m_applicationIcon;
    IconKind m_iconKind;
    bool m_hovered = false;
    bool m_focusStop = false;
};

} // namespace plim
