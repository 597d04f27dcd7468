#pragma once

#include "model/Rect.h"
#include "model/Size.h"
#include "platform/Appearance.h"
#include "platform/Screen.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QLabel;
class QWidget;

namespace plim {

class Screens;

// The one label that shows a comment's text while its pin is hovered: beside the pin, flipped
// to its left near the right edge of the screen, kept inside the screen's visible frame. It
// lets the pointer through and never takes focus. The window is made on the first show and then
// only shown and hidden. Main thread; the screens must outlive it.
class PinTooltip {
public:
    static constexpr double maximumWidth = 300;
    static constexpr int maximumCharacters = 400;
    static constexpr int maximumLines = 8;

    PinTooltip(Screens& screens, Appearance appearance);
    ~PinTooltip();
    PinTooltip(const PinTooltip&) = delete;
    PinTooltip& operator=(const PinTooltip&) = delete;

    // `pinFrame` in the screen space.
    void show(std::int64_t number, const QString& text, const Rect& pinFrame);
    void orderOut();

    bool isVisible() const;
    // Screen space; null before the first show.
    Rect frame() const { return m_frame; }
    QString labelText() const;

    // "#3  " and the text, cut to 399 characters and an ellipsis past 400.
    static QString labelFor(std::int64_t number, const QString& text);
    // Where a tooltip of `size` goes beside the pin.
    static Rect place(const Size& size, const Rect& pinFrame, const std::vector<Screen>& screens);

private:
    void make();

    Screens& m_screens;
    Appearance m_appearance;
    std::unique_ptr<QWidget> m_panel;
    QLabel* m_label = nullptr;
    Rect m_frame;
    bool m_registered = false;
};

} // namespace plim
