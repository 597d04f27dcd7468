/*
 * Drives the history window's view through its model and reads back what the widgets show, and
 * renders single widgets into images to check their pixels. The window tests first put clips in
 * the store, then call open() so that the model loads them and the view fills its list, and then
 * act on either side: a call on the model must show in the widgets, a click or selection in the
 * widgets must reach the model. Searches and fades take time, which advance() moves on, so a check
 * made before it sees the state in between and one after it sees the result. The paint tests start
 * from transparent images or plain colours, so that a pixel tells which fill reached it.
 */
#include "HistoryWindowFixture.h"

#include "app/history/ClipboardPanel.h"
#include "app/history/ClipboardView.h"
#include "app/history/ConfirmChoiceButton.h"
#include "app/history/DashedRule.h"
#include "app/history/DeleteAllButton.h"
#include "app/history/DeleteAllConfirmView.h"
#include "app/history/FilterButton.h"
#include "app/history/FilterMenuRow.h"
#include "app/history/FilterMenuView.h"
#include "app/history/HistoryEmptyView.h"
#include "app/history/HistoryFooter.h"
#include "app/history/HistoryListView.h"
#include "app/history/HistoryRowDelegate.h"
#include "app/history/KeyHint.h"
#include "app/history/OverlayFade.h"
#include "app/kit/KitTestSupport.h"
#include "app/kit/PaperButton.h"
#include "app/kit/PaperCard.h"
#include "app/foundation/Theme.h"
#include "storage/DatabaseConnection.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QStandardItemModel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace plim::test {
namespace {

// The fixture base supplies the model, the store and the clock helpers, and the view is built on
// top of them. The constructor already dereferences model and env, so the base's constructor has
// to have filled them; anything set up in SetUp() would come too late.
class ClipboardViewTest : public ::testing::Test, public HistoryWindowFixture {
protected:
    ClipboardViewTest()
    {
        view = std::make_unique<ClipboardView>(*model, *env);
        // A fixed size, because some tests click or measure at fixed points: QPoint(20, 300), for
        // one, has to fall inside the filter menu's overlay and outside its card.
        view->resize(760, 480);
    }
    // The view goes first, while the model and environment it was built on still exist in the base
    // class.
    ~ClipboardViewTest() override { view.reset(); }

    // Call it after adding the clips a test needs: it prepares the model and then lets the loading
    // finish, so rows, texts and counts can be read straight afterwards. Calling it a second time
    // stands for showing the window again.
    void open()
    {
        model->prepare(std::nullopt);
        settle();
    }

    // Inserts a text clip that also has a selected text, which is what makes its row carry the
    // context mark. The hash is built from the text alone while the uuid is new on each call, so
    // repeating a text is taken as another copy of the same clip: three calls with "quoted words"
    // leave one row with a copy count of 3. Returns the id the store reports.
    std::int64_t addWithContext(const QString& text, Date copiedAt)
    {
        NewClip clip;
        clip.uuid = QUuid::createUuid();
        clip.kind = ClipKind::text;
        clip.textContent = text;
        clip.selectedText = text;
        clip.contentHash = QStringLiteral("context ") + text;
        clip.copiedAt = copiedAt;
        return env->repository().insert(clip).id;
    }

    // Finds a clip's line by scanning the list's model, since headings sit between the rows and a
    // clip's position can't be worked out from its order alone. The index is a plain QModelIndex,
    // so look it up again after anything that changes the list.
    QModelIndex rowOf(std::int64_t id) const
    {
        QAbstractItemModel& lines = *view->list()->model();
        for (int i = 0; i < lines.rowCount(); ++i) {
            const QModelIndex line = lines.index(i, 0);
            // A heading has no id and its empty QVariant reads as 0 here, so the search works for
            // real ids and would stop at a heading if asked for 0.
            if (line.data(HistoryListView::rowIDRole).toLongLong() == id) {
                return line;
            }
        }
        // An invalid index means the clip isn't listed; tests that go on to read the row's data
        // assert isValid() first.
        return {};
    }

    // Sends just a press, without a release, so it suits widgets that act on the press. The event
    // goes straight to the given widget, whatever child lies at that point, which means an overlay
    // has to decide by itself whether the point is on its card. Delivery is synchronous: the
    // effect can be checked on the next line.
    static void click(QWidget* widget, QPoint at)
    {
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
    }

    std::unique_ptr<ClipboardView> view;
};

// One row's marks and the text a screen reader should get for it. The name becomes part of the
// test's name, so it has to be unique in its table and made of letters, digits or underscores.
struct LabelCase {
    const char* name;
    bool context;
    bool pinned;
    std::int64_t copies;
    const char* label;
};

class RowLabelTest : public ::testing::TestWithParam<LabelCase> { };

// The label is a pure function of the summary, so no view or store is needed. Marks follow the
// title in a fixed order, context, pin, count, and a count of 1 goes unmentioned: with 1 copy and
// no marks the result is "Meeting notes" alone, with 2 it gains ", copied 2 times".
TEST_P(RowLabelTest, NamesTheTitleThenTheMarksThatApply)
{
    ClipSummary summary;
    summary.kind = ClipKind::text;
    summary.preview = QStringLiteral("Meeting notes");
    summary.hasContext = GetParam().context;
    summary.isPinned = GetParam().pinned;
    summary.copyCount = GetParam().copies;
    EXPECT_EQ(HistoryListView::accessibleLabel(summary), QString::fromUtf8(GetParam().label));
}

INSTANTIATE_TEST_SUITE_P(Marks, RowLabelTest,
    ::testing::Values(LabelCase { "Plain", false, false, 1, "Meeting notes" },
        LabelCase { "CopiedTwice", false, false, 2, "Meeting notes, copied 2 times" },
        LabelCase { "Pinned", false, true, 1, "Meeting notes, pinned" },
        LabelCase {
            "Everything", true, true, 4, "Meeting notes, copied with context, pinned, copied 4 times" }),
    [](const auto& info) { return std::string(info.param.name); });

// A clip kind with or without a thumbnail path, and in chip whether the row should show the
// picture.
struct ChipCase {
    const char* name;
    ClipKind kind;
    bool hasThumbnail;
    bool chip;
};

class RowChipTest : public ::testing::TestWithParam<ChipCase> { };

// Both conditions count: an image without a path gets no chip, and neither does a link or a text
// that has one, while a mixed clip is treated like an image. The path is just a string here, with
// no picture file written for it.
TEST_P(RowChipTest, ShowsAPictureChipOnlyForPicturesWithAThumbnail)
{
    ClipSummary summary;
    summary.kind = GetParam().kind;
    if (GetParam().hasThumbnail) {
        summary.thumbnailPath = QStringLiteral("media/thumbs/ab/abc.jpg");
    }
    EXPECT_EQ(HistoryListView::showsThumbnail(summary), GetParam().chip);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RowChipTest,
    ::testing::Values(ChipCase { "ImageWithThumbnail", ClipKind::image, true, true },
        ChipCase { "ImageWithout", ClipKind::image, false, false },
        ChipCase { "MixedWithThumbnail", ClipKind::mixed, true, true },
        ChipCase { "LinkWithThumbnail", ClipKind::url, true, false },
        ChipCase { "TextWithThumbnail", ClipKind::text, true, false }),
    [](const auto& info) { return std::string(info.param.name); });

// The faint fills by what they are for: a hovered row or menu row on the 7 % hover fill, the
// symbol's square behind a row's icon on the 8 % faint fill, the dashed rule in the 12 % hairline.
// Read as the alpha a light window's pixel gets where nothing else is drawn.
TEST(HistoryFillsTest, EachFaintFillIsItsOwnToken)
{
    // Turns a token's light colour into the 0 to 255 alpha a pixel would hold. A 7 % fill gives
    // 0.07 * 255 = 17.85, so 18; an 8 % fill gives 20.4, so 20.
    const auto alphaOf = [](const ThemeColor& token) { return qRound(token.color(Appearance::light).alphaF() * 255); };
    // Paints into a transparent image of the widget's size and returns the alpha at one point.
    // Nothing lies beneath, so that alpha is the sum of what the paint function put there, and a
    // second fill drawn by mistake would raise it. The point has to lie inside the widget.
    const auto drawn = [](QWidget& widget, const std::function<void(QPainter&)>& paint, QPoint at) {
        QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(painter);
        painter.end();
        return qAlpha(image.pixel(at));
    };
    QListWidget list;
    HistoryRowDelegate delegate(nullptr, &list);
    list.resize(320, HistoryRowDelegate::rowHeight);
    QStandardItemModel rows;
    auto* item = new QStandardItem(QStringLiteral("words"));
    item->setData(int(ClipKind::text), HistoryRowDelegate::kindRole);
    rows.appendRow(item);
    // A row from an application with an icon shows the icon, opaque, where the square would be.
    auto* fromNotes = new QStandardItem(QStringLiteral("words"));
    fromNotes->setData(int(ClipKind::text), HistoryRowDelegate::kindRole);
    fromNotes->setData(QStringLiteral("org.example.Notes"), HistoryRowDelegate::sourceRole);
    rows.appendRow(fromNotes);
    // Knows a single application and answers nullopt for others, so the first row, which has no
    // source, falls back to the symbol on its square. The pixmap is filled solid, which makes an
    // alpha of 255 the sign that the icon was drawn instead.
    delegate.setApplicationIcons([](const QString& bundleIdentifier) -> std::optional<QIcon> {
        if (bundleIdentifier != QStringLiteral("org.example.Notes")) {
            return std::nullopt;
        }
        QPixmap solid(18, 18);
        solid.fill(Qt::darkGreen);
        return QIcon(solid);
    });
    // Returns a paint function for one row. It runs later, from the table of cases, so hovered and
    // at are captured by value: they are parameters of this call and would be gone by then. The
    // list, delegate and rows are captured by reference and outlive it.
    const auto row = [&](bool hovered, int at = 0) {
        return [&, hovered, at](QPainter& painter) {
            QStyleOptionViewItem option;
            option.rect = QRect(0, 0, 320, HistoryRowDelegate::rowHeight);
            option.palette = list.palette();
            option.state = hovered ? QStyle::State_MouseOver : QStyle::State_None;
            delegate.paint(&painter, option, rows.index(at, 0));
        };
    };
    FilterMenuRow menuRow(HistoryFilter::images);
    menuRow.resize(160, 28);
    menuRow.setState(false, true);
    DashedRule rule;
    rule.resize(40, 1);
    ClipboardPanel panel(new QWidget);
    struct Case {
        const char* name;
        QWidget& widget;
        std::function<void(QPainter&)> paint;
        QPoint at;
        int alpha;
    };
    // Each point is chosen to hit the fill by itself: x = 200 lies well past the short word in a
    // row, and 6 + 8 + 9 = 23 at y = 7 falls on the icon's square away from the symbol. The
    // widgets are rendered with empty flags, which leaves out the window background and the
    // children, so the image behind their own painting stays transparent.
    const std::vector<Case> cases = {
        { "a hovered history row", list, row(true), QPoint(200, 15), alphaOf(Theme::hoverFill()) },
        { "the square behind a row's symbol", list, row(false), QPoint(6 + 8 + 9, 7),
            alphaOf(Theme::faintFill()) },
        { "the source application's icon in its place", list, row(false, 1), QPoint(6 + 8 + 9, 7), 255 },
        { "the highlighted menu row", menuRow,
            [&](QPainter& painter) { menuRow.render(&painter, QPoint(), QRegion(), {}); }, QPoint(100, 3),
            alphaOf(Theme::hoverFill()) },
        { "the dashed rule's dash", rule,
            [&](QPainter& painter) { rule.render(&painter, QPoint(), QRegion(), {}); }, QPoint(1, 0),
            alphaOf(Theme::line()) },
        { "the history panel's background", panel,
            [&](QPainter& painter) { panel.render(&painter, QPoint(), QRegion(), {}); }, QPoint(380, 240),
            alphaOf(Theme::panelFill()) },
    };
    // If these two tokens rounded to the same alpha, the cases below would pass even with the
    // fills swapped. The tolerance of 1 allows for rounding while painting and still tells 18 from
    // 20.
    ASSERT_NE(alphaOf(Theme::hoverFill()), alphaOf(Theme::faintFill()));
    for (const Case& c : cases) {
        EXPECT_NEAR(drawn(c.widget, c.paint, c.at), c.alpha, 1) << c.name;
    }
}

// A repaint of part of the panel (the list after a key) draws exactly what a whole repaint draws
// there: the plain fill inside, the rounded corners and the rim where the part reaches them.
TEST(ClipboardPanelPaintTest, APartRepaintedMatchesTheWholePanel)
{
    ClipboardPanel panel(new QWidget);
    const QRect whole = panel.rect();
    // Renders one part of the panel into an image as large as the whole. QWidget::render() puts
    // the top left of the region at the given offset, so passing the region's own top left keeps
    // each pixel at its place in the panel, and the two images can be compared at equal
    // coordinates. Without DrawChildren the content widget stays out of the picture.
    const auto painted = [&](const QRegion& part) {
        QImage image(whole.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        panel.render(&image, part.boundingRect().topLeft(), part, QWidget::DrawWindowBackground);
        return image;
    };
    const QImage full = painted(QRegion(whole));
    const int r = ClipboardPanel::cornerRadius;
    // The parts reach different paths of the painting: plain fill, long straight edges, one
    // rounding, the bottom rim, and a region that isn't a single rectangle. In the last one the
    // bounding box is far larger than the two rectangles, so painting by the box instead of the
    // region would be a different case.
    const struct {
        const char* name;
        QRegion part;
    } parts[] = {
        { "the middle", QRegion(whole.adjusted(r + 40, 60, -r - 200, -60)) },
        { "a strip down the list", QRegion(QRect(r, 1, 30, whole.height() - 2)) },
        { "the top left corner", QRegion(QRect(0, 0, r + 10, r + 10)) },
        { "the bottom edge", QRegion(QRect(40, whole.height() - 8, 100, 8)) },
        { "two rectangles, one on the rim",
            QRegion(QRect(100, 100, 50, 50)).united(QRect(whole.width() - 4, 200, 4, 40)) },
    };
    for (const auto& [name, part] : parts) {
        const QImage image = painted(part);
        int differing = 0;
        // Goes through the region's own rectangles, not its bounding box, because the space
        // between them is left unpainted in the partial image. QRect's bottom() and right() are
        // the last pixels inside, hence the <= in both loops.
        for (const QRect& box : part) {
            for (int y = box.top(); y <= box.bottom(); ++y) {
                for (int x = box.left(); x <= box.right(); ++x) {
                    differing += image.pixel(x, y) != full.pixel(x, y);
                }
            }
        }
        EXPECT_EQ(differing, 0) << name;
    }
    // The whole panel is its rounded shape filled and outlined, traced in pieces along the edges
    // (which may round a rim pixel's colour by a unit or two, out of 255, unlike one trace).
    QImage shape(whole.size(), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The inset of 0.25 is half the 0.5 pen. The pen straddles the path, so the outline then
        // covers 0 to 0.5 from the panel's edge and none of it is cut off.
        path.addRoundedRect(QRectF(whole).adjusted(0.25, 0.25, -0.25, -0.25), r, r);
        painter.fillPath(path, Theme::panelFill().color(panel));
        painter.setPen(QPen(Theme::line().color(panel), 0.5));
        painter.drawPath(path);
    }
    // Counts the pixels whose worst channel is off by more than 2, each pixel once. A channel of
    // 120 against 122 passes, 120 against 123 counts.
    int unlike = 0;
    for (int y = 0; y < whole.height(); ++y) {
        for (int x = 0; x < whole.width(); ++x) {
            const QRgb a = full.pixel(x, y);
            const QRgb b = shape.pixel(x, y);
            unlike += std::max({ std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b)) })
                > 2;
        }
    }
    EXPECT_EQ(unlike, 0);
    // The corner outside the rounding stays clear, the middle is the panel's fill.
    EXPECT_EQ(qAlpha(full.pixel(0, 0)), 0);
    EXPECT_EQ(full.pixelColor(whole.center()), Theme::panelFill().color(panel));
}

TEST_F(ClipboardViewTest, RowsCarryTheirMarksAndReadAsTheirTitles)
{
    const auto plain = add(QStringLiteral("plain words"), now.addingSeconds(-300));
    const auto marked = addWithContext(QStringLiteral("quoted words"), now.addingSeconds(-200));
    // The pin is set before the later copies on purpose: the checks below then also show that
    // copying the same content again keeps the row's id, its pin and its context mark.
    env->repository().setPinned(marked, true);
    // Copied twice more: the store counts the copies of the same content.
    addWithContext(QStringLiteral("quoted words"), now.addingSeconds(-100));
    addWithContext(QStringLiteral("quoted words"), now.addingSeconds(-50));
    open();

    const QModelIndex plainRow = rowOf(plain);
    const QModelIndex markedRow = rowOf(marked);
    ASSERT_TRUE(plainRow.isValid() && markedRow.isValid());
    // The list's own lookup has to agree with the scan in rowOf().
    EXPECT_EQ(view->list()->indexOf(marked), markedRow);
    EXPECT_EQ(plainRow.data(Qt::DisplayRole).toString(), QStringLiteral("plain words"));
    EXPECT_EQ(plainRow.data(Qt::AccessibleTextRole).toString(), QStringLiteral("plain words"));
    EXPECT_EQ(plainRow.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Double-click to paste"));
    EXPECT_FALSE(plainRow.data(HistoryRowDelegate::pinnedRole).toBool());
    EXPECT_EQ(plainRow.data(HistoryRowDelegate::copyCountRole).toLongLong(), 1);
    EXPECT_FALSE(plainRow.data(Qt::ToolTipRole).isValid());
    EXPECT_TRUE(markedRow.data(HistoryRowDelegate::pinnedRole).toBool());
    EXPECT_TRUE(markedRow.data(HistoryRowDelegate::contextRole).toBool());
    EXPECT_EQ(markedRow.data(HistoryRowDelegate::copyCountRole).toLongLong(), 3);
    EXPECT_EQ(markedRow.data(Qt::AccessibleTextRole).toString(),
        QStringLiteral("quoted words, copied with context, pinned, copied 3 times"));
    EXPECT_EQ(markedRow.data(Qt::ToolTipRole).toString(), QStringLiteral("Copied with context"));
    // Pointed at from the right end leftwards, the marks name themselves: the count, the pin, the tag.
    auto* delegate = qobject_cast<HistoryRowDelegate*>(view->list()->itemDelegate());
    ASSERT_TRUE(delegate);
    const QRect rowRect(0, 0, 320, HistoryRowDelegate::rowHeight);
    const QModelIndex markedIndex = markedRow;
    QStringList tips;
    // Walks one pixel at a time along the row's middle and notes a tip when it differs from the
    // last one noted. A mark many pixels wide so gives one entry, and the gaps between marks,
    // which have no tip, give none. The list that comes out is the order of the marks from the
    // right.
    for (int x = rowRect.right(); x > rowRect.left(); --x) {
        const QString tip = delegate->markToolTip(rowRect, markedIndex, QPoint(x, rowRect.center().y()));
        if (!tip.isEmpty() && (tips.isEmpty() || tips.back() != tip)) {
            tips << tip;
        }
    }
    EXPECT_EQ(tips, (QStringList { QStringLiteral("Copied 3 times"), QStringLiteral("Pinned"),
                        QStringLiteral("Copied with context") }));
    EXPECT_EQ(delegate->markToolTip(rowRect, plainRow, QPoint(300, 15)), QString());
    // Headings are not rows: they cannot be selected and carry no id.
    const QModelIndex heading = view->list()->model()->index(0, 0);
    EXPECT_TRUE(heading.data(HistoryRowDelegate::headingRole).toBool());
    EXPECT_FALSE(heading.flags().testFlag(Qt::ItemIsSelectable));
    EXPECT_FALSE(heading.data(HistoryListView::rowIDRole).isValid());
    EXPECT_EQ(heading.data(Qt::DisplayRole).toString(), QStringLiteral("Pinned"));
}

TEST_F(ClipboardViewTest, TheListScrollsOnlyUpAndDownOnAThinBarWithoutArrows)
{
    // One second apart, so that each clip has its own time: the first is 600 seconds old, the last
    // 561.
    for (int i = 0; i < 40; ++i) {
        add(QStringLiteral("words number %1").arg(i), now.addingSeconds(-600 + i));
    }
    const auto counted = add(QStringLiteral("copied again"), now.addingSeconds(-20));
    add(QStringLiteral("copied again"), now.addingSeconds(-10));
    // Before its first layout the list is wider than it will be: rows must not keep that width.
    view->list()->resize(2000, 300);
    // This test needs the view really shown: isVisible() on a scroll bar is true only when all its
    // parents are visible too, and the bar's range comes from a finished layout, which the events
    // processed after open() complete.
    view->show();
    open();
    QApplication::processEvents();

    HistoryListView* list = view->list();
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << "a sideways scroll bar under the rows";
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible()) << "forty rows fill more than the window";
    EXPECT_EQ(bar->width(), HistoryListView::scrollBarWidth);
    // QScrollBar keeps initStyleOption() protected, so the option is filled by hand from the bar's
    // state. The style works out the arrow rectangles from it, and an empty rectangle means the
    // arrow takes up no room.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.pageStep = bar->pageStep();
    option.sliderPosition = bar->sliderPosition();
    option.subControls = QStyle::SC_All;
    for (const QStyle::SubControl arrow : { QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine }) {
        EXPECT_TRUE(bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).isEmpty())
            << "an arrow button on the scroll bar";
    }
    // Every line ends inside the list's own width, so the count at a row's end keeps its margin
    // from the bar.
    const QModelIndex row = rowOf(counted);
    ASSERT_TRUE(row.isValid());
    // Headings are measured as well as rows. visualRect() is in viewport coordinates and right()
    // is the last pixel inside, so in a viewport 300 wide a line may end at 299 at most.
    for (int i = 0; i < list->model()->rowCount(); ++i) {
        EXPECT_LE(list->visualRect(list->model()->index(i, 0)).right(), list->viewport()->width() - 1) << "line " << i;
    }
}

TEST_F(ClipboardViewTest, ClickingARowSelectsItAndTheSelectionFollowsTheKeys)
{
    const auto older = add(QStringLiteral("older"), now.addingSeconds(-20));
    const auto newer = add(QStringLiteral("newer"), now.addingSeconds(-10));
    open();
    // After opening, the newest clip is the current one, and it stands first.
    EXPECT_EQ(view->list()->currentIndex(), rowOf(newer));
    // First from the list to the model, then back: the current index set here has to reach
    // selectedID(), and moving the model's selection up by one has to move the list's. The last
    // check makes sure the earlier row was deselected and not merely left behind.
    view->list()->setCurrentIndex(rowOf(older));
    EXPECT_EQ(model->selectedID(), older);
    model->moveSelection(-1);
    EXPECT_EQ(view->list()->currentIndex(), rowOf(newer));
    EXPECT_EQ(view->list()->selectionModel()->selectedIndexes(), QModelIndexList { rowOf(newer) });
}

TEST_F(ClipboardViewTest, AnEmptyHistoryNamesTheShortcutThatOpensIt)
{
    open();
    EXPECT_EQ(view->emptyText(), QStringLiteral("No history yet"));
    EXPECT_EQ(view->emptyView()->symbolName(), QStringLiteral("clock.arrow.circlepath"));
    EXPECT_EQ(view->emptyView()->message(),
        QStringLiteral("Copy with Ctrl+C — it shows up here. Open History with Super+Shift+V"));
    EXPECT_TRUE(view->countText().isEmpty());
    // The view isn't shown in this test, so isVisible() would be false for everything in it.
    // isVisibleTo() asks whether the button would appear if the view did.
    EXPECT_FALSE(view->footer()->deleteAllButton()->isVisibleTo(view.get()));
    EXPECT_EQ(view->footer()->hints(), (QStringList { "Ctrl+P type", "esc close" }));
}

TEST_F(ClipboardViewTest, EachEmptyStateSaysWhyNothingIsListed)
{
    add(QStringLiteral("just words"), now.addingSeconds(-10));
    open();
    EXPECT_TRUE(view->emptyText().isEmpty());
    EXPECT_EQ(view->countText(), QStringLiteral("1 item"));

    // The one clip is text, so this filter leaves nothing to list although the history isn't
    // empty. The message has to point to the other types.
    model->setFilter(HistoryFilter::images);
    settle();
    EXPECT_EQ(view->emptyText(), QStringLiteral("No images yet"));
    EXPECT_EQ(view->emptyView()->symbolName(), QStringLiteral("photo"));
    EXPECT_EQ(view->emptyView()->message(),
        QStringLiteral("Nothing of this type has been copied. Press Ctrl+P to see other types."));
    EXPECT_EQ(view->filterButton()->text(), QStringLiteral("Images"));
    EXPECT_EQ(view->filterButton()->accessibleName(), QStringLiteral("Type: Images"));

    model->setFilter(HistoryFilter::all);
    // QLineEdit::setText() doesn't emit textEdited, and the test hands the model the same query
    // itself.
    view->searchField()->setText(QStringLiteral("zzzz"));
    model->setQuery(QStringLiteral("zzzz"));
    EXPECT_TRUE(view->emptyText().isEmpty()) << "the list stays while the search runs";
    // Long enough for the search to run and report. Until then the check above expects no empty
    // message, so typing doesn't flash "No matches" before there is an answer.
    advance(0.1);
    EXPECT_EQ(view->emptyText(), QStringLiteral("No matches"));
    EXPECT_TRUE(view->emptyView()->message().contains(QStringLiteral("this computer")));
}

TEST_F(ClipboardViewTest, AFailedSearchShowsAsAFailureNotAsAnEmptyHistory)
{
    add(QStringLiteral("kept safe"), now.addingSeconds(-5));
    // Takes the full-text table away under its name, so the search fails in the database itself
    // while the clip stays stored. "No matches" would then be a false statement about a clip that
    // does contain the word.
    env->repository().writer()->write([](DatabaseConnection& db) {
        db.execute(QStringLiteral("ALTER TABLE clip_fts RENAME TO clip_fts_gone"));
    });
    open();
    model->setQuery(QStringLiteral("kept"));
    advance(0.1);
    EXPECT_EQ(view->emptyText(), QStringLiteral("Couldn't search the history"));
    EXPECT_NE(view->emptyText(), QStringLiteral("No matches"));
}

TEST_F(ClipboardViewTest, TheFilterMenuChecksTheFilterInForceAndHighlightsWhereReturnGoes)
{
    add(QStringLiteral("https://example.org"), now.addingSeconds(-10), ClipKind::url);
    add(QStringLiteral("words"), now.addingSeconds(-5));
    open();
    model->setFilter(HistoryFilter::links);
    settle();
    model->toggleFilterMenu();
    ASSERT_TRUE(view->filterMenu()->isVisibleTo(view.get()));
    EXPECT_TRUE(view->filterButton()->isHighlighted());
    const auto& rows = view->filterMenu()->rows();
    ASSERT_EQ(rows.size(), 6);
    // On opening, the highlight starts at the filter in force, so both marks sit on row 4, the
    // links. They are separate states and part below.
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->isInForce(), i == 4) << i;
        EXPECT_EQ(rows[i]->isHighlighted(), i == 4) << i;
    }

    // Pointing at "Images" moves the highlight, not the check mark.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // The enter event is sent by hand, since no real pointer moves here. It has to travel to the
    // model, whose filterIndex() becomes 3, and come back as the row's highlight; the filter
    // itself stays on links until something is chosen.
    QCoreApplication::sendEvent(rows[3], &enter);
    EXPECT_EQ(model->filterIndex(), 3);
    EXPECT_TRUE(rows[3]->isHighlighted());
    EXPECT_TRUE(rows[4]->isInForce());

    // Clicks a row other than the highlighted one: the click picks row 1, context, and not row 3,
    // where the highlight was.
    rows[1]->click();
    EXPECT_FALSE(model->isFilterMenuPresented());
    // The menu fades out over 0.18 s, taking no clicks meanwhile.
    EXPECT_TRUE(view->filterMenu()->testAttribute(Qt::WA_TransparentForMouseEvents));
    advance(0.2);
    EXPECT_FALSE(view->filterMenu()->isVisibleTo(view.get()));
    EXPECT_EQ(model->filter(), HistoryFilter::context);
}

// The overlays fade in and out over 0.18 s, the filter menu growing from 97 % as it comes and
// shrinking as it goes; when the desktop asks for less motion both come and go at once.
TEST_F(ClipboardViewTest, TheOverlaysFadeInAndOut)
{
    add(QStringLiteral("words"), now.addingSeconds(-5));
    open();
    struct Case {
        const char* name;
        bool reduceMotion;
        bool fades;
    };
    // Both passes use the same view, and toggleFilterMenu() flips whatever state it finds, so each
    // pass has to end with the overlays closed and fully faded. With less motion the opacity and
    // scale are 1 straight away, which makes the "< 1" comparisons false, as fades says.
    for (const Case& c : { Case { "motion welcome", false, true }, Case { "less motion", true, false } }) {
        SCOPED_TRACE(c.name);
        fixture.sim->workspace().setReduceMotion(c.reduceMotion);
        model->toggleFilterMenu();
        ASSERT_TRUE(view->filterMenu()->isVisibleTo(view.get()));
        EXPECT_EQ(view->filterMenuFade().opacity() < 1, c.fades);
        EXPECT_EQ(view->filterMenuFade().scale() < 1, c.fades);
        // 0.05 s is inside the fade of 0.18 s; with the 0.2 s that follow the clock stands at 0.25
        // s, past its end. Closing is checked at the same two moments.
        advance(0.05);
        if (c.fades) {
            EXPECT_GT(view->filterMenuFade().scale(), 0.97);
            EXPECT_LT(view->filterMenuFade().scale(), 1);
        }
        advance(0.2);
        EXPECT_DOUBLE_EQ(view->filterMenuFade().opacity(), 1);
        EXPECT_DOUBLE_EQ(view->filterMenuFade().scale(), 1);
        model->setFilterMenuPresented(false);
        advance(0.05);
        EXPECT_EQ(view->filterMenu()->isVisibleTo(view.get()), c.fades);
        advance(0.2);
        EXPECT_FALSE(view->filterMenu()->isVisibleTo(view.get()));

        view->footer()->deleteAllButton()->click();
        ASSERT_TRUE(view->confirmation()->isVisibleTo(view.get()));
        // Closes the question in the same instant it opened, so the fade turns round at its very
        // start. It still has to end hidden, and with less motion it is hidden at once.
        model->setConfirmingDeleteAll(false);
        EXPECT_EQ(view->confirmation()->isVisibleTo(view.get()), c.fades);
        advance(0.2);
        EXPECT_FALSE(view->confirmation()->isVisibleTo(view.get()));
    }
    fixture.sim->workspace().setReduceMotion(false);
}

// Midway through its entrance a scaled overlay is drawn smaller about its anchor: a solid overlay
// anchored at its top right corner already covers that corner, while its left edge is still bare.
TEST(OverlayFadeTest, AScaledOverlayGrowsAboutItsAnchor)
{
    KitClock time;
    QWidget host;
    host.resize(200, 100);
    // White below and black above, both filled completely, so that a pixel's colour tells whether
    // the overlay reaches it.
    host.setAutoFillBackground(true);
    QPalette white;
    white.setColor(QPalette::Window, Qt::white);
    host.setPalette(white);
    auto* overlay = new QWidget(&host);
    overlay->setGeometry(host.rect());
    overlay->setAutoFillBackground(true);
    QPalette black;
    black.setColor(QPalette::Window, Qt::black);
    overlay->setPalette(black);
    overlay->hide();
    // The scale starts at 0.8, and the anchor is a function, so it can follow the overlay's width.
    // The fade is declared after host and is therefore destroyed first, while the overlay that
    // host owns still exists.
    OverlayFade fade(*overlay, time.motion, OverlayFade::Scale { 0.8, [overlay] { return QPointF(overlay->width(), 0); } });

    fade.setShown(true);
    time.advance(0.04);
    // These bounds make the pixel checks hold. At scale s the overlay covers x from 200 * (1 - s)
    // to 200 and y from 0 to 100 * s: at 0.8 that is x from 40 and y to 80, at 0.95 x from 10 and
    // y to 95. So (196, 3) is covered throughout, while (3, 3) and (196, 96) are still bare.
    ASSERT_GT(fade.scale(), 0.8);
    ASSERT_LT(fade.scale(), 0.95);
    const QImage growing = host.grab().toImage();
    // Compared with white and not with black, because the overlay may still be partly see-through
    // at this moment.
    EXPECT_NE(growing.pixelColor(196, 3), QColor(Qt::white)) << "the anchored corner is covered";
    EXPECT_EQ(growing.pixelColor(3, 3), QColor(Qt::white)) << "the far edge has not grown there yet";
    EXPECT_EQ(growing.pixelColor(196, 96), QColor(Qt::white)) << "nor has the bottom";

    time.advance(0.2);
    EXPECT_DOUBLE_EQ(fade.scale(), 1);
    const QImage shown = host.grab().toImage();
    EXPECT_EQ(shown.pixelColor(3, 3), QColor(Qt::black));
    EXPECT_EQ(shown.pixelColor(196, 96), QColor(Qt::black));
}

// The filter menu and the delete-all question float on the menus' shadow in either look: the
// card in its own colour, and beneath its bottom edge a shade darker than the same place shows
// without the shadow (the window without the menu; the window merely dimmed).
TEST_F(ClipboardViewTest, TheMenuAndTheQuestionCastTheirShadowInBothLooks)
{
    add(QStringLiteral("words"), now.addingSeconds(-5));
    open();
    view->show();
    // An overlay to test, as functions: the card's rectangle is read after opening and advancing,
    // when the overlay has its final place.
    struct Overlay {
        const char* name;
        std::function<void(bool)> setOpen;
        std::function<QRect()> card;
        // What is left of the window's lightness under the overlay without the card's shadow.
        double kept;
    };
    const Overlay overlays[] = {
        { "filter-menu", [&](bool open) { model->setFilterMenuPresented(open); },
            [&] { return view->filterMenu()->card()->geometry(); }, 1 },
        { "delete-all-question", [&](bool open) { model->setConfirmingDeleteAll(open); },
            [&] { return view->confirmation()->card()->geometry(); }, 0.78 },
    };
    for (const Appearance appearance : { Appearance::light, Appearance::dark }) {
        const QString look = appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
        view->setPalette(paletteFor(appearance));
        QCoreApplication::processEvents();
        // The picture to compare with is taken anew for each look, after the palette has changed
        // and while both overlays are closed.
        const QImage closed = view->grab().toImage();
        for (const Overlay& overlay : overlays) {
            SCOPED_TRACE(std::string(overlay.name) + ", " + look.toStdString());
            overlay.setOpen(true);
            advance(0.3);
            const QImage image = view->grab().toImage();
            saveForReview(image, QStringLiteral("history-") + QLatin1String(overlay.name) + u'-' + look);
            const QRect card = overlay.card();
            EXPECT_TRUE(near(image.pixelColor(card.left() + 2, card.center().y()), Theme::card().color(appearance), 3));
            // Six pixels below the card's last row, at its middle, where the shadow falls and the
            // card itself doesn't reach.
            const QPoint under(card.center().x(), card.bottom() + 6);
            // The added 1 asks for a visible difference, not a rounding one. With a closed
            // lightness of 240 the menu's shadow has to bring it to 238 or less; under the
            // question the dimming alone leaves 240 * 0.78 = 187.2, so the shadow has to bring it
            // to 186 or less.
            EXPECT_LT(image.pixelColor(under).lightness() + 1, closed.pixelColor(under).lightness() * overlay.kept);
            // Closed and faded out before the next overlay opens, or its dimming and shadow would
            // fall into the next picture.
            overlay.setOpen(false);
            advance(0.3);
        }
    }
}

TEST_F(ClipboardViewTest, AClickOutsideTheFilterMenuClosesItWithoutChoosing)
{
    add(QStringLiteral("words"), now.addingSeconds(-5));
    open();
    model->toggleFilterMenu();
    ASSERT_TRUE(model->isFilterMenuPresented());
    // The overlay is larger than its card, and this point is on the part outside it.
    click(view->filterMenu(), QPoint(20, 300));
    EXPECT_FALSE(model->isFilterMenuPresented());
    EXPECT_EQ(model->filter(), HistoryFilter::all);
}

TEST_F(ClipboardViewTest, TheDeleteAllQuestionCountsWhatGoesAndTheBackdropCancelsIt)
{
    const auto pinned = add(QStringLiteral("keep me"), now.addingSeconds(-30));
    env->repository().setPinned(pinned, true);
    add(QStringLiteral("apple"), now.addingSeconds(-20));
    add(QStringLiteral("banana"), now.addingSeconds(-10));
    open();
    ASSERT_TRUE(view->footer()->deleteAllButton()->isVisibleTo(view.get()));
    // Narrowed to one item, the question still counts both unpinned clips, which is what goes.
    model->setQuery(QStringLiteral("apple"));
    advance(0.1);
    view->footer()->deleteAllButton()->click();
    ASSERT_TRUE(model->isConfirmingDeleteAll());
    ASSERT_TRUE(view->confirmation()->isVisibleTo(view.get()));
    EXPECT_TRUE(view->confirmation()->message().startsWith(QStringLiteral("Removes 2 items,")))
        << view->confirmation()->message().toStdString();
    // The ring starts on Cancel, index 0, and one step of moveFocus() takes it to Delete All,
    // index 1.
    EXPECT_EQ(view->confirmation()->ringedIndex(), 0);
    EXPECT_TRUE(view->confirmation()->cancelButton()->isRinged());
    model->moveFocus(1);
    EXPECT_EQ(view->confirmation()->ringedIndex(), 1);
    EXPECT_TRUE(view->confirmation()->deleteButton()->isRinged());
    EXPECT_FALSE(view->confirmation()->cancelButton()->isRinged());
    // "Delete All" is white on red; "Cancel" ink on the faint fill.
    const ConfirmChoiceButton* remove = view->confirmation()->deleteButton();
    const ConfirmChoiceButton* cancel = view->confirmation()->cancelButton();
    // The tokens are resolved for the button itself, so the comparison holds whichever look the
    // test runs in.
    EXPECT_EQ(remove->faceFill(), Theme::danger().color(*remove));
    EXPECT_EQ(remove->titleColor(), QColor(Qt::white));
    EXPECT_EQ(cancel->faceFill(), Theme::faintFill().color(*cancel));
    EXPECT_EQ(cancel->titleColor(), Theme::ink().color(*cancel));
    EXPECT_EQ(remove->sizeHint().height(), 28);
    EXPECT_EQ(view->confirmation()->card()->elevation(), PaperCard::Elevation::floating) << "the menus' shadow";

    // A click on the card does nothing; one on the dimmed area cancels.
    const QRect card = view->confirmation()->card()->geometry();
    // Sent to the overlay at the card's centre, so this checks that the overlay itself leaves
    // presses on the card alone.
    click(view->confirmation(), card.center());
    EXPECT_TRUE(model->isConfirmingDeleteAll());
    click(view->confirmation(), QPoint(5, 5));
    EXPECT_FALSE(model->isConfirmingDeleteAll());
    EXPECT_EQ(env->repository().clip(pinned).has_value(), true);
    // The search for "apple" is still in force, so 1 is the whole narrowed list here, not the
    // whole history.
    EXPECT_EQ(model->orderedIDs().size(), 1) << "cancelling deleted something";
}

TEST_F(ClipboardViewTest, TheFooterSwapsListHintsForFocusHints)
{
    add(QStringLiteral("words"), now.addingSeconds(-5));
    open();
    // Kept whole, so that the end of the test can show that leaving the focus brings back exactly
    // these hints in the same order.
    const QStringList listHints = view->footer()->hints();
    EXPECT_TRUE(listHints.contains(QStringLiteral("↑↓ browse")));
    EXPECT_TRUE(listHints.contains(QStringLiteral("Ctrl+K actions")));
    model->toggleActionFocus();
    // Without a focused stop the footer would have no reason to change its hints, and the checks
    // below would say nothing.
    ASSERT_TRUE(model->focusedStop());
    const QStringList focusHints = view->footer()->hints();
    EXPECT_TRUE(focusHints.contains(QStringLiteral("←→ move")));
    EXPECT_TRUE(focusHints.contains(QStringLiteral("esc back to the list")));
    EXPECT_FALSE(focusHints.contains(QStringLiteral("↑↓ browse")));
    model->escape();
    EXPECT_EQ(view->footer()->hints(), listHints);
}

// In a footer too narrow for every hint, each hint shown keeps its whole width ("text only" is
// never drawn "text on"), and those that do not fit are left out from the end.
TEST_F(ClipboardViewTest, FooterHintsAreShownWholeOrNotAtAll)
{
    add(QStringLiteral("words"), now.addingSeconds(-5));
    open();
    view->show();
    // A widget released with deleteLater() remains a child until this event is delivered. Clearing
    // such leftovers first keeps findChildren() from counting hints that are no longer in use.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The footer is resized by itself, from the width of the view down to one where hints have to
    // be left out.
    for (const int width : { 760, 520, 300 }) {
        SCOPED_TRACE(width);
        view->footer()->resize(width, view->footer()->height());
        // The layouts settle on the event loop's next turns, as they do on screen.
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        int shown = 0;
        bool leftOut = false;
        // The children are expected in the order they were added, which is what lets leftOut check
        // that hints vanish from the end: once one is hidden, a later one that is shown is a
        // failure.
        for (QWidget* child : view->footer()->findChildren<QWidget*>()) {
            auto* hint = dynamic_cast<KeyHint*>(child);
            if (hint == nullptr) {
                continue;
            }
            // isHidden() tells whether the hint itself was hidden, which is how one is left out,
            // rather than whether it can be seen on screen.
            if (hint->isHidden()) {
                leftOut = true;
                continue;
            }
            EXPECT_FALSE(leftOut) << "a hint shown after one left out";
            EXPECT_GE(hint->width(), hint->sizeHint().width()) << hint->text().toStdString();
            ++shown;
        }
        // Even at 300 at least one hint has to be there; with none shown the width checks in the
        // loop would have passed without testing anything.
        EXPECT_GT(shown, 0);
    }
}

TEST_F(ClipboardViewTest, EachShowingPutsTheCaretInTheSearchField)
{
    add(QStringLiteral("words"), now.addingSeconds(-5));
    open();
    view->list()->setFocus();
    // Makes sure the focus really left the search field, or the last check would pass without the
    // second open() doing anything. focusWidget() gives the child that last took the focus within
    // the view, so it works though the window isn't shown or active.
    ASSERT_EQ(view->focusWidget(), view->list());
    open();
    EXPECT_EQ(view->focusWidget(), view->searchField());
}

} // namespace
} // namespace plim::test
