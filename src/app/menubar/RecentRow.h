#pragma once

#include "app/menubar/PopoverControl.h"
#include "model/ClipSummary.h"
#include "model/Date.h"

#include <optional>

namespace plim {

class AppIconProvider;
class ClipIconView;
class ThumbnailLoader;

// One recent history item in the popover: the clip's icon, its one-line title and, at the
// trailing edge, a copy glyph while hovered, else a pin for a pinned item, else its age. A click
// runs `clicked` (the popover restores the item). Read as a button named by the title, with the
// source application, the age and "pinned" as its value. Main thread.
class RecentRow final : public PopoverControl {
    Q_OBJECT
public:
    static constexpr double rowHeight = 32;

    // What the trailing slot shows.
    enum class Trailing { copyGlyph, pin, age };

    RecentRow(const ClipSummary& item, std::optional<QString> appName, Date now, ThumbnailLoader& thumbnails,
        AppIconProvider& icons, QWidget* parent = nullptr);

    const ClipSummary& item() const { return m_item; }
    Trailing trailing() const;

    // The row's title: for a clip captured with its context, its quoted line, else its source
    // title, else the text after "Source:"; a picture (an image, or a mix whose preview is only
    // its source's title) the title the history gives it, so one clip reads the same in both;
    // otherwise its first non-blank line; else the kind's name.
    static QString title(const ClipSummary& item);
    // "now" under a minute (and for a date in the future), then whole minutes "5m", hours "3h",
    // days "40d".
    static QString ageText(Date date, Date now);
    // The value the bus reads: the application's name, the age ("5m ago", "just now"), "pinned".
    static QString accessibilityValue(const ClipSummary& item, const std::optional<QString>& appName, Date now);
    // "<application> · Click to copy again", or the latter alone.
    static QString helpText(const std::optional<QString>& appName);

    Description accessibleDescription() const override;
    QSize sizeHint() const override { return QSize(300, int(rowHeight)); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ClipSummary m_item;
    std::optional<QString> m_appName;
    Date m_now;
    QString m_title;
    ClipIconView* m_icon = nullptr;
};

} // namespace plim
