#pragma once

#include "app/menubar/PopoverControl.h"

#include <QImage>
#include <QStringList>

namespace plim {

class KeycapView;

// One of the popover's two action tiles: an icon and the key caps of the action's shortcut,
// centred on a paper card 48 high that rises (one pixel up, unless motion is reduced) while the
// pointer is over it. A click runs the action (`clicked`). Read as a button named by `help`
// whose value is the caps run together. Main thread.
class ActionTile final : public PopoverControl {
    Q_OBJECT
public:
    static constexpr double tileHeight = 48;

    // A symbol of the design's set at a size, or a picture framed at a size.
    struct Icon {
        QString symbol;
        double size = 18;
        QImage image;
    };

    ActionTile(QString help, QStringList keys, Icon icon, bool reduceMotion, QWidget* parent = nullptr);

    const QString& help() const { return m_help; }
    const QStringList& keys() const { return m_keys; }
    void setKeys(const QStringList& keys);
    // How far up the card sits now: 1 while hovered without reduced motion, else 0.
    double rise() const;

    Description accessibleDescription() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildCaps();

    QString m_help;
    QStringList m_keys;
    Icon m_icon;
    bool m_reduceMotion;
    QList<KeycapView*> m_caps;
};

} // namespace plim
