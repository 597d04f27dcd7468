#include "app/kit/SettingsRow.h"

#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/SymbolImage.h"
#include "app/foundation/Theme.h"
#include "app/kit/KitLabel.h"
#include "app/kit/OuterLayer.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace plim {

namespace {

// The row's symbol: the icon theme's picture for the symbol name, tinted with the accent, on an
// accent wash. Where the theme has no such picture, an accent dot keeps the box from looking
// empty.
class SymbolBox final : public QWidget {
public:
    SymbolBox(const QString& symbol, QWidget* parent)
        : QWidget(parent)
        , m_icon(SymbolImage::icon(symbol))
    {
        hideFromAccessibility(*this);
        setFixedSize(SettingsRow::symbolSide, SettingsRow::symbolSide);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), SettingsRow::symbolRadius, SettingsRow::symbolRadius);
        painter.fillPath(box, Theme::accentSoft().color(*this));
        const QColor accent = Theme::accent().color(*this);
        const double side = SettingsRow::symbolPointSize;
        const QRectF glyph(QPointF(width() / 2.0 - side / 2, height() / 2.0 - side / 2), QSizeF(side, side));
        if (m_icon.isNull()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(accent);
            painter.drawEllipse(glyph.center(), side / 4, side / 4);
            return;
        }
        const qreal scale = devicePixelRatioF();
        QImage tinted = m_icon.pixmap(QSize(int(side), int(side)), scale)
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter tint(&tinted);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(tinted.rect(), accent);
        }
        painter.drawImage(glyph, tinted);
    }

private:
    QIcon m_icon;
};

} // namespace

SettingsRow::SettingsRow(const QString& title, const std::optional<QString>& detail,
    const std::optional<QString>& symbol, QWidget* accessory, QWidget* parent)
    : QWidget(parent)
    , m_accessory(accessory)
{
    OuterLayer::markTransparent(*this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(sidePadding, verticalPadding, sidePadding, verticalPadding);
    row->setSpacing(spacing);
    if (symbol) {
        m_symbol = new SymbolBox(*symbol, this);
        row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    }

    auto* texts = new QWidget(this);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(textSpacing);
    m_title = new KitLabel(title, Theme::rowLabelFont(), Theme::ink(), texts);
    column->addWidget(m_title);
    if (detail) {
        m_detail = new KitLabel(*detail, Theme::rowDetailFont(), Theme::inkSecondary(), texts);
        m_detail->setWordWrap(true);
        column->addWidget(m_detail);
    }
    texts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(texts, 1, Qt::AlignVCenter);

    if (accessory != nullptr) {
        row->addWidget(accessory, 0, Qt::AlignVCenter);
    }
}

} // namespace plim
