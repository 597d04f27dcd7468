#pragma once

#include "model/Size.h"
#include "platform/AXError.h"
#include "platform/sim/SimValueDraft.h"

#include <QString>

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace plim::sim {

// One element of a desktop description with its subtree.
struct SimElementDraft {
    std::optional<QString> role;
    std::optional<QString> subrole;
    // The #name tests use to find the element; empty when none was given.
    QString name;
    // Attributes in the order written ("frame" already split into AXPosition and AXSize).
    std::vector<std::pair<QString, SimValueDraft>> attributes;
    std::vector<SimElementDraft> children;
    // A hit test that reaches this element stops here instead of descending into its children.
    bool opaque = false;
    // Attributes that come back as AXError::failure in a multi-attribute read, while single,
    // counted and ranged reads still answer.
    std::set<QString> batchFailures;
    // Attributes whose writes the element refuses, with the error it answers.
    std::map<QString, AXError> writeErrors;
    // Size of one character cell of the element's text layout (see SimTextLayout).
    std::optional<Size> glyph;
    // The rest of the text layout's style: soft wraps, the gap after a line feed, proportional cells.
    int wrapColumns = 0;
    double paragraphGap = 0;
    bool proportional = false;
    // Parameterised attributes the element does not answer (parameterizedAttributeUnsupported).
    std::set<QString> unsupportedParameterized;
    int line = 0;
};

} // namespace plim::sim
