#pragma once

#include "model/Rect.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace plim {

// What comment mode asks of the floating editor. Showing closes an editor already open without
// calling its callbacks; save, delete and cancel each close the editor first and then call back.
struct CommentEditorRequest {
    std::optional<std::int64_t> number; // none for a new comment ("New comment")
    QString summary; // the target's line
    Rect frame; // screen coordinates; the editor sits beside it
    QString text;
    std::function<void(const QString&)> save; // the edited text, trimmed
    std::function<void()> remove; // none: no Delete
    std::function<void()> cancel;
};

class CommentEditing {
public:
    virtual ~CommentEditing() = default;
    virtual void show(CommentEditorRequest request) = 0;
    // Hides the editor and drops its callbacks without calling them.
    virtual void close() = 0;
};

} // namespace plim
