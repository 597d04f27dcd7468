#pragma once

#include "capture/elements/LineNodeSource.h"

namespace plim {

class Accessibility;

// The line nodes of text elements, read by character ranges through the Accessibility facility:
// a fresh ResilientText over the element for each call, at most 400 lines, the visible part of the
// element as clip. Stateless between calls; the facility must outlive it.
class TextLineNodes final : public LineNodeSource {
public:
    explicit TextLineNodes(Accessibility& accessibility);

    std::optional<std::vector<AXTreeNode>> lineNodes(const AXUIElement& element,
        const std::optional<QString>& role, const std::optional<QString>& subrole,
        std::optional<std::int64_t> characterCount, const std::optional<Rect>& frame,
        const std::optional<Rect>& clip, const std::function<bool()>& shouldStop, bool& unanswered) const override;

private:
    Accessibility& m_accessibility;
};

} // namespace plim
