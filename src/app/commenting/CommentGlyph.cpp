#include "app/commenting/CommentGlyph.h"

#include "app/foundation/SymbolImage.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <map>

namespace plim {

namespace {

    // Each symbol is drawn in a unit square (0..1 both ways), scaled to the box.
    using Draw = std::function<void(QPainter&, const QColor&)>;

    QPen stroke(const QColor& color, double width = 0.09)
    {
        QPen pen(color, width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        return pen;
    }

    void check(QPainter& painter, const QPen& pen, double scale = 1)
    {
        const QPointF c(0.5, 0.5);
        auto at = [&](double x, double y) { return c + QPointF(x - 0.5, y - 0.5) * scale; };
        QPainterPath path(at(0.27, 0.52));
        path.lineTo(at(0.43, 0.68));
        path.lineTo(at(0.74, 0.34));
        painter.strokePath(path, pen);
    }

    void bubble(QPainter& painter, const QColor& color, bool filled)
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(0.08, 0.12, 0.84, 0.62), 0.18, 0.18);
        QPainterPath tail(QPointF(0.26, 0.70));
        tail.lineTo(QPointF(0.22, 0.92));
        tail.lineTo(QPointF(0.46, 0.72));
        tail.closeSubpath();
        path = path.united(tail);
        if (filled) {
            painter.fillPath(path, color);
            return;
        }
        painter.strokePath(path, stroke(color, 0.08));
        painter.strokePath([] {
            QPainterPath text(QPointF(0.27, 0.35));
            text.lineTo(QPointF(0.73, 0.35));
            text.moveTo(QPointF(0.27, 0.52));
            text.lineTo(QPointF(0.58, 0.52));
            return text;
        }(),
            stroke(color, 0.07));
    }

    const std::map<QString, Draw>& drawings()
    {
        static const std::map<QString, Draw> table {
            { QStringLiteral("circle"),
                [](QPainter& p, const QColor& c) { p.strokePath([] {
                                                       QPainterPath path;
                                                       path.addEllipse(QPointF(0.5, 0.5), 0.42, 0.42);
                                                       return path;
                                                   }(),
                                                       stroke(c, 0.08)); } },
            { QStringLiteral("checkmark.circle.fill"),
                [](QPainter& p, const QColor& c) {
                    QPainterPath disc;
                    disc.addEllipse(QPointF(0.5, 0.5), 0.44, 0.44);
                    QPainterPath mark(QPointF(0.29, 0.52));
                    mark.lineTo(QPointF(0.44, 0.67));
                    mark.lineTo(QPointF(0.72, 0.36));
                    QPainterPathStroker stroker(stroke(c, 0.11));
                    p.fillPath(disc.subtracted(stroker.createStroke(mark)), c);
                } },
            { QStringLiteral("checkmark"), [](QPainter& p, const QColor& c) { check(p, stroke(c, 0.12), 1.15); } },
            { QStringLiteral("xmark"),
                [](QPainter& p, const QColor& c) {
                    QPainterPath path(QPointF(0.25, 0.25));
                    path.lineTo(QPointF(0.75, 0.75));
                    path.moveTo(QPointF(0.75, 0.25));
                    path.lineTo(QPointF(0.25, 0.75));
                    p.strokePath(path, stroke(c, 0.11));
                } },
            { QStringLiteral("stop.circle"),
                [](QPainter& p, const QColor& c) {
                    QPainterPath ring;
                    ring.addEllipse(QPointF(0.5, 0.5), 0.42, 0.42);
                    p.strokePath(ring, stroke(c, 0.08));
                    QPainterPath square;
                    square.addRoundedRect(QRectF(0.35, 0.35, 0.3, 0.3), 0.05, 0.05);
                    p.fillPath(square, c);
                } },
            { QStringLiteral("trash"),
                [](QPainter& p, const QColor& c) {
                    QPainterPath path(QPointF(0.15, 0.25));
                    path.lineTo(QPointF(0.85, 0.25));
                    path.moveTo(QPointF(0.38, 0.25));
                    path.lineTo(QPointF(0.40, 0.12));
                    path.lineTo(QPointF(0.60, 0.12));
                    path.lineTo(QPointF(0.62, 0.25));
                    path.moveTo(QPointF(0.24, 0.25));
                    path.lineTo(QPointF(0.30, 0.88));
                    path.lineTo(QPointF(0.70, 0.88));
                    path.lineTo(QPointF(0.76, 0.25));
                    path.moveTo(QPointF(0.43, 0.42));
                    path.lineTo(QPointF(0.44, 0.72));
                    path.moveTo(QPointF(0.57, 0.42));
                    path.lineTo(QPointF(0.56, 0.72));
                    p.strokePath(path, stroke(c, 0.08));
                } },
            { QStringLiteral("trash.fill"),
                [](QPainter& p, const QColor& c) {
                    QPainterPath lid(QPointF(0.15, 0.25));
                    lid.lineTo(QPointF(0.85, 0.25));
                    lid.moveTo(QPointF(0.38, 0.25));
                    lid.lineTo(QPointF(0.40, 0.12));
                    lid.lineTo(QPointF(0.60, 0.12));
                    lid.lineTo(QPointF(0.62, 0.25));
                    p.strokePath(lid, stroke(c, 0.08));
                    QPainterPath can(QPointF(0.22, 0.32));
                    can.lineTo(QPointF(0.29, 0.88));
                    can.lineTo(QPointF(0.71, 0.88));
                    can.lineTo(QPointF(0.78, 0.32));
                    can.closeSubpath();
                    p.fillPath(can, c);
                } },
            { QStringLiteral("pencil"),
                [](QPainter& p, const QColor& c) {
                    QPainterPath path(QPointF(0.18, 0.82));
                    path.lineTo(QPointF(0.22, 0.64));
                    path.lineTo(QPointF(0.66, 0.20));
                    path.lineTo(QPointF(0.80, 0.34));
                    path.lineTo(QPointF(0.36, 0.78));
                    path.closeSubpath();
                    path.moveTo(QPointF(0.58, 0.28));
                    path.lineTo(QPointF(0.72, 0.42));
                    p.strokePath(path, stroke(c, 0.08));
                } },
            { QStringLiteral("scope"),
                [](QPainter& p, const QColor& c) {
                    QPainterPath path;
                    path.addEllipse(QPointF(0.5, 0.5), 0.32, 0.32);
                    path.moveTo(QPointF(0.5, 0.06));
                    path.lineTo(QPointF(0.5, 0.3));
                    path.moveTo(QPointF(0.5, 0.7));
                    path.lineTo(QPointF(0.5, 0.94));
                    path.moveTo(QPointF(0.06, 0.5));
                    path.lineTo(QPointF(0.3, 0.5));
                    path.moveTo(QPointF(0.7, 0.5));
                    path.lineTo(QPointF(0.94, 0.5));
                    p.strokePath(path, stroke(c, 0.08));
                    QPainterPath dot;
                    dot.addEllipse(QPointF(0.5, 0.5), 0.07, 0.07);
                    p.fillPath(dot, c);
                } },
            { QStringLiteral("doc.on.doc"),
                [](QPainter& p, const QColor& c) {
                    QPainterPath back;
                    back.addRoundedRect(QRectF(0.14, 0.08, 0.5, 0.62), 0.08, 0.08);
                    QPainterPath front;
                    front.addRoundedRect(QRectF(0.36, 0.30, 0.5, 0.62), 0.08, 0.08);
                    p.strokePath(back.subtracted(front), stroke(c, 0.08));
                    p.strokePath(front, stroke(c, 0.08));
                } },
            { QStringLiteral("folder"),
                [](QPainter& p, const QColor& c) {
                    QPainterPath path(QPointF(0.08, 0.80));
                    path.lineTo(QPointF(0.08, 0.22));
                    path.lineTo(QPointF(0.38, 0.22));
                    path.lineTo(QPointF(0.46, 0.32));
                    path.lineTo(QPointF(0.92, 0.32));
                    path.lineTo(QPointF(0.92, 0.80));
                    path.closeSubpath();
                    path.moveTo(QPointF(0.08, 0.42));
                    path.lineTo(QPointF(0.92, 0.42));
                    p.strokePath(path, stroke(c, 0.08));
                } },
            { QStringLiteral("square.and.arrow.up"),
                [](QPainter& p, const QColor& c) {
                    QPainterPath path(QPointF(0.34, 0.40));
                    path.lineTo(QPointF(0.18, 0.40));
                    path.lineTo(QPointF(0.18, 0.92));
                    path.lineTo(QPointF(0.82, 0.92));
                    path.lineTo(QPointF(0.82, 0.40));
                    path.lineTo(QPointF(0.66, 0.40));
                    path.moveTo(QPointF(0.5, 0.62));
                    path.lineTo(QPointF(0.5, 0.06));
                    path.moveTo(QPointF(0.32, 0.22));
                    path.lineTo(QPointF(0.5, 0.06));
                    path.lineTo(QPointF(0.68, 0.22));
                    p.strokePath(path, stroke(c, 0.08));
                } },
            { QStringLiteral("clock"),
                [](QPainter& p, const QColor& c) {
                    QPainterPath path;
                    path.addEllipse(QPointF(0.5, 0.5), 0.42, 0.42);
                    path.moveTo(QPointF(0.5, 0.24));
                    path.lineTo(QPointF(0.5, 0.5));
                    path.lineTo(QPointF(0.68, 0.60));
                    p.strokePath(path, stroke(c, 0.07));
                } },
            { QStringLiteral("clock.arrow.circlepath"),
                [](QPainter& p, const QColor& c) {
                    QPainterPath path;
                    path.arcMoveTo(QRectF(0.1, 0.1, 0.8, 0.8), 200);
                    path.arcTo(QRectF(0.1, 0.1, 0.8, 0.8), 200, -310);
                    path.moveTo(QPointF(0.5, 0.3));
                    path.lineTo(QPointF(0.5, 0.5));
                    path.lineTo(QPointF(0.64, 0.6));
                    p.strokePath(path, stroke(c, 0.08));
                    QPainterPath head(QPointF(0.02, 0.56));
                    head.lineTo(QPointF(0.14, 0.70));
                    head.lineTo(QPointF(0.26, 0.54));
                    p.strokePath(head, stroke(c, 0.08));
                } },
            { QStringLiteral("text.bubble"), [](QPainter& p, const QColor& c) { bubble(p, c, false); } },
            { QStringLiteral("text.bubble.fill"), [](QPainter& p, const QColor& c) { bubble(p, c, true); } },
            { QStringLiteral("cursorarrow.rays"),
                [](QPainter& p, const QColor& c) {
                    QPainterPath arrow(QPointF(0.42, 0.36));
                    arrow.lineTo(QPointF(0.42, 0.92));
                    arrow.lineTo(QPointF(0.56, 0.78));
                    arrow.lineTo(QPointF(0.66, 0.96));
                    arrow.lineTo(QPointF(0.74, 0.92));
                    arrow.lineTo(QPointF(0.64, 0.74));
                    arrow.lineTo(QPointF(0.82, 0.74));
                    arrow.closeSubpath();
                    p.fillPath(arrow, c);
                    QPainterPath rays(QPointF(0.42, 0.06));
                    rays.lineTo(QPointF(0.42, 0.2));
                    rays.moveTo(QPointF(0.08, 0.36));
                    rays.lineTo(QPointF(0.22, 0.36));
                    rays.moveTo(QPointF(0.18, 0.12));
                    rays.lineTo(QPointF(0.27, 0.21));
                    rays.moveTo(QPointF(0.66, 0.12));
                    rays.lineTo(QPointF(0.57, 0.21));
                    p.strokePath(rays, stroke(c, 0.07));
                } },
            { QStringLiteral("arrow.uturn.backward"),
                [](QPainter& p, const QColor& c) {
                    QPainterPath path(QPointF(0.14, 0.36));
                    path.lineTo(QPointF(0.62, 0.36));
                    path.arcTo(QRectF(0.46, 0.36, 0.4, 0.4), 90, -180);
                    path.lineTo(QPointF(0.4, 0.76));
                    path.moveTo(QPointF(0.3, 0.18));
                    path.lineTo(QPointF(0.12, 0.36));
                    path.lineTo(QPointF(0.3, 0.54));
                    p.strokePath(path, stroke(c, 0.09));
                } },
        };
        return table;
    }

} // namespace

bool CommentGlyph::isDrawn(const QString& symbol)
{
    return drawings().count(symbol) > 0;
}

void CommentGlyph::paint(QPainter& painter, const QString& symbol, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const auto found = drawings().find(symbol);
    if (found != drawings().end()) {
        painter.translate(box.topLeft());
        painter.scale(box.width(), box.height());
        found->second(painter, color);
        painter.restore();
        return;
    }
    const QIcon icon = SymbolImage::icon(symbol);
    if (icon.isNull()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(box.center(), box.width() / 5, box.height() / 5);
        painter.restore();
        return;
    }
    const QSize side(int(std::ceil(box.width())), int(std::ceil(box.height())));
    QImage tinted = icon.pixmap(side, painter.device() ? painter.device()->devicePixelRatioF() : 1.0)
                        .toImage()
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter tint(&tinted);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), color);
    }
    painter.drawImage(box, tinted);
    painter.restore();
}

} // namespace plim
