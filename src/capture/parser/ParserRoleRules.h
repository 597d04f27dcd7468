#pragma once

#include "capture/elements/ContentRoleRules.h"

namespace plim {

// The content parser's role rules, for the reads of other applications that consult them.
class ParserRoleRules final : public ContentRoleRules {
public:
    bool isContainerRole(const std::optional<QString>& role) const override;
};

} // namespace plim
