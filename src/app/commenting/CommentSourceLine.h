#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace plim {

// Where a comment was made, under its text: the application's colour as a small dot, then the
// source text in the caption font and secondary ink on one line, losing its middle when it is
// too long (the application at the front and the element at the end say the most). Decorative
// besides the text, which the row's name does not repeat. Main thread.
class CommentSourceLine final : public QWidget {
public:
    static constexpr double dotSide = 7;
    static constexpr double dotPadding = 2.5;
    static constexpr double spacing = 5;

    CommentSourceLine(const QString& text, const std::optional<QString>& bundleID, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    QColor dotColor() const;
    // The text as drawn in `width` points.
    QString shownText(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double textLeft() const { return dotPadding * 2 + dotSide + spacing; }

    QString m_text;
    std::optional<QString> m_bundleID;
};

} // namespace plim
