/*
 * Draws a caption as a chip of layers: a rounded root that holds title, detail, a divider and a
 * keycap with its verb for each key hint. render() has CaptionLayout place the parts, and apply()
 * transfers that result to the layers. The last request and its layout are kept in m_drawn, so
 * repeating a request does not lay out or restyle anything. Layers are reused between captions;
 * parts a caption does not need are hidden, not removed.
 */
#include "effects/AimCaptionChip.h"

#include "effects/CaptionChipStyle.h"

namespace plim {

namespace {

using Style = CaptionChipStyle;

// Applied to each text whenever it is shown, so that a new scale also reaches layers made under an
// earlier one.
void style(TextLayer& text, const EffectFont& font, const QColor& color, double scale)
{
    text.setFont(font);
    text.setForegroundColor(color);
    text.setContentsScale(scale);
}

} // namespace

AimCaptionChip::AimCaptionChip(const TextMeasurer& measurer)
    : m_measurer(measurer)
    , m_layer(std::make_shared<Layer>())
    , m_titleText(std::make_shared<TextLayer>())
    , m_detailText(std::make_shared<TextLayer>())
    , m_divider(std::make_shared<Layer>())
{
    // With the anchor in the origin corner, a change of size leaves that corner where the owner
    // put it.
    m_layer->setAnchorPoint(Point { 0, 0 });
    m_layer->setPosition(Point { 0, 0 });
    m_layer->setCornerRadius(Style::chipCornerRadius);
    m_layer->setBackgroundColor(Style::chipBackground());
    m_titleText->setAlignment(TextLayer::Alignment::left);
    m_detailText->setAlignment(TextLayer::Alignment::left);
    m_divider->setBackgroundColor(Style::dividerColor());
    m_layer->addSublayer(m_titleText);
    m_layer->addSublayer(m_detailText);
    m_layer->addSublayer(m_divider);
}

Size AimCaptionChip::render(const AimCaption& caption, double maxWidth, double scale)
{
    // Width and scale belong to the comparison: the width changes the layout, and the scale
    // changes the text layers although the layout does not depend on it.
    if (m_drawn && m_drawn->caption == caption && m_drawn->maxWidth == maxWidth && m_drawn->scale == scale) {
        // Only the owner moves the root; its size is put back only if something else changed it.
        const Rect bounds(Point { 0, 0 }, m_drawn->layout.size);
        if (m_layer->bounds() != bounds) {
            m_layer->setBounds(bounds);
        }
        return m_drawn->layout.size;
    }
    const CaptionLayout layout = CaptionLayout::make(caption, maxWidth, m_measurer);
    apply(layout, scale);
    m_drawn = Drawn { caption, maxWidth, scale, layout };
    return layout.size;
}

void AimCaptionChip::apply(const CaptionLayout& layout, double scale)
{
    // Sets the bounds and not the frame, because the position belongs to the owner.
    m_layer->setBounds(Rect(Point { 0, 0 }, layout.size));

    style(*m_titleText, Style::titleFont, Style::titleColor(), scale);
    m_titleText->setString(layout.title);
    m_titleText->setFrame(layout.titleFrame);

    if (layout.detail) {
        m_detailText->setHidden(false);
        style(*m_detailText, Style::detailFont, Style::detailColor(), scale);
        m_detailText->setString(*layout.detail);
        m_detailText->setFrame(layout.detailFrame);
    } else {
        // The old text and frame stay in the hidden layer; both are set anew before it is shown
        // again.
        m_detailText->setHidden(true);
    }

    m_divider->setHidden(layout.hints.empty());
    m_divider->setFrame(layout.dividerFrame);

    for (std::size_t i = 0; i < layout.hints.size(); ++i) {
        const CaptionLayout::PlacedHint& hint = layout.hints[i];
        Keycap& cap = keycap(i);
        // An empty frame means there is nothing to show for that part. Key and verb are tested
        // separately, so one can appear without the other.
        if (hint.keyFrame.isEmpty()) {
            cap.box->setHidden(true);
        } else {
            cap.box->setHidden(false);
            cap.box->setFrame(hint.keyFrame);
            style(*cap.glyph, Style::glyphFont, Style::glyphColor(), scale);
            cap.glyph->setAlignment(TextLayer::Alignment::center);
            cap.glyph->setString(hint.key);
            // The glyph lies inside the box, so its frame starts at the box's own origin and is
            // centred vertically: a keycap 18 high with a glyph box of 14 would leave 2 above and
            // below. The verb is a sibling of the box and takes its frame from the layout
            // unchanged.
            cap.glyph->setFrame(Rect(0, (Style::keycapHeight - Style::glyphBoxHeight) / 2,
                hint.keyFrame.width(), Style::glyphBoxHeight));
        }
        if (hint.verbFrame.isEmpty()) {
            cap.verb->setHidden(true);
        } else {
            cap.verb->setHidden(false);
            style(*cap.verb, Style::verbFont, Style::verbColor(), scale);
            cap.verb->setString(hint.verb);
            cap.verb->setFrame(hint.verbFrame);
        }
    }
    // Hides what an earlier caption with more hints left behind: after three hints, a caption with
    // one hides the keycaps at 1 and 2. The glyph disappears together with its box.
    for (std::size_t i = layout.hints.size(); i < m_keycaps.size(); ++i) {
        m_keycaps[i].box->setHidden(true);
        m_keycaps[i].verb->setHidden(true);
    }
}

// Makes keycaps on demand up to `index` and never discards any, so there are as many as the
// longest caption so far needed. Corners, colours and border are set just once here; text, font
// and frames are left to apply().
AimCaptionChip::Keycap& AimCaptionChip::keycap(std::size_t index)
{
    while (m_keycaps.size() <= index) {
        Keycap cap { std::make_shared<Layer>(), std::make_shared<TextLayer>(),
            std::make_shared<TextLayer>() };
        cap.box->setCornerRadius(Style::keycapCornerRadius);
        cap.box->setBackgroundColor(Style::keycapFill());
        cap.box->setBorderColor(Style::keycapBorder());
        cap.box->setBorderWidth(Style::keycapBorderWidth);
        cap.verb->setAlignment(TextLayer::Alignment::left);
        cap.box->addSublayer(cap.glyph);
        m_layer->addSublayer(cap.box);
        m_layer->addSublayer(cap.verb);
        m_keycaps.push_back(cap);
    }
    return m_keycaps[index];
}

} // namespace plim
