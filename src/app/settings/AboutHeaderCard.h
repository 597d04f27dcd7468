#pragma once

#include "app/kit/KitTransition.h"

#include <QWidget>

class QHBoxLayout;

namespace plim {

class KitHeading;
class KitLabel;
class KitMotion;
class PaperButton;
class PlimLogoView;

// The top of the About page: the logo, which rises the last 8 points into place with a slight
// overshoot when the card first comes on screen (standing still with less motion), the name, the
// tagline, the version label (selectable) and a row of buttons, on a warm glowing card. The row
// holds "Getting Started" and, after it, a place for the update button that stays empty until
// someone puts a button there. Main thread; the motion must outlive the card.
class AboutHeaderCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr double logoSize = 88;
    static constexpr double restingDrop = 8; // how far below its place the logo waits
    static constexpr double riseDelay = 0.08;
    // A spring answering in 0.5 s with a damping fraction of 0.55.
    static constexpr double springResponse = 0.5;
    static constexpr double springDampingFraction = 0.55;

    AboutHeaderCard(const QString& versionLabel, const KitMotion& motion, QWidget* parent = nullptr);

    PlimLogoView* logo() const { return m_logo; }
    KitHeading* nameLabel() const { return m_name; }
    KitLabel* versionLabel() const { return m_version; }
    PaperButton* gettingStartedButton() const { return m_gettingStarted; }
    // Where the update button goes, right of "Getting Started"; empty and hidden until then.
    QWidget* updateButtonArea() const { return m_updateArea; }
    // How far below its place the logo stands now.
    double logoDrop() const { return m_drop; }
    bool plimmed() const { return m_plimmed; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setDrop(double drop);

    const KitMotion& m_motion;
    KitTransition m_rise;
    bool m_plimmed = false;
    double m_drop = restingDrop;
    QWidget* m_logoBox = nullptr;
    PlimLogoView* m_logo = nullptr;
    KitHeading* m_name = nullptr;
    KitLabel* m_version = nullptr;
    PaperButton* m_gettingStarted = nullptr;
    QWidget* m_updateArea = nullptr;
};

} // namespace plim
