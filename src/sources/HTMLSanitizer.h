#pragma once

#include <QString>

#include <cstdint>

namespace plim {

// Strips active content from a web element's HTML and bounds its size before the HTML goes into a
// context record as a snippet.
//
// This is a text filter, not an HTML parser: it removes script and style elements, leftover script
// and style tags, event-handler and value attributes and the text "javascript:", wherever they
// stand, and leaves everything else as it is (comments, iframes, links, entity-encoded schemes).
// Its output is therefore only ever shown or copied as plain text, never rendered as HTML.
//
// The removals repeat until a whole round changes nothing, so a removal cannot join the pieces
// around it into a new match ("<scr<script></script>ipt>", "javajavascript:script:"). A fragment
// still changing after a few rounds is nested on purpose and is dropped whole (the result is
// empty); so is nothing else. Each round is one forward scan per removal, so the work grows in
// step with the fragment's length. An attribute counts after whitespace, after "/" (browsers read
// "<svg/onload=…>") and right after a quoted value ("<a href="x"onclick=…>").
//
// Pure; any thread; never fails.
class HTMLSanitizer {
public:
    HTMLSanitizer() = delete;

    // The sanitized HTML. When its UTF-8 form is longer than `maxBytes`, it is cut at the last
    // whole character within `maxBytes` bytes and "…" is appended (so at most `maxBytes` + 3
    // bytes). A negative `maxBytes` counts as 0.
    static QString sanitize(const QString& html, std::int64_t maxBytes);
};

} // namespace plim
