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

private:
    QWidget* m_content;
};

} // namespace plim
