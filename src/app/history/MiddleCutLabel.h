#pragma once

#include "app/kit/KitLabel.h"

#include <QFont>
#include <QString>
#include <QStringList>

namespace plim {

// A text of at most `maximumLines` lines at the label's width: wrapped at spaces where it can and
// anywhere else where it must, and when it needs more lines than that, cut in the middle, its
// start and end kept and "…" between them (a long file name or path tells most by its two ends).
// The lines are laid out by the label itself, so the text it shows holds their breaks. Main
// thread.
class MiddleCutLabel final : public KitLabel {
    Q_OBJECT
public:
    MiddleCutLabel(int maximumLines, const ThemeFont& font, const ThemeColor& color, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_fullText; }

    // The lines `text` takes in `font` at `width`, at most `maximumLines`, cut in the middle when
    // it needs more.
    static QStringList lines(const QString& text, const QFont& font, double width, int maximumLines);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    int m_maximumLines;
    QString m_fullText;
};

} // namespace plim
