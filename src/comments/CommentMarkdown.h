#pragma once

#include "comments/Comment.h"
#include "comments/CommentSession.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <map>
#include <optional>

namespace plim {

// comments.md: the checklist of a session for people and other tools, one item per comment.
// Only its checklist lines are ever read back ("- [x] #3"): ticks made outside the program
// become the comments' statuses. Pure functions; any thread.
//
// Every line the renderer writes ends with one LF (never a CR), and every line other than a
// checklist line is empty, starts with two spaces, or is the header or note line. The renderer
// breaks and flattens text at the same characters the tick reader splits at (LF, CR, VT, FF,
// U+0085, U+2028, U+2029), so no text of a comment can pose as another comment's checklist line.
namespace CommentMarkdown {

// What one checklist line says: an empty box (open) or a ticked one (done).
enum class Tick {
    open,
    done,
};

struct NumberedTick {
    std::int64_t number = 0;
    Tick tick = Tick::open;

    bool operator==(const NumberedTick&) const = default;
};

// Comment number to the tick of the last checklist line that names it.
using Ticks = std::map<std::int64_t, Tick>;

// The characters at which the tick reader splits a document into lines.
bool isLineBreak(QChar unit);

// The text on one line: a CR LF pair counts as one break, and every break becomes one space.
QString singleLine(QStringView text);
// The text cut into lines at the same breaks (a CR LF pair is one break); an empty text is
// one empty line.
QStringList lines(QStringView text);

// The whole document: the header "# Plim comments — ‹title› · ‹open count› open", an empty
// line, the note line, then for each comment an empty line and its block.
QString render(const QString& title, const QList<Comment>& comments);
// One comment's block: its checklist line, further text lines, detail lines, context block.
QString renderComment(const Comment& comment);
// The role, with the label in double quotation marks when there is a non-empty one.
QString elementText(const CommentTarget& target);
// The longest run of backticks within one line (runs do not continue across lines).
int longestBacktickRun(const QStringList& lines);
// The session's comments (only the open ones unless `includeDone`) under its title.
QString renderSession(const CommentSession& session, bool includeDone);

// Reads one line, taken exactly as given, counting in user-perceived characters:
// "-", "*" or "+"; spaces or tabs; "["; spaces; "x" or "X" and spaces for done, nothing for
// open; "]"; spaces or tabs; "#"; ASCII digits (beyond the signed 64-bit range: no tick);
// anything after. None when the line is not a checklist line.
std::optional<NumberedTick> parseTick(QStringView line);

// The ticks of a document, the last line with a number deciding. The last line counts also
// without a line break after it; a save still in progress is left to settle by the watcher's
// debounce before the document is read.
Ticks ticks(QStringView document);

} // namespace CommentMarkdown

} // namespace plim
