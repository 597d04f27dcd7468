#pragma once

#include <QWidget>

namespace plim {

// The backdrop a window puts behind its content: a rounded shape (continuous corners of
// `cornerRadius`; square at 0 or below, and then nothing is clipped) filled with the material's
// tint. A material's translucency is meant for a blurred backdrop; X11 offers no blur, so every
// material is drawn in its opaque form and no text behind the window shows through. Compositing
// only decides whether the corners outside the shape can be left empty.
//
// The shape's edge is traced with a 1-pixel line in the look's faintest ink, so it stands apart
// from a window or desktop of the same tone behind it.
//
// Changing any field repaints the same widget; it stays active (never dims) while its window is
// not focused. Main thread.
class VisualEffectView final : public QWidget {
    Q_OBJECT
public:
    enum class Material { popover, sidebar, hudWindow, windowBackground };
    enum class BlendingMode { behindWindow, withinWindow };

    VisualEffectView(Material material, BlendingMode blendingMode, double cornerRadius, bool composited,
        QWidget* parent = nullptr);

    Material material() const { return m_material; }
    void setMaterial(Material material);
    BlendingMode blendingMode() const { return m_blendingMode; }
    void setBlendingMode(BlendingMode mode);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    bool isComposited() const { return m_composited; }
    void setComposited(bool composited);

    // The shape is clipped to its rounded outline only for a radius above 0.
    bool masksToBounds() const { return m_cornerRadius > 0; }
    // The fill drawn now: the material's tint for the widget's look, always opaque.
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Material m_material;
    BlendingMode m_blendingMode;
    double m_cornerRadius;
    bool m_composited;
};

} // namespace plim
