/*
 * Shows a comment's text in one window that is reused for each pin. show makes the window if
 * needed, shortens the text by characters in labelFor and then by lines in cutToLines, measures
 * the result, and has place choose a frame beside the pin. That frame is kept in screen space, and
 * a converted copy positions the window. The window is registered with the screens once and stays
 * so while hidden, until the destructor.
 */
#include "app/commenting/PinTooltip.h"

#include "app/foundation/Theme.h"
#include "model/CoordinateSpace.h"
#include "platform/Screens.h"

#include <QLabel>
#include <QTextLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace plim {

namespace {

    constexpr double gap = 6;
    constexpr double horizontalPadding = 20;
    constexpr double verticalPadding = 14;

    // The text cut after the eighth line it takes at `width`, the last line ending in an ellipsis.
    QString cutToLines(const QString& text, const QFont& font, double width, int lines)
    {
        QTextLayout layout(text, font);
        QTextOption option;
        // A word longer than a whole line is broken inside, so long unbroken text also counts as
        // the several lines it takes.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int count = 0;
        int end = 0;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            line.setLineWidth(width);
            ++count;
            // With a limit of 8, the ninth line is made only to learn that the text goes on. `end`
            // still marks the end of the eighth, so text.left(end) keeps exactly the lines
            // allowed.
            if (count > lines) {
                layout.endLayout();
                QString cut = text.left(end);
                // Room for the ellipsis on the last line kept.
                while (!cut.isEmpty() && cut.back().isSpace()) {
                    cut.chop(1);
                }
                // One more character gives way to the ellipsis: a last line ending in "fox "
                // becomes "fo…".
                if (!cut.isEmpty()) {
                    cut.chop(1);
                }
                return cut + QChar(0x2026);
            }
            end = line.textStart() + line.textLength();
        }
        layout.endLayout();
        return text;
    }

} // namespace

PinTooltip::PinTooltip(Screens& screens, Appearance appearance)
    : m_screens(screens)
    , m_appearance(appearance)
{
}

PinTooltip::~PinTooltip()
{
    // Done in the destructor's body, while m_panel still owns its window; the members are
    // destroyed only afterwards.
    if (m_registered && m_panel && m_panel->windowHandle()) {
        m_screens.unregisterOverlayWindow(*m_panel->windowHandle());
    }
}

QString PinTooltip::labelFor(std::int64_t number, const QString& text)
{
    QString shown = text;
    if (shown.size() > maximumCharacters) {
        shown = shown.left(maximumCharacters - 1) + QChar(0x2026);
    }
    // Added after the cut, so the prefix comes on top of the limit: a long text for comment 12
    // gives 5 + 400 = 405 characters. The text is appended rather than passed to arg, so a "%1"
    // typed in a comment stays as it is.
    return QStringLiteral("#%1  ").arg(number) + shown;
}

Rect PinTooltip::place(const Size& size, const Rect& pinFrame, const std::vector<Screen>& screens)
{
    const Point centre { pinFrame.midX(), pinFrame.midY() };
    // The screen holding the pin's centre decides. A pin on none of them uses the first screen,
    // and with no screens the pin's own frame serves as the bounds.
    Rect bounds = pinFrame;
    if (!screens.empty()) {
        bounds = screens.front().visibleFrame;
        for (const Screen& screen : screens) {
            if (screen.frame.contains(centre)) {
                bounds = screen.visibleFrame;
                break;
            }
        }
    }
    double x = pinFrame.maxX() + gap;
    // On bounds ending at 1920, a pin from 1800 to 1824 would put a 300 wide tooltip at 1830 to
    // 2130, so it flips to 1800 - 6 - 300 = 1494. If the left side is too narrow as well, it
    // starts at the left bound and may cover the pin.
    if (x + size.width > bounds.maxX()) {
        x = std::max(bounds.minX(), pinFrame.minX() - gap - size.width);
    }
    double y = pinFrame.midY() - size.height / 2;
    // The lower bound is applied last, so a tooltip taller than the bounds starts at minY and runs
    // over at the other end.
    y = std::max(std::min(y, bounds.maxY() - size.height), bounds.minY());
    return Rect { x, y, size.width, size.height };
}

void PinTooltip::make()
{
    // Input passes through the window: where clamping lays the tooltip over its pin, it would
    // otherwise take the pointer and end the hover.
    m_panel = std::make_unique<QWidget>(nullptr,
        Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
            | Qt::WindowTransparentForInput | Qt::BypassWindowManagerHint);
    m_panel->setObjectName(QStringLiteral("CommentPinTooltip"));
    m_panel->setAttribute(Qt::WA_ShowWithoutActivating);
    m_panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_panel->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    m_panel->setFocusPolicy(Qt::NoFocus);
    // The selector matches the object name set above; if the two differ, the background and border
    // are lost.
    m_panel->setStyleSheet(QStringLiteral("QWidget#CommentPinTooltip { background: %1; border: 1px solid %2; border-radius: 8px; }"
                                          "QLabel { color: %3; background: transparent; border: none; }")
                               .arg(Theme::paper().color(m_appearance).name(),
                                   Theme::line().color(m_appearance).name(), Theme::ink().color(m_appearance).name()));
    m_label = new QLabel(m_panel.get());
    // Text such as "<b>" in a comment is shown as typed, not read as markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    QFont font = m_label->font();
    font.setPointSizeF(12);
    m_label->setFont(font);
}

void PinTooltip::show(std::int64_t number, const QString& text, const Rect& pinFrame)
{
    if (!m_panel) {
        make();
    }
    const double textWidth = maximumWidth - horizontalPadding;
    const QString shown = cutToLines(labelFor(number, text), m_label->font(), textWidth, maximumLines);
    m_label->setText(shown);
    m_label->setAccessibleName(shown);
    // The height of 100000 is just room enough not to limit the measurement; only the width makes
    // the text wrap.
    const QRect fitting = m_label->fontMetrics().boundingRect(
        QRect(0, 0, int(textWidth), 100000), Qt::TextWordWrap | Qt::TextWrapAnywhere, shown);
    // Text measuring 90 by 15 gives a window of 110 by 29, and the label at (10, 7) gets its 90 by
    // 15 back.
    const double width = std::min(maximumWidth, std::ceil(double(fitting.width())) + horizontalPadding);
    const double height = std::ceil(double(fitting.height())) + verticalPadding;
    m_label->setGeometry(10, 7, int(width - horizontalPadding), int(height - verticalPadding));

    const std::vector<Screen> screens = m_screens.screens();
    m_frame = place(Size { width, height }, pinFrame, screens);
    // The conversion takes the first screen's height whichever screen the pin is on. m_frame
    // itself stays unconverted for frame().
    const double firstHeight = screens.empty() ? 0 : screens.front().frame.height();
    const Rect placed = toAccessibilitySpace(m_frame, firstHeight);
    m_panel->setGeometry(int(placed.minX()), int(placed.minY()), int(width), int(height));
    if (!m_registered) {
        // windowHandle() is null until the native window exists, and winId() creates it. If there
        // is still no handle, m_registered stays false and the next show tries again.
        m_panel->winId();
        if (QWindow* handle = m_panel->windowHandle()) {
            m_screens.registerOverlayWindow(*handle);
            m_registered = true;
        }
    }
    m_panel->show();
}

void PinTooltip::orderOut()
{
    if (m_panel) {
        m_panel->hide();
    }
}

bool PinTooltip::isVisible() const
{
    return m_panel && m_panel->isVisible();
}

QString PinTooltip::labelText() const
{
    // The label exists only after the first show; before that the text is empty.
    return m_label ? m_label->text() : QString();
}

} // namespace plim
