#pragma once

#include "CaptureFixture.h"

#include "capture/elements/AXCalls.h"
#include "platform/sim/SimTextLayout.h"

namespace plim::test {

// A simulated desktop with one tall text area (#text, 10,30 400x400, 8x16 cells) whose text and
// answers a test sets, and the raw calls on it.
class TextElementFixture : public AccessibilityFixture {
protected:
    TextElementFixture()
    {
        sim().load(QStringLiteral(R"(
app pid=100 #app
  AXWindow title="Editor" frame=0,0,800,800 #win
    AXTextArea value="" frame=10,30,400,400 #text
)"));
    }

    void setText(const QString& text)
    {
        sim().setAttribute(QStringLiteral("text"), QStringLiteral("AXValue"), AXValue::fromString(text));
    }
    // Answers `attribute` of #text through the handler; the rest keeps answering from the layout.
    void answer(const QString& attribute, sim::SimElementTree::ParameterizedHandler handler)
    {
        sim().setParameterizedHandler(QStringLiteral("text"), attribute, std::move(handler));
    }
    // The layout #text answers from for `text` (origin 10,30; 8x16 cells).
    static sim::SimTextLayout layoutOf(const QString& text)
    {
        return sim::SimTextLayout(text, Point { 10, 30 }, sim::SimTextStyle {});
    }
    std::size_t reads(const QString& attribute)
    {
        return sim().callLog().readCount(QStringLiteral("text"), attribute);
    }

    AXCalls calls() { return AXCalls(ax(), element(QStringLiteral("text"))); }
};

} // namespace plim::test
