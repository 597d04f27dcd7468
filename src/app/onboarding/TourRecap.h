#pragma once

#include "app/foundation/AimKey.h"

#include <QString>
#include <QWidget>

#include <array>
#include <utility>

class QHBoxLayout;

namespace plim {

class AppSettings;
class HotKeys;

// The card of the tour's last page, in place of a clip: a check mark, the aim row (the held
// modifier, "+", then the key of each aim action with its caption), a divider and the history
// row (its shortcut and "History, from any app"). Keys are named in this desktop's words and
// follow the settings while the card is shown. For screen readers the card is one group whose
// name reads the whole summary. Main thread; the settings and the layout must outlive the card.
class TourRecap final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::array<std::pair<AimKey, const char*>, 5> aimKeyLabels {
        std::pair { AimKey::copy, "Copy" },
        std::pair { AimKey::copyWithScreenshot, "Picture" },
        std::pair { AimKey::region, "Region" },
        std::pair { AimKey::paste, "Paste" },
        std::pair { AimKey::comment, "Comment" },
    };

    TourRecap(AppSettings& settings, const HotKeys& layout, QWidget* parent = nullptr);

    // The faces and captions of the aim row's caps, then the history cap, as shown now.
    std::vector<std::pair<QString, QString>> caps() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    AppSettings& m_settings;
    const HotKeys& m_layout;
    QHBoxLayout* m_aimRow = nullptr;
    QHBoxLayout* m_historyRow = nullptr;
};

} // namespace plim
