#pragma once

#include <QWidget>

namespace plim {

// The permission guide's window: frameless, on every workspace, above other windows while it
// floats (below a dialog of the settings program it stands beside, when it does not). It shows
// without taking the focus from the application the user works in, and takes it when the user
// clicks into it, so its buttons answer Tab, Space and Return. Named "Plim permission guide" on
// the accessibility bus. Main thread.
class GuidePanel final : public QWidget {
public:
    static inline const QString title = QStringLiteral("Plim permission guide");

    GuidePanel();

    // Holds `content` (taking it over) at the content's own size.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    bool isFloating() const { return m_floating; }
    // Kept above other windows, or at the normal level. A change re-shows a visible panel.
    void setFloating(bool floating);

    // Shows the panel without activating it, and raises it.
    void orderFront();

private:
    QWidget* m_content = nullptr;
    bool m_floating = true;
};

} // namespace plim
