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

private:
    QWidget* m_content;
};

} // namespace plim
