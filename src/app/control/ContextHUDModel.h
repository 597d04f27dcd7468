#pragma once

#include "app/control/ContextOutputFormat.h"
#include "model/ContextItem.h"
#include "sources/ContextFormatter.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace plim {

// The state of one preview panel: the plimmed item, the output format of this plim and whether
// the exact clipboard text is shown instead of the quote. Changing the format (or the item)
// asks for the clipboard to be written again through `onWrite`; the initial format always
// renders the text the capture has just written, so nothing is written at creation.
//
// Main thread. One model per shown panel; its callbacks are set by the panel's controller and
// reach it weakly.
class ContextHUDModel final : public QObject {
    Q_OBJECT
public:
    using WriteHandler
        = std::function<void(const std::optional<QString>& text, const std::optional<QByteArray>& png)>;

    ContextHUDModel(ContextItem item, std::optional<QByteArray> imageData, bool plainMode,
        ContextFormatter formatter, QObject* parent = nullptr);

    const ContextItem& item() const { return m_item; }
    void setItem(ContextItem item);
    ContextOutputFormat format() const { return m_format; }
    void setFormat(ContextOutputFormat format);
    bool showsExactText() const { return m_showsExactText; }
    void setShowsExactText(bool shows);

    const ContextFormatter& formatter() const { return m_formatter; }
    // The plim's picture as given; the panel treats the plim as one with a picture whenever these
    // bytes exist, even when they do not decode.
    const std::optional<QByteArray>& imageData() const { return m_imageData; }
    bool hasPicture() const { return m_imageData.has_value(); }
    const std::optional<QImage>& thumbnail() const { return m_thumbnail; }
    bool plainMode() const { return m_plainMode; }

    WriteHandler onWrite;
    std::function<void()> onOpenTray;
    std::function<void()> onDismiss;

    // The text the clipboard should hold for the current format; none when the picture goes alone.
    std::optional<QString> renderedText() const;
    // The selection, else the picture's alternative text, else the item's plain text (the first
    // that exists); none when that one is empty.
    std::optional<QString> quote() const;
    // The application (without "Microsoft " and "Google ") and the site or file, joined by " · ".
    QString sourceName() const;
    // The content kind and the media time's position, for anything but plain text.
    std::optional<QString> kindLine() const;

signals:
    void itemChanged();
    void formatChanged(plim::ContextOutputFormat format);
    void showsExactTextChanged(bool shows);

private:
    void write();

    ContextItem m_item;
    ContextOutputFormat m_format = ContextOutputFormat::context;
    bool m_showsExactText = false;
    ContextFormatter m_formatter;
    std::optional<QByteArray> m_imageData;
    std::optional<QImage> m_thumbnail;
    bool m_plainMode = false;
};

} // namespace plim
