#pragma once

#include <QWidget>

#include <cstdint>

namespace plim {

// The round numbered badge of a comment row: the number in bold, monospaced digits at 0.52 of
// the badge's diameter, drawn smaller (down to 0.6 of that) when it does not fit; white on the
// accent while the comment is open, secondary ink on a faint fill once it is done (`dimmed`).
// Decorative: the row's name carries the number. Main thread.
class PinNumber final : public QWidget {
public:
    PinNumber(std::int64_t number, bool dimmed, int size, QWidget* parent = nullptr);

    // The point size the number is drawn at, for a font whose digits are `digitWidth` wide per
    // point size unit: 0.52 of `size`, shrunk to fit `size` less a little air, never below 0.6
    // of the 0.52.
    static double fontSize(const QString& text, int size, double digitWidth);

    std::int64_t number() const { return m_number; }
    bool isDimmed() const { return m_dimmed; }
    QColor fillColor() const;
    QColor textColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t m_number;
    bool m_dimmed;
    int m_size;
};

} // namespace plim
