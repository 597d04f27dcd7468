#pragma once

#include "app/kit/KitTransition.h"

#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;

namespace plim {

class BarButton;
class ConfirmButton;
class CountButton;
class KitMotion;
class SessionBarModel;

// The session bar's one row on the panel fill, 40 points high and as wide as its content: the
// count (which opens the comments panel), the keys that start a comment, a divider, Copy, Export
// and End; after End, "End session?" with End and Cancel. The question fades in, and Copy turns
// green with a check ("Copied") by blending its colours, both over 0.18 s on the kit's clock and
// at once with reduced motion. It shows the model and sends every press to it. Main thread; the
// model and the motion must outlive the view.
class SessionBarView final : public QWidget {
public:
    static constexpr int barHeight = 40;
    static constexpr double radius = 14;

    SessionBarView(SessionBarModel& model, const KitMotion& motion, QWidget* parent = nullptr);

    CountButton& countButton() { return *m_count; }
    BarButton& copyButton() { return *m_copy; }
    BarButton& exportButton() { return *m_export; }
    BarButton& endButton() { return *m_end; }
    ConfirmButton& confirmButton() { return *m_confirm; }
    ConfirmButton& cancelButton() { return *m_cancel; }
    QWidget& hint() { return *m_hint; }
    QWidget& normalItems() { return *m_normal; }
    QWidget& confirmationItems() { return *m_confirming; }
    // How far the question has faded in, from 0 to 1.
    double confirmationOpacity() const;

    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuildHint();
    void showConfirmation(bool confirming);

    SessionBarModel& m_model;
    const KitMotion& m_motion;
    QWidget* m_normal = nullptr;
    QWidget* m_confirming = nullptr;
    QGraphicsOpacityEffect* m_confirmingFade = nullptr;
    QGraphicsOpacityEffect* m_normalFade = nullptr;
    CountButton* m_count = nullptr;
    QWidget* m_hint = nullptr;
    QWidget* m_divider = nullptr;
    BarButton* m_copy = nullptr;
    BarButton* m_export = nullptr;
    BarButton* m_end = nullptr;
    ConfirmButton* m_confirm = nullptr;
    ConfirmButton* m_cancel = nullptr;
    QStringList m_shownKeycaps;
    bool m_shownConfirming = false;
    bool m_shownCopied = false;
    KitTransition m_questionFade;
    KitTransition m_copiedBlend;
};

} // namespace plim
