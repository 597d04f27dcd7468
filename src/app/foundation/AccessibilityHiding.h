#pragma once

class QWidget;

namespace plim {

// Keeps a decorative widget out of what assistive technologies read: it reports itself as
// invisible with no role. Main thread.
void hideFromAccessibility(QWidget& widget);
bool isHiddenFromAccessibility(const QWidget& widget);

} // namespace plim
