#pragma once

#include <QString>

#include <optional>

namespace plim {

// The role rules of the content parser that the choice of an element to describe consults.
// The parser's role helpers implement it; the reads of other applications take it by reference.
// Pure and thread-safe.
class ContentRoleRules {
public:
    virtual ~ContentRoleRules() = default;

    // Whether the parser treats the role as a container of rows or items ("AXTable", "AXList",
    // ...); false for an absent role.
    virtual bool isContainerRole(const std::optional<QString>& role) const = 0;
};

} // namespace plim
