// Parse time of the content parser over generated web pages of about 1,000, 10,000 and 100,000
// nodes: sections with a heading, a paragraph of static texts and links, a feed of article cards
// and a table with a header group, all with frames as a browser reports them. Each size is parsed
// whole (no clip) and as the read of one screen (a 1440 x 900 clip near the top), which adds the
// clip tests and the completion of cut paragraphs.
#include "capture/elements/AXCapture.h"
#include "capture/parser/ContainerParser.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace plim {
namespace {

constexpr double pageWidth = 1200;

// Lays out one page from top to bottom. m_y is the shared cursor: a block takes its frames from it
// and then moves it on, so blocks must be built in page order. The counters carry on between
// calls, so a builder is good for one page: a second build() with the same target would find it
// already reached and return a page without sections.
class PageBuilder {
public:
    // Adds whole sections until the target is reached, so a page can come out somewhat larger than
    // asked. A section is 78 nodes: 3 for itself and its heading, 13 for the paragraph, 36 for the
    // feed and 26 for the table. A target of 1,000 takes 13 sections, 1 + 13 × 78 = 1,015 nodes.
    AXTreeNode build(std::int64_t targetNodes)
    {
        AXTreeNode page = make("AXWebArea");
        ++m_nodes;
        while (m_nodes < targetNodes) {
            page.children.push_back(section(m_section++));
        }
        // The height is known only now that the sections have moved m_y: 13 sections of 680 give
        // 8,840.
        page.frame = Rect(0, 0, pageWidth, m_y);
        return page;
    }

    std::int64_t nodes() const { return m_nodes; }

private:
    // Does not count the node: callers add to m_nodes themselves, whereas staticText() counts its
    // own. A new use needs its own increment, or the loop in build() and the reported node count
    // go wrong.
    AXTreeNode make(const char* role, std::optional<Rect> frame = std::nullopt)
    {
        AXTreeNode node;
        node.role = QString::fromLatin1(role);
        node.frame = frame;
        return node;
    }

    AXTreeNode staticText(const QString& value, Rect frame)
    {
        AXTreeNode node = make("AXStaticText", frame);
        node.value = value;
        ++m_nodes;
        return node;
    }

    // Steps by 3 through the 16 words, from a start that moves by 7 with each sentence, and ends
    // with the running number, which keeps sentences distinct. With m_counter at 0, four words
    // take the indexes 0, 3, 6 and 9: "river orbit garden harbor 0".
    QString sentence(int words)
    {
        static const char* vocabulary[] = { "river", "lamp", "quiet", "orbit", "paper", "signal", "garden",
            "copper", "window", "harbor", "meadow", "pencil", "thunder", "violet", "engine", "marble" };
        QString out;
        for (int i = 0; i < words; ++i) {
            if (i > 0) {
                out += u' ';
            }
            out += QString::fromLatin1(vocabulary[(m_counter * 7 + i * 3) % 16]);
        }
        out += u' ' + QString::number(m_counter++);
        return out;
    }

    AXTreeNode section(int index)
    {
        AXTreeNode section = make("AXGroup");
        ++m_nodes;
        const double top = m_y;

        AXTreeNode heading = make("AXHeading", Rect(0, m_y, pageWidth, 32));
        heading.children.push_back(
            staticText(QStringLiteral("Section %1").arg(index), Rect(0, m_y + 4, 300, 24)));
        ++m_nodes;
        section.children.push_back(std::move(heading));
        m_y += 40;

        // A paragraph of running text broken into texts and links over three lines.
        AXTreeNode paragraph = make("AXGroup", Rect(0, m_y, pageWidth, 60));
        ++m_nodes;
        for (int line = 0; line < 3; ++line) {
            double x = 0;
            for (int piece = 0; piece < 3; ++piece) {
                const QString words = sentence(4);
                // Ten units per character, so frames follow their text and pieces on a line do not
                // overlap: 27 characters get 270, and the next piece starts 4 further on, at 274.
                const double width = 10.0 * words.size();
                const Rect frame(x, m_y + line * 20, width, 18);
                if (piece == 1) {
                    AXTreeNode link = make("AXLink", frame);
                    // sentence() has already moved m_counter on, so this number is one above the
                    // one in the link's text. The article links below read it before their
                    // sentence is made, and match.
                    link.url = QUrl(QStringLiteral("https://example.com/%1").arg(m_counter));
                    link.children.push_back(staticText(words, frame));
                    ++m_nodes;
                    paragraph.children.push_back(std::move(link));
                } else {
                    paragraph.children.push_back(staticText(words, frame));
                }
                x += width + 4;
            }
        }
        section.children.push_back(std::move(paragraph));
        m_y += 70;

        // A feed of five articles stacked one under the other.
        AXTreeNode feed = make("AXGroup");
        ++m_nodes;
        const double feedTop = m_y;
        for (int article = 0; article < 5; ++article) {
            AXTreeNode item = make("AXGroup", Rect(0, m_y, 800, 72));
            ++m_nodes;
            AXTreeNode picture = make("AXImage", Rect(0, m_y, 96, 72));
            picture.label = QStringLiteral("Picture of the article");
            ++m_nodes;
            item.children.push_back(std::move(picture));
            AXTreeNode title = make("AXHeading", Rect(110, m_y + 4, 600, 22));
            AXTreeNode link = make("AXLink", Rect(110, m_y + 4, 600, 22));
            link.url = QUrl(QStringLiteral("https://example.com/article/%1").arg(m_counter));
            link.children.push_back(staticText(sentence(8), Rect(110, m_y + 4, 600, 22)));
            title.children.push_back(std::move(link));
            // For the heading and the link; the text inside them was counted by staticText().
            m_nodes += 2;
            item.children.push_back(std::move(title));
            item.children.push_back(staticText(sentence(3), Rect(110, m_y + 32, 300, 16)));
            item.children.push_back(staticText(sentence(9), Rect(110, m_y + 50, 680, 16)));
            feed.children.push_back(std::move(item));
            m_y += 80;
        }
        // Five steps of 80 make the feed 400 high, including the gap of 8 under the last card.
        feed.frame = Rect(0, feedTop, 800, m_y - feedTop);
        section.children.push_back(std::move(feed));

        // A table of four rows under a header group.
        AXTreeNode table = make("AXTable", Rect(0, m_y, 600, 150));
        ++m_nodes;
        // The columns carry frames but no children: the cells hang under the rows, so the table's
        // text occurs once in the tree.
        table.children.push_back(make("AXColumn", Rect(0, m_y, 300, 150)));
        table.children.push_back(make("AXColumn", Rect(300, m_y, 300, 150)));
        m_nodes += 2;
        AXTreeNode header = make("AXGroup", Rect(0, m_y, 600, 30));
        header.children.push_back(staticText(QStringLiteral("Name"), Rect(10, m_y + 5, 100, 20)));
        header.children.push_back(staticText(QStringLiteral("Value"), Rect(310, m_y + 5, 100, 20)));
        ++m_nodes;
        table.children.push_back(std::move(header));
        for (int row = 0; row < 4; ++row) {
            // Rows start under the header of 30, and four more of 30 fill the table's height of
            // 150.
            const double y = m_y + 30 + row * 30;
            AXTreeNode tableRow = make("AXRow", Rect(0, y, 600, 30));
            ++m_nodes;
            for (int column = 0; column < 2; ++column) {
                AXTreeNode cell = make("AXCell", Rect(column * 300, y, 300, 30));
                ++m_nodes;
                cell.children.push_back(staticText(sentence(2), Rect(column * 300 + 10, y + 5, 200, 20)));
                tableRow.children.push_back(std::move(cell));
            }
            table.children.push_back(std::move(tableRow));
        }
        section.children.push_back(std::move(table));
        m_y += 170;

        section.frame = Rect(0, top, pageWidth, m_y - top);
        return section;
    }

    std::int64_t m_nodes = 0;
    int m_section = 0;
    int m_counter = 0;
    double m_y = 0;
};

// Builds the page once, outside the timed loop, so the time is that of parsing alone.
void parsePage(benchmark::State& state, bool clipped)
{
    PageBuilder builder;
    AXCapture capture;
    capture.root = builder.build(state.range(0));
    if (clipped) {
        // The screen reaches from 300 to 1,200 down the page. With sections 680 high, its top edge
        // cuts the first section's third card (270 to 342) and its bottom edge the second
        // section's table header (1,190 to 1,220).
        capture.clip = Rect(0, 300, 1440, 900);
    }
    std::size_t characters = 0;
    for (auto _ : state) {
        const std::optional<QString> text = ContainerParser::parse(capture);
        characters = text ? static_cast<std::size_t>(text->size()) : 0;
        benchmark::DoNotOptimize(characters);
    }
    // The number of nodes really built, which can be above the benchmark's argument.
    state.counters["nodes"] = static_cast<double>(builder.nodes());
    state.counters["chars"] = static_cast<double>(characters);
}

void ParseWholePage(benchmark::State& state)
{
    parsePage(state, false);
}

void ParseOneScreen(benchmark::State& state)
{
    parsePage(state, true);
}

// The worst shape for a walk: one chain of nested groups, a text every tenth level.
void ParseDeepChain(benchmark::State& state)
{
    AXTreeNode chain;
    chain.role = QStringLiteral("AXStaticText");
    chain.value = QStringLiteral("bottom");
    // Grows from the bottom up, each pass wrapping the chain so far in a new group. An argument of
    // 100,000 gives 99,999 groups around the bottom text, and 9,999 labels at levels 10 to 99,990.
    for (std::int64_t level = 1; level < state.range(0); ++level) {
        AXTreeNode parent;
        parent.role = QStringLiteral("AXGroup");
        parent.frame = Rect(0, 0, 800, 600);
        if (level % 10 == 0) {
            AXTreeNode label;
            label.role = QStringLiteral("AXStaticText");
            label.value = QStringLiteral("level %1").arg(level);
            parent.children.push_back(std::move(label));
        }
        // Moved rather than copied, since a copy would duplicate the whole chain built so far at
        // each level.
        parent.children.push_back(std::move(chain));
        chain = std::move(parent);
    }
    AXCapture capture;
    capture.root = std::move(chain);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ContainerParser::parse(capture));
    }
    // Taken apart from the top: destroying a deep chain node by node would recurse.
    std::vector<AXTreeNode> pending;
    pending.push_back(std::move(capture.root));
    while (!pending.empty()) {
        AXTreeNode current = std::move(pending.back());
        pending.pop_back();
        // Children go to the list before their parent is destroyed, so a node dies holding only
        // emptied children and the depth of the tree does not reach the call stack.
        for (AXTreeNode& child : current.children) {
            pending.push_back(std::move(child));
        }
        current.children.clear();
    }
}

BENCHMARK(ParseWholePage)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseOneScreen)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseDeepChain)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace plim

BENCHMARK_MAIN();
