#pragma once

#include <QWidget>

namespace plim {

class KitLabel;

// A warning line: a warning sign and the text (wrapping) in the warning colour; the boxed form
// sits on a faint wash of that colour, the compact form goes bare under a recorder. The text is
// shown in the desktop's words. Main thread.
class WarningNote final : public QWidget {
    Q_OBJECT
public:
    WarningNote(const QString& text, bool compact, QWidget* parent = nullptr);

    KitLabel* label() const { return m_label; }
    bool isCompact() const { return m_compact; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KitLabel* m_label = nullptr;
    bool m_compact;
};

} // namespace plim
