#pragma once

#include <QWidget>

namespace plim {

// The preview panel's window: frameless, translucent, above normal windows, never activated and
// never given keyboard focus, so the application in front stays active while the user clicks
// the panel's controls. Main thread.
class HUDPanel final : public QWidget {
    Q_OBJECT
public:
    explicit HUDPanel(QWidget* content);

    QWidget* content() const { return m_content; }

    // Takes the size the content asks for now. Qt settles a changed layout one level per turn of
    // the event loop; a panel shown again with new content must have its new size at once, to be
    // placed by it.
    void fitToContent();

    // Where nothing composites windows, a transparent pixel of the window shows black: the window
    // is then cut to the pixels it draws half opaque or more (its soft shadow left out), now and
    // at every change of size. Cut as it is shown (before it is mapped): a widget never shown
    // draws none of its children.
    void setCutToDrawing(bool cut);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void cut();

    QWidget* m_content;
    bool m_cutToDrawing = false;
};

} // namespace plim
