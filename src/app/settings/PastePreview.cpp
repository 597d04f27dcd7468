/*
 * Formats a fixed sample source with the current settings and shows the result on a paper tag,
 * next to a small browser window that holds the same sentence. Setting signals lead to refresh(),
 * which recomputes the text, hands it to the tag with its styled runs and starts a swing if the
 * change key differs from the last one. While a swing runs, tick() turns the motion clock into an
 * angle. The string is a separate overlay that asks the tag where its turned eyelet is, so
 * whatever turns the tag must repaint both widgets. The tag measures its text before painting it,
 * so textHeight(), heightForWidth() and paintEvent() have to change together.
 */
#include "app/settings/PastePreview.h"

#include "app/foundation/AppSettings.h"
#include "app/foundation/DesktopWords.h"
#include "app/foundation/KeycapView.h"
#include "app/foundation/Theme.h"
#include "app/kit/AimOutline.h"
#include "app/kit/HangingTagShape.h"
#include "app/kit/KitLabel.h"
#include "app/kit/PaperCard.h"
#include "app/kit/PreviewStage.h"
#include "app/kit/TagEyelet.h"
#include "model/SourceField.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace plim {

namespace {

const QString company = QStringLiteral("Fernhill Analytics");

// Cuts spaces, tabs, LF and CR from both ends and leaves inner ones alone. If the text is empty or
// all blanks, begin meets end, the second loop does not run and the result is empty.
QString trimmedLine(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    while (begin < end && blank(text[begin])) {
        ++begin;
    }
    while (end > begin && blank(text[end - 1])) {
        --end;
    }
    return text.sliced(begin, end - begin);
}

// Writes a colour for the style attributes in PreviewTag::html(). Alpha goes out as a fraction
// with three decimals: red with an alpha of 128 out of 255 becomes rgba(255,0,0,0.502).
QString rgba(const QColor& color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 3);
}

// The string over the whole preview, from the outlined sentence to the tag's eyelet.
class StringLayer final : public QWidget {
public:
    // Both pointers are borrowed. The two widgets must sit somewhere below this layer's parent,
    // because paintEvent() maps their corners with mapTo(), which needs an ancestor.
    StringLayer(AimOutline* source, PreviewTag* tag, QWidget* parent)
        : QWidget(parent)
        , m_source(source)
        , m_tag(tag)
    {
        // The layer covers the whole preview, so without this it would take the mouse events meant
        // for the widgets under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Until both ends are visible and have a width there is nothing to draw a string between.
        if (!m_source->isVisible() || !m_tag->isVisible() || m_source->width() <= 0 || m_tag->width() <= 0) {
            return;
        }
        // Each end is mapped to the preview's coordinates and then moved by pos() into this
        // layer's own, so the result holds even if the layer does not start at the preview's
        // corner.
        const QRectF source(QPointF(m_source->mapTo(parentWidget(), QPoint())) - QPointF(pos()), QSizeF(m_source->size()));
        const QRectF eyelet = m_tag->turnedEyeletRect().translated(
            QPointF(m_tag->mapTo(parentWidget(), QPoint())) - QPointF(pos()));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ink = Theme::ink().color(*this);
        ink.setAlphaF(0.45f);
        QPen pen(ink, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(PastePreview::stringPath(source, eyelet));
    }

private:
    AimOutline* m_source;
    PreviewTag* m_tag;
};

// A placeholder line of the page: a rounded hairline bar.
class PlaceholderBar final : public QWidget {
public:
    // A width of 0 leaves the bar free to fill its column; a positive one fixes it.
    explicit PlaceholderBar(int width)
    {
        setFixedHeight(5);
        if (width > 0) {
            setFixedWidth(width);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 2, 2);
        painter.fillPath(path, Theme::line().color(*this));
    }
};

} // namespace

const QString PastePreview::sampleSentence
    = QStringLiteral("Revenue grew 18% quarter over quarter, led by the new self-serve plan.");
const QString PastePreview::sampleHost = QStringLiteral("fernhill-analytics.example");

// Built at the first call, so it does not depend on the order in which static objects of different
// files are initialised.
const SpringCurve& PastePreview::swingSpring()
{
    static const SpringCurve spring { 7, 180, 1 };
    return spring;
}

// The selection is the very sentence the browser window draws, and the address uses the host in
// its title bar, so the window and the tag tell one story.
SourceContext PastePreview::sampleSource()
{
    SourceContext source;
    source.kind = SourceContext::Kind::element;
    source.appName = QStringLiteral("Firefox");
    source.documentTitle = QStringLiteral("Q3 Report \u2014 ") + company;
    source.url = QUrl(QStringLiteral("https://") + sampleHost + QStringLiteral("/q3"));
    source.selection = sampleSentence;
    return source;
}

// Plain output skips the formatter and returns the bare sentence. Otherwise the sample goes
// through ContextFormatter with every source field, so only the markers vary with the settings.
QString PastePreview::previewText(const AppSettings& settings)
{
    if (settings.plimOutput() == PlimOutput::plain) {
        return sampleSentence;
    }
    const ContextFormatter formatter { settings.markers(), 600, 500, 8192 };
    return formatter.format(sampleSource(), allSourceFields());
}

// Compared for equality in refresh() and never taken apart again, so the order of its pieces is
// free, but a new setting that shapes the text has to be added here to set off a swing.
QString PastePreview::changeKey(const AppSettings& settings)
{
    return toRaw(settings.plimOutput()) + u'|' + toRaw(settings.markerStyle()) + u'|'
        + settings.customOpenMarker() + u'|' + settings.customCloseMarker();
}

// Splits at line feeds and keeps empty pieces, so a blank line becomes a line with one empty ink
// run and still takes up its row in the tag.
std::vector<PastePreview::Line> PastePreview::highlighted(
    const QString& text, const ContextFormatter::Markers& markers)
{
    const QString open = trimmedLine(markers.open);
    const QString close = trimmedLine(markers.close);
    std::vector<Line> lines;
    for (const QString& piece : text.split(u'\n')) {
        // Tested before the colon, so a marker such as "Note:" is coloured whole rather than split
        // into a label. Empty pieces are left out, otherwise an empty marker would match each
        // blank line.
        if (!piece.isEmpty() && (piece == open || piece == close)) {
            lines.push_back({ { piece, Style::marker } });
            continue;
        }
        const qsizetype colon = piece.indexOf(u':');
        if (colon < 0 || piece.startsWith(u'"')) {
            lines.push_back({ { piece, Style::ink } });
            continue;
        }
        // The colon stays with the label and the space after it goes to the ink run: "Page: a:b"
        // gives "Page:" and " a:b". A piece that ends at its first colon gets the label run alone.
        Line line { { piece.first(colon + 1), Style::label } };
        if (colon + 1 < piece.size()) {
            line.push_back({ piece.sliced(colon + 1), Style::ink });
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// Leaves the middle of the sentence's right edge and ends at the eyelet's centre. Both control
// points lie below their ends, so the string sags: from (100, 60) to (150, 40) they are (130, 86)
// and (116, 70).
QPainterPath PastePreview::stringPath(const QRectF& source, const QRectF& eyelet)
{
    const QPointF from(source.right(), source.center().y());
    const QPointF to = eyelet.center();
    QPainterPath path(from);
    path.cubicTo(from + QPointF(30, 26), to + QPointF(-34, 30), to);
    return path;
}

// Scales the spring's displacement by the -4 degree start, so a displacement of 0.5 gives -2
// degrees and an overshoot of -0.1 gives 0.4. A negative time counts as 0, and from the settling
// time on the result is exactly 0.
double PastePreview::swingAt(double t)
{
    if (t >= swingSpring().settlingDuration()) {
        return 0;
    }
    return swingStart * swingSpring().displacementAt(std::max(t, 0.0));
}

// m_changeKey starts with the current settings, so the refresh() at the end fills the tag without
// making it swing when the page opens.
PastePreview::PastePreview(AppSettings& settings, const KitMotion& motion, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_motion(motion)
    , m_changeKey(changeKey(settings))
{
    setAccessibleName(QStringLiteral("Preview of the pasted text"));

    auto* row = new QWidget();
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(20, 0, 20, 0);
    rowLayout->setSpacing(46);

    // The browser window with the aimed sentence.
    auto* windowColumn = new QVBoxLayout();
    windowColumn->setContentsMargins(0, 22, 0, 0);
    auto* window = new PaperCard(9, Theme::card(), PaperCard::Elevation::resting);
    window->setFixedWidth(168);
    auto* titleBar = new QWidget();
    titleBar->setFixedHeight(20);
    auto* titleRow = new QHBoxLayout(titleBar);
    titleRow->setContentsMargins(8, 0, 8, 0);
    titleRow->setSpacing(4);
    titleRow->addWidget(new KitLabel(QStringLiteral("\u25cf\u25cf\u25cf"), ThemeFont { 6 }, Theme::inkTertiary()));
    auto* host = new KitLabel(sampleHost, ThemeFont { 9, ThemeFont::Weight::regular, ThemeFont::Design::monospaced },
        Theme::inkSecondary());
    host->setContentsMargins(6, 0, 0, 0);
    titleRow->addWidget(host, 1);
    window->column()->addWidget(titleBar);
    auto* page = new QWidget();
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(10, 10, 10, 10);
    pageColumn->setSpacing(6);
    pageColumn->addWidget(new KitLabel(QStringLiteral("Q3 Report"), ThemeFont { 12, ThemeFont::Weight::bold }, Theme::ink()));
    auto* sentence = new KitLabel(sampleSentence, ThemeFont { 9.5 }, Theme::ink());
    sentence->setWordWrap(true);
    // Never cut short: the outline sizes to the sentence's wrapped height.
    sentence->setFixedWidth(168 - 2 * 10 - 12);
    // The width has to be fixed first, since the height is asked for at sentence->width(): 168 -
    // 20 - 12 = 136.
    sentence->setMinimumHeight(sentence->heightForWidth(sentence->width()) + 2);
    m_outline = new AimOutline(std::nullopt, sentence, m_motion);
    pageColumn->addWidget(m_outline);
    pageColumn->addWidget(new PlaceholderBar(0));
    pageColumn->addWidget(new PlaceholderBar(110));
    window->column()->addWidget(page);
    windowColumn->addWidget(window);
    windowColumn->addStretch(1);
    rowLayout->addLayout(windowColumn);

    // The tag.
    auto* tagColumn = new QVBoxLayout();
    tagColumn->setContentsMargins(0, 16, 0, 20);
    m_tag = new PreviewTag();
    tagColumn->addWidget(m_tag, 0, Qt::AlignLeft | Qt::AlignTop);
    tagColumn->addStretch(1);
    rowLayout->addLayout(tagColumn, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PreviewStage(230, row, this));

    // Lies over the stage and belongs to no layout, so resizeEvent() sets its size. It must exist
    // before refresh() runs, which repaints it.
    m_stringLayer = new StringLayer(m_outline, m_tag, this);
    m_stringLayer->raise();

    // Signals looped over in one braced list must share a type; the other two are connected one by
    // one below.
    for (auto signal : { &AppSettings::customOpenMarkerChanged, &AppSettings::customCloseMarkerChanged }) {
        connect(&m_settings, signal, this, &PastePreview::refresh);
    }
    connect(&m_settings, &AppSettings::plimOutputChanged, this, &PastePreview::refresh);
    connect(&m_settings, &AppSettings::markerStyleChanged, this, &PastePreview::refresh);
    refresh();
}

PastePreview::~PastePreview()
{
    // The frame callback holds this, so it must not run once the preview is being destroyed.
    m_frames.cancel();
}

QString PastePreview::text() const
{
    return previewText(m_settings);
}

void PastePreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout sizes the string layer; without this the string would be clipped to the layer's
    // old area.
    m_stringLayer->setGeometry(rect());
}

void PastePreview::refresh()
{
    const QString text = previewText(m_settings);
    const bool plain = m_settings.plimOutput() == PlimOutput::plain;
    // In plain mode the tag draws the text itself and does not look at the lines, so none are
    // built.
    m_tag->show(text, plain, plain ? std::vector<Line> {} : highlighted(text, m_settings.markers()));
    setAccessibleDescription(text);
    const QString key = changeKey(m_settings);
    // A refresh that leaves the key as it was updates the content but does not disturb a swing
    // already running.
    if (key != m_changeKey) {
        m_changeKey = key;
        startSwing();
    }
    // startSwing() has turned the tag without repainting the string; this brings the string's end
    // along.
    m_stringLayer->update();
}

void PastePreview::startSwing()
{
    if (m_motion.reduceMotion()) {
        return;
    }
    // A change during a swing starts it again from the top.
    m_frames.cancel();
    // Angles come from the time elapsed since this moment, not from a count of frames, so late or
    // dropped frames do not slow the swing.
    m_swingBegin = m_motion.uptime();
    m_swing = swingStart;
    m_tag->setSwing(m_swing);
    m_frames = m_motion.frames(1.0 / 60, [this] { tick(); });
}

void PastePreview::tick()
{
    const double t = m_motion.uptime() - m_swingBegin;
    m_swing = swingAt(t);
    // Clearing the handle after cancelling it is what isSwinging() goes by. The calls below still
    // run in this last frame, so the tag is drawn straight once more.
    if (t >= swingSpring().settlingDuration()) {
        m_swing = 0;
        m_frames.cancel();
        m_frames = {};
    }
    m_tag->setSwing(m_swing);
    m_stringLayer->update();
}

// The tag --------------------------------------------------------------------------------------

namespace {

// heightForWidth() adds up these constants and paintEvent() steps through them from top to bottom;
// changing a distance in only one of the two would cut off the footer or leave a gap.
constexpr double topRoom = 8; // the badge reaches above the tag
constexpr double padding = 12;
constexpr double headerHeight = 18;
constexpr double gap = 10;
constexpr double footerHeight = 8 + 16 + 8;

} // namespace

PreviewTag::PreviewTag(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Sets the content and has nothing to do with visibility, although its name hides QWidget::show()
// for callers that hold a PreviewTag.
void PreviewTag::show(const QString& text, bool plain, const std::vector<PastePreview::Line>& lines)
{
    m_text = text;
    m_plain = plain;
    m_lines = lines;
    m_badge = plain ? QStringLiteral("PLAIN") : QStringLiteral("CONTEXT");
    // The new text may wrap to another number of lines, so the layout has to ask for the height
    // again.
    updateGeometry();
    update();
}

void PreviewTag::setSwing(double degrees)
{
    m_swing = degrees;
    update();
}

QString PreviewTag::html() const
{
    const auto escaped = [](const QString& text) { return text.toHtmlEscaped(); };
    if (m_plain) {
        // The two-argument arg() fills both places in one pass, so a "%1" inside the text is not
        // taken for a placeholder. Escaping keeps typed "<" and "&" as characters.
        return QStringLiteral("<div style=\"white-space:pre-wrap;color:%1\">%2</div>")
            .arg(rgba(Theme::ink().color(*this)), m_text.toHtmlEscaped());
    }
    QString html;
    bool first = true;
    for (const PastePreview::Line& line : m_lines) {
        // Breaks go between lines only; one after the last would add an empty row to the measured
        // height.
        if (!first) {
            html += QStringLiteral("<br/>");
        }
        first = false;
        for (const PastePreview::Run& run : line) {
            switch (run.style) {
            case PastePreview::Style::marker:
                html += QStringLiteral("<span style=\"color:%1;font-weight:600\">%2</span>")
                            .arg(rgba(Theme::accent().color(*this)), escaped(run.text));
                break;
            case PastePreview::Style::label:
                html += QStringLiteral("<span style=\"color:%1\">%2</span>")
                            .arg(rgba(Theme::inkSecondary().color(*this)), escaped(run.text));
                break;
            case PastePreview::Style::ink:
                html += QStringLiteral("<span style=\"color:%1\">%2</span>")
                            .arg(rgba(Theme::ink().color(*this)), escaped(run.text));
                break;
            }
        }
    }
    // Spaces stay as the formatter wrote them; lines still wrap at them.
    return QStringLiteral("<div style=\"white-space:pre-wrap\">") + html + QStringLiteral("</div>");
}

// A widget wider than the limit keeps a 330 wide tag at its left edge. Measuring, turning and
// painting all take their width from here.
double PreviewTag::columnWidth(double width) const
{
    return std::min(width, maximumWidth);
}

// Must use the font, margin and text width of paintEvent(), or the text would not fit its chip. A
// full column leaves 330 - 24 - 20 = 286 for the text; the floor of 10 keeps the width positive in
// a very narrow column.
double PreviewTag::textHeight(double column) const
{
    QTextDocument document;
    document.setDefaultFont(m_plain ? ThemeFont { 14, ThemeFont::Weight::regular, ThemeFont::Design::serif }.font()
                                    : ThemeFont { 10.5, ThemeFont::Weight::regular, ThemeFont::Design::monospaced }.font());
    document.setDocumentMargin(0);
    document.setHtml(html());
    document.setTextWidth(std::max(10.0, column - 2 * padding - 20));
    return document.size().height();
}

int PreviewTag::heightForWidth(int width) const
{
    const double column = columnWidth(width);
    // Everything but the text adds up to 108, so a text 60.4 high gives 169. Rounding up keeps the
    // footer from losing a fraction of a pixel.
    return int(std::ceil(topRoom + padding + headerHeight + gap + 9 + textHeight(column) + 9 + gap + footerHeight));
}

QSize PreviewTag::sizeHint() const
{
    return QSize(int(maximumWidth), heightForWidth(int(maximumWidth)));
}

// QTransform applies the last call first: points move so the pivot is at the origin, turn, and
// move back. With a column of 330 and a widget 208 high the pivot is (13.2, 20). It is not
// computed from the eyelet's centre, so the eyelet may travel a little too.
QTransform PreviewTag::turn() const
{
    const double column = columnWidth(width());
    const double height = this->height() - topRoom;
    const QPointF pivot(0.04 * column, topRoom + 0.06 * height);
    QTransform transform;
    transform.translate(pivot.x(), pivot.y());
    transform.rotate(m_swing);
    transform.translate(-pivot.x(), -pivot.y());
    return transform;
}

QRectF PreviewTag::eyeletRect() const
{
    const QPointF centre = TagEyelet::centreFor(QPointF(0, topRoom));
    return QRectF(centre - QPointF(TagEyelet::side / 2, TagEyelet::side / 2), QSizeF(TagEyelet::side, TagEyelet::side));
}

// mapRect() gives the upright box around the turned square, slightly larger than the eyelet but
// with the same centre, and the centre is all stringPath() uses.
QRectF PreviewTag::turnedEyeletRect() const
{
    return turn().mapRect(eyeletRect());
}

void PreviewTag::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on everything is laid out as if the tag hung straight.
    painter.setTransform(turn());

    const double column = columnWidth(width());
    const QRectF tag(0, topRoom, column, height() - topRoom);
    const HangingTagShape shape { 6, 16, 0 };
    // A soft shadow below, then the paper and its hairline.
    QColor shadow = Theme::shadowStrong().color(*this);
    // Each layer is i larger on every side and 7 lower than the tag. The layers overlap most near
    // the paper, so the shadow fades outwards.
    for (int i = 1; i <= 4; ++i) {
        QColor layer = shadow;
        layer.setAlphaF(shadow.alphaF() * 0.18f);
        painter.fillPath(shape.path(tag.adjusted(-i, 7 - i, i, 7 + i)), layer);
    }
    painter.fillPath(shape.path(tag), Theme::card().color(*this));
    painter.setPen(QPen(Theme::line().color(*this), 0.5));
    // Inset by half the pen's width, so the hairline stays on the paper.
    painter.drawPath(shape.insetBy(0.25).path(tag));

    // The header.
    double y = tag.top() + padding;
    const QRectF check(padding + 16, y + 2, 14, 14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::accent().color(*this));
    painter.drawEllipse(check);
    painter.setPen(QPen(Theme::onAccent().color(*this), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({ check.topLeft() + QPointF(3.8, 7.2), check.topLeft() + QPointF(6.2, 9.6),
        check.topLeft() + QPointF(10.4, 4.6) }));
    painter.setFont(ThemeFont { 12.5, ThemeFont::Weight::semibold }.font());
    painter.setPen(Theme::ink().color(*this));
    painter.drawText(QRectF(check.right() + 7, y, column, headerHeight), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("On your clipboard"));
    y += headerHeight + gap;

    // The text on its chip.
    const double textHeight = this->textHeight(column);
    const QRectF box(padding, y, column - 2 * padding, textHeight + 18);
    QPainterPath boxPath;
    boxPath.addRoundedRect(box, 8, 8);
    painter.fillPath(boxPath, Theme::fillSubtle().color(*this));
    QTextDocument document;
    document.setDefaultFont(m_plain ? ThemeFont { 14, ThemeFont::Weight::regular, ThemeFont::Design::serif }.font()
                                    : ThemeFont { 10.5, ThemeFont::Weight::regular, ThemeFont::Design::monospaced }.font());
    document.setDocumentMargin(0);
    document.setHtml(html());
    document.setTextWidth(std::max(10.0, box.width() - 20));
    // The shift to the text's corner adds to the tag's turn; restoring drops only the shift, and
    // the footer is placed from the tag's corner again.
    painter.save();
    painter.translate(box.left() + 10, box.top() + 9);
    document.drawContents(&painter);
    painter.restore();
    y = box.bottom() + gap;

    // The footer under a dashed rule.
    QPen dashes(Theme::line().color(*this), 1);
    dashes.setDashPattern({ 3, 3 });
    painter.setPen(dashes);
    painter.drawLine(QPointF(padding, y), QPointF(column - padding, y));
    painter.setFont(ThemeFont { 11 }.font());
    painter.setPen(Theme::inkSecondary().color(*this));
    const QString pasteAnywhere = QStringLiteral("Paste anywhere");
    const QRectF footerText(padding, y + 8, column, 16);
    painter.drawText(footerText, Qt::AlignLeft | Qt::AlignVCenter, pasteAnywhere);
    double x = padding + painter.fontMetrics().horizontalAdvance(pasteAnywhere) + 4;
    for (const QString& cap : { DesktopWords::text(QStringLiteral("\u2318")), QStringLiteral("V") }) {
        // Measured because the first cap's wording comes from DesktopWords and may be longer than
        // one letter. An advance of 20 gives 28, one of 7 gives the minimum of 16.
        const double capWidth = std::max(16.0, painter.fontMetrics().horizontalAdvance(cap) + 8.0);
        const QRectF capRect(x, y + 8, capWidth, 16);
        QPainterPath capPath;
        capPath.addRoundedRect(capRect, 4, 4);
        painter.fillPath(capPath, Theme::keycapFill().color(*this));
        painter.setPen(Theme::keycapText().color(*this));
        painter.drawText(capRect, Qt::AlignCenter, cap);
        x += capWidth + 4;
    }

    // The eyelet and the badge.
    const QRectF eyelet = eyeletRect();
    painter.setPen(QPen(Theme::inkTertiary().color(*this), TagEyelet::lineWidth));
    painter.setBrush(Theme::paper().color(*this));
    painter.drawEllipse(eyelet.adjusted(1, 1, -1, -1));
    QFont badgeFont = ThemeFont { 9.5, ThemeFont::Weight::bold }.font();
    // Set before measuring, so the badge's width includes the spacing.
    badgeFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    painter.setFont(badgeFont);
    const double badgeWidth = QFontMetricsF(badgeFont).horizontalAdvance(m_badge) + 14;
    const double badgeHeight = QFontMetricsF(badgeFont).height() + 4;
    // The top is 8 above the paper, which uses up topRoom exactly; an advance of 60 puts the badge
    // from 242 to 316 on a 330 wide tag.
    const QRectF badge(column - 14 - badgeWidth, tag.top() - 8, badgeWidth, badgeHeight);
    QPainterPath badgePath;
    badgePath.addRoundedRect(badge, 5, 5);
    painter.fillPath(badgePath, Theme::accent().color(*this));
    painter.setPen(Theme::onAccent().color(*this));
    painter.drawText(badge, Qt::AlignCenter, m_badge);
}

} // namespace plim
