#pragma once

#include "app/kit/KitMotion.h"
#include "app/kit/SpringCurve.h"
#include "model/SourceContext.h"
#include "sources/ContextFormatter.h"

#include <QPainterPath>
#include <QWidget>

#include <vector>

namespace plim {

class AimOutline;
class AppSettings;
class PreviewTag;

// The live preview at the top of the Plimming page: a small browser window with one sentence
// outlined as if aimed at, and a paper tag hanging on a string from it that shows, character for
// character, what plimming that sentence would leave on the clipboard with the current choices
// (the context block with the chosen markers, or the bare sentence). When a choice that shapes
// the text changes, the tag jumps 4 degrees and springs back (not with Reduce Motion). Read by
// assistive technologies as one element, "Preview of the pasted text", whose value is the text.
// Main thread; the settings and motion must outlive it.
class PastePreview final : public QWidget {
    Q_OBJECT
public:
    // How a piece of a context line is drawn.
    enum class Style { marker, label, ink };
    struct Run {
        QString text;
        Style style;
        bool operator==(const Run&) const = default;
    };
    using Line = std::vector<Run>;

    static constexpr double swingStart = -4; // degrees
    static const SpringCurve& swingSpring();

    static const QString sampleSentence;
    static const QString sampleHost;
    static SourceContext sampleSource();

    // What a plim of the sample would leave on the clipboard now.
    static QString previewText(const AppSettings& settings);
    // Changes whenever one of the four settings that shape the text changes (the custom markers
    // count even while another style is chosen).
    static QString changeKey(const AppSettings& settings);
    // The context text line by line: a marker line in the accent, a label up to its first colon
    // muted, the rest in ink; a line without a colon or beginning with a quote is all ink.
    static std::vector<Line> highlighted(const QString& text, const ContextFormatter::Markers& markers);
    // The string from the outlined sentence `source` to the tag's `eyelet`.
    static QPainterPath stringPath(const QRectF& source, const QRectF& eyelet);
    // The tag's rotation `t` seconds after a change (0 once it has settled).
    static double swingAt(double t);

    PastePreview(AppSettings& settings, const KitMotion& motion, QWidget* parent = nullptr);
    ~PastePreview() override;

    QString text() const;
    double swing() const { return m_swing; }
    bool isSwinging() const { return m_frames.isValid(); }
    PreviewTag* tag() const { return m_tag; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void startSwing();
    void tick();

    AppSettings& m_settings;
    const KitMotion& m_motion;
    QString m_changeKey;
    double m_swing = 0;
    double m_swingBegin = 0;
    TaskHandle m_frames;
    AimOutline* m_outline = nullptr;
    PreviewTag* m_tag = nullptr;
    QWidget* m_stringLayer = nullptr;
};

// The tag of the preview, drawn in one piece so it can swing about its eyelet: header, the
// clipboard text, the "Paste anywhere" footer and the CONTEXT / PLAIN badge. Main thread.
class PreviewTag final : public QWidget {
    Q_OBJECT
public:
    static constexpr double maximumWidth = 330;

    explicit PreviewTag(QWidget* parent = nullptr);

    void show(const QString& text, bool plain, const std::vector<PastePreview::Line>& lines);
    void setSwing(double degrees);
    const QString& badge() const { return m_badge; }
    // The eyelet's frame in this widget, unturned.
    QRectF eyeletRect() const;
    // The same after the swing, where the string ends.
    QRectF turnedEyeletRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString html() const;
    double columnWidth(double width) const;
    double textHeight(double columnWidth) const;
    QTransform turn() const;

    QString m_text;
    bool m_plain = false;
    std::vector<PastePreview::Line> m_lines;
    QString m_badge;
    double m_swing = 0;
};

} // namespace plim
