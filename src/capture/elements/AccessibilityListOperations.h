#pragma once

#include <QString>

#include <vector>

// Small list filters that other reads share.
namespace plim::AccessibilityTarget {

// The lines (anything with a `text`), in order, whose text ends in a line feed or a carriage
// return: the hard line breaks of a paragraph.
template <typename Line> std::vector<Line> paragraphEnds(const std::vector<Line>& lines)
{
    std::vector<Line> ends;
    for (const Line& line : lines) {
        const QString& text = line.text;
        if (text.endsWith(u'\n') || text.endsWith(u'\r')) {
            ends.push_back(line);
        }
    }
    return ends;
}

// The ticks (anything with a time `t` in seconds), in order, whose effect lands in the window:
// t + 0.012 s later than `start` and not later than `end`.
template <typename Tick>
std::vector<Tick> ticksInWindow(const std::vector<Tick>& ticks, double start, double end)
{
    constexpr double effectDelay = 0.012;
    std::vector<Tick> inside;
    for (const Tick& tick : ticks) {
        const double effect = tick.t + effectDelay;
        if (effect > start && effect <= end) {
            inside.push_back(tick);
        }
    }
    return inside;
}

} // namespace plim::AccessibilityTarget
