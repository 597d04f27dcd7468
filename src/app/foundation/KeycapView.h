#pragma once

#include <QString>
#include <QWidget>

namespace plim {

// The small key cap that shows a key or a shortcut inside a line of text: the text unchanged in
// the keycap font, 5 pixels of padding left and right, at least 18 by 18, on a rounded fill.
// On an accent fill (`onAccent`) the cap is white at 0.22 and the text takes Theme::onAccent;
// otherwise Theme::keycapFill and Theme::keycapText. Light or dark follows the widget's palette.
// Decorative: hidden from accessibility.
class KeycapView : public QWidget {
    Q_OBJECT
public:
    static constexpr double sidePadding = 5;
    static constexpr double minimumSide = 18;

    explicit KeycapView(QString text = {}, bool onAccent = false, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    bool onAccent() const { return m_onAccent; }
    void setOnAccent(bool onAccent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // What the cap paints, for the current palette.
    QColor fillColor() const;
    QColor textColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    bool m_onAccent;
};

} // namespace plim
