#pragma once

#include "app/kit/KitMotion.h"
#include "app/kit/KitTransition.h"
#include "app/kit/SettingsTab.h"

#include <QScrollArea>

class QVBoxLayout;

namespace plim {

class KitHeading;
class KitLabel;

// The scrolling page of one settings tab on the settings window's paper: the tab's title (a
// heading) and subtitle, then the pane's groups in a column 28 points apart. When the pane first
// comes on screen its content fades in while rising 6 points into place over 0.18 s (ease-out);
// the header is there at once, and with Reduce Motion so is the content. A pane plays this once:
// shown again later, a new pane plays it again.
//
// Margins: 34 left and right, 40 top, 36 bottom; the subtitle wraps and sits 4 below the title;
// the content starts 24 below the subtitle.
//
// The wheel scrolls the page: a slider, spin box or menu button under the pointer takes the wheel
// only while it has the keyboard focus, as GTK and KDE controls do, so a page scrolled past a
// control never changes it. Main thread.
class SettingsPane : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int sideMargin = 34;
    static constexpr int topMargin = 40;
    static constexpr int bottomMargin = 36;
    static constexpr int subtitleGap = 4;
    static constexpr int contentGap = 24;
    static constexpr int groupSpacing = 28;
    static constexpr double riseDistance = 6;

    SettingsPane(SettingsTab tab, const KitMotion& motion, QWidget* parent = nullptr);

    // Groups and other views of the pane, in order.
    void addContent(QWidget* widget);

    SettingsTab tab() const { return m_tab; }
    bool appeared() const { return m_appeared; }
    // Where the content's fade-and-rise stands: 1 and 0 once it is in place.
    double contentOpacity() const { return m_opacity; }
    double contentOffset() const { return m_offset; }

    KitHeading* titleLabel() const { return m_title; }
    KitLabel* subtitleLabel() const { return m_subtitle; }
    QWidget* content() const { return m_content; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool takesWheelOnlyWithFocus(const QObject* watched) const;
    void setProgress(double progress);
    void placeCover();

    SettingsTab m_tab;
    KitTransition m_transition;
    const KitMotion& m_motion;
    bool m_appeared = false;
    double m_opacity = 1;
    double m_offset = 0;
    KitHeading* m_title = nullptr;
    KitLabel* m_subtitle = nullptr;
    QWidget* m_page = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column = nullptr;
    class ContentItem;
    ContentItem* m_contentItem = nullptr;
    QWidget* m_cover = nullptr;
};

} // namespace plim
