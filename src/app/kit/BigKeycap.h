#pragma once

#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>

namespace plim {

// The large three-dimensional key of the paper look: a rounded key top over a darker slab that
// shows as its depth below it. Every measure derives from the key's height h: glyph 0.42 h (0.36 h
// with a word under it), word 0.2 h but at least 8, corner radius 0.24 h, side padding 0.28 h,
// depth the greater of 0.07 h and 1.5 (none when pressed). Highlighted keys are drawn in the
// accent. The key keeps its ideal size and is hidden from accessibility (it pictures a key; the
// text beside it says what it is).
//
// A pressed key has no slab and sits one point lower; the widget keeps the height of the
// unpressed key either way, so pressing never moves its neighbours. Main thread.
class BigKeycap : public QWidget {
    Q_OBJECT
public:
    enum class State { raised, pressed };
    enum class Highlight { none, accent };

    struct Metrics {
        double glyphSize = 0;
        double wordSize = 0;
        double cornerRadius = 0;
        double sidePadding = 0;
        double depth = 0;
        double drop = 0; // how much lower a pressed key is drawn
        double minimumWidth = 0;

        bool operator==(const Metrics&) const = default;
    };

    static Metrics metrics(
        double height, bool hasWord, State state, std::optional<double> width = std::nullopt);

    BigKeycap(QString text, std::optional<QString> word, double height, Highlight highlight, State state,
        std::optional<double> width = std::nullopt, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    Highlight highlight() const { return m_highlight; }
    void setHighlight(Highlight highlight);
    State state() const { return m_state; }
    void setState(State state);

    // Between two looks while a change animates: how far the key is pressed (0 raised, 1 pressed:
    // the slab shrinks and the top sinks by the same share) and how far it is in the accent (0
    // plain, 1 highlighted). `setState` and `setHighlight` set them to 0 or 1.
    void setPressAmount(double amount);
    void setHighlightAmount(double amount);
    double pressAmount() const { return m_press; }
    double highlightAmount() const { return m_accent; }
    // Drawn scaled about its centre (a short pulse); the widget keeps its size.
    void setDrawScale(double scale);
    double drawScale() const { return m_scale; }

    Metrics metrics() const;
    // The key's frame in points: label plus side padding, at least the minimum width, at least h
    // high, plus the depth below.
    QSizeF frameSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeF labelSize() const;
    QFont glyphFont() const;
    QFont wordFont() const;

    QString m_text;
    std::optional<QString> m_word;
    double m_height;
    Highlight m_highlight;
    State m_state;
    std::optional<double> m_width;
    double m_press = 0;
    double m_accent = 0;
    double m_scale = 1;
};

} // namespace plim
