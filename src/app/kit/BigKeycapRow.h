#pragma once

#include "app/kit/BigKeycap.h"

#include <QStringList>
#include <QWidget>

#include <vector>

namespace plim {

// A row of big keys, one per text, each of the row's height, raised, highlighted together, with
// 0.16 h between keys, centred vertically. An empty row draws nothing. Hidden from accessibility
// like its keys. Main thread.
class BigKeycapRow : public QWidget {
    Q_OBJECT
public:
    BigKeycapRow(
        const QStringList& keys, double height, BigKeycap::Highlight highlight, QWidget* parent = nullptr);

    static double spacingFor(double height) { return 0.16 * height; }

    const std::vector<BigKeycap*>& keys() const { return m_keys; }
    void setHighlight(BigKeycap::Highlight highlight);

private:
    std::vector<BigKeycap*> m_keys;
};

} // namespace plim
