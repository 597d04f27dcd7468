/*
 * Translates the key, mouse and wheel events that Qt sends to a window into InputEvent values and
 * hands each to a callback, whose answer decides whether Qt drops the event. The filter first
 * turns away other receivers and event types, then fills one InputEvent according to the type and
 * delivers it as the last step. Callbacks given at construction supply the key codes and the left
 * or right modifier bits. The only state that changes between calls is the last key event seen,
 * kept to recognise copies.
 */
#include "platform/linux/X11LocalEventFilter.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>

namespace plim {

namespace {

// Qt on X11 calls Ctrl "Control" and Super "Meta"; the program calls them command and control.
EventFlags flagsOf(Qt::KeyboardModifiers modifiers)
{
    // Qt's modifiers do not tell left from right, so the result has no side bits; eventFilter()
    // adds those from m_sides().
    EventFlags flags = 0;
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        flags |= EventFlag::shift;
    }
    if (modifiers.testFlag(Qt::ControlModifier)) {
        flags |= EventFlag::control;
    }
    if (modifiers.testFlag(Qt::AltModifier)) {
        flags |= EventFlag::alt;
    }
    if (modifiers.testFlag(Qt::MetaModifier)) {
        flags |= EventFlag::super;
    }
    return flags;
}

int buttonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 0;
    case Qt::RightButton:
        return 1;
    case Qt::MiddleButton:
        return 2;
    default:
        // Buttons beyond the first three, such as back and forward, share the number 3.
        return 3;
    }
}

InputEventType mouseType(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held)
{
    const bool down = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    // A move has no button of its own, so the held buttons decide, left before right: with both
    // held it is a left drag.
    if (type == QEvent::MouseMove) {
        if (held.testFlag(Qt::LeftButton)) {
            return InputEventType::leftMouseDragged;
        }
        if (held.testFlag(Qt::RightButton)) {
            return InputEventType::rightMouseDragged;
        }
        return held == Qt::NoButton ? InputEventType::mouseMoved : InputEventType::otherMouseDragged;
    }
    switch (button) {
    case Qt::LeftButton:
        return down ? InputEventType::leftMouseDown : InputEventType::leftMouseUp;
    case Qt::RightButton:
        return down ? InputEventType::rightMouseDown : InputEventType::rightMouseUp;
    default:
        return down ? InputEventType::otherMouseDown : InputEventType::otherMouseUp;
    }
}

} // namespace

X11LocalEventFilter::X11LocalEventFilter(
    X11PointMapping mapping, KeyLookup keys, SideFlags sides, Deliver deliver, QObject* parent)
    : QObject(parent)
    , m_mapping(std::move(mapping))
    , m_keys(std::move(keys))
    , m_sides(std::move(sides))
    , m_deliver(std::move(deliver))
{
}

bool X11LocalEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    auto* window = qobject_cast<QWindow*>(watched);
    if (window == nullptr) {
        return false;
    }
    // Positions are scaled by the window's pixel ratio before they are mapped: at a ratio of 2,
    // (100, 50) goes in as (200, 100).
    const double ratio = window->devicePixelRatio();
    const auto locationOf = [&](QPointF global) { return m_mapping.accessibility(global * ratio); };

    InputEvent input;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The accessibility bridge holds key events back for its listeners and sends them again
        // afterwards, as copies: the monitors have seen them already.
        const KeySighting sighting { int(event->type()), key->nativeScanCode(), key->timestamp() };
        // Only the latest key event is compared. A press and its release differ in type, so both
        // get through; a copy goes on to its window without a second delivery.
        if (m_lastKey && *m_lastKey == sighting) {
            return false;
        }
        m_lastKey = sighting;
        const KeyInfo info = m_keys(key->nativeScanCode());
        input.keyCode = info.keyCode;
        input.flags = flagsOf(key->modifiers()) | m_sides();
        if (info.modifier != 0) {
            // Qt reports the modifiers as they were before the key changed them.
            input.type = InputEventType::flagsChanged;
            const EventFlags independent = info.modifier & EventFlag::deviceIndependentMask;
            // When Shift goes down, Qt's flags still lack it, so it is added; when it comes up,
            // they still hold it, so it is removed. The release clears only the device-independent
            // bits and leaves the side bits as m_sides() gave them.
            input.flags = event->type() == QEvent::KeyPress ? input.flags | info.modifier
                                                            : (input.flags & ~independent);
        } else {
            input.type = event->type() == QEvent::KeyPress ? InputEventType::keyDown : InputEventType::keyUp;
            // Qt marks the releases between repeated presses as auto-repeat as well; only the
            // presses keep the mark here.
            input.isRepeat = key->isAutoRepeat() && event->type() == QEvent::KeyPress;
        }
        // A Qt key event carries no position, so the pointer's current one is used.
        input.location = locationOf(QCursor::pos());
        // On xcb a key event's time is the X server's, in milliseconds, as the raw events have it.
        input.timestamp = double(key->timestamp()) / 1000;
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        input.type = mouseType(event->type(), mouse->button(), mouse->buttons());
        // For a move, button() is NoButton, which buttonNumber() would turn into 3, so moves and
        // drags get 0.
        input.buttonNumber = event->type() == QEvent::MouseMove ? 0 : buttonNumber(mouse->button());
        input.flags = flagsOf(mouse->modifiers()) | m_sides();
        input.location = locationOf(mouse->globalPosition());
        break;
    }
    case QEvent::Wheel: {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        input.type = InputEventType::scrollWheel;
        input.flags = flagsOf(wheel->modifiers()) | m_sides();
        input.location = locationOf(wheel->globalPosition());
        // Qt counts a wheel click as 120; its sign is already "away from the user is positive".
        const QPoint angle = wheel->angleDelta();
        const QPoint pixels = wheel->pixelDelta();
        // One click, an angle of 120, gives 1 and 1.0; a finer step of 30 rounds to 0 but keeps
        // 0.25 as the fraction.
        input.scrollVertical = ScrollAxis { std::lround(angle.y() / 120.0), angle.y() / 120.0, pixels.y() };
        input.scrollHorizontal = ScrollAxis { std::lround(angle.x() / 120.0), angle.x() / 120.0, pixels.x() };
        // A pixel distance on either axis marks the scroll as continuous.
        input.isContinuous = !pixels.isNull();
        break;
    }
    default:
        return false;
    }
    // True from an event filter ends Qt's handling of the event, so the callback's answer is
    // passed on as it is.
    return m_deliver(input);
}

} // namespace plim
