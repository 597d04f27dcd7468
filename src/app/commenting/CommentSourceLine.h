#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>

#include <optional>

namespace plim {

// Where a comment was made, under its text: the application's icon at 12 points when the desktop
// has one, else the application's colour as a small dot of the same width, then the source text in the caption font and secondary ink on one line, losing its middle when it is
// too long (the application at the front and the element at the end say the most). Decorative
// besides the text, which the row's name does not repeat. Main thread.
class CommentSourceLine final : public QWidget {
public:
    static constexpr double dotSide = 7;
    static constexpr double dotPadding = 2.5;
    static constexpr double spacing = 5;
    static constexpr double iconSide = 12;

    CommentSourceLine(const QString& text, const std::optional<QString>& bundleID, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    QColor dotColor() const;
    // The application's icon, drawn in place of the dot; none draws the dot.
    void setIcon(const std::optional<QIcon>& icon);
    const std::optional<QIcon>& icon() const { return m_icon; }
    // The text as drawn in `width` points.
    QString shownText(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double textLeft() const { return iconSide + spacing; }

    QString m_text;
    std::optional<QString> m_bundleID;
    std::optional<QIcon> m_icon;
};

} // namespace plim
