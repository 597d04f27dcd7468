#include "HistoryWindowFixture.h"

#include "app/history/ClipboardView.h"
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
#include "app/kit/PaperButton.h"
#include "app/kit/PaperCard.h"
#include "storage/DatabaseConnection.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>

namespace plim::test {
namespace {

class ClipboardViewTest : public ::testing::Test, public HistoryWindowFixture {
protected:
    ClipboardViewTest()
    {
        view = std::make_unique<ClipboardView>(*model, *env);
        view->resize(760, 480);
    }
    ~ClipboardViewTest() override { view.reset(); }

    void open()
    {
        model->prepare(std::nullopt);
        settle();
    }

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

    QListWidgetItem* rowOf(std::int64_t id) const
    {
        for (int i = 0; i < view->list()->count(); ++i) {
            QListWidgetItem* item = view->list()->item(i);
            if (item->data(HistoryListView::rowIDRole).toLongLong() == id) {
                return item;
            }
        }
        return nullptr;
    }

    static void click(QWidget* widget, QPoint at)
    {
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
    }

    std::unique_ptr<ClipboardView> view;
};

struct LabelCase {
    const char* name;
    bool context;
    bool pinned;
    std::int64_t copies;
    const char* label;
};

class RowLabelTest : public ::testing::TestWithParam<LabelCase> { };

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

struct ChipCase {
    const char* name;
    ClipKind kind;
    bool hasThumbnail;
    bool chip;
};

class RowChipTest : public ::testing::TestWithParam<ChipCase> { };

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

TEST_F(ClipboardViewTest, RowsCarryTheirMarksAndReadAsTheirTitles)
{
    const auto plain = add(QStringLiteral("plain words"), now.addingSeconds(-300));
    const auto marked = addWithContext(QStringLiteral("quoted words"), now.addingSeconds(-200));
    env->repository().setPinned(marked, true);
    // Copied twice more: the store counts the copies of the same content.
    addWithContext(QStringLiteral("quoted words"), now.addingSeconds(-100));
    addWithContext(QStringLiteral("quoted words"), now.addingSeconds(-50));
    open();

    QListWidgetItem* plainRow = rowOf(plain);
    QListWidgetItem* markedRow = rowOf(marked);
    ASSERT_TRUE(plainRow && markedRow);
    EXPECT_EQ(plainRow->data(Qt::AccessibleTextRole).toString(), QStringLiteral("plain words"));
    EXPECT_FALSE(plainRow->data(HistoryRowDelegate::pinnedRole).toBool());
    EXPECT_EQ(plainRow->data(HistoryRowDelegate::copyCountRole).toLongLong(), 1);
    EXPECT_TRUE(markedRow->data(HistoryRowDelegate::pinnedRole).toBool());
    EXPECT_TRUE(markedRow->data(HistoryRowDelegate::contextRole).toBool());
    EXPECT_EQ(markedRow->data(HistoryRowDelegate::copyCountRole).toLongLong(), 3);
    EXPECT_EQ(markedRow->data(Qt::AccessibleTextRole).toString(),
        QStringLiteral("quoted words, copied with context, pinned, copied 3 times"));
    // Headings are not rows: they cannot be selected and carry no id.
    QListWidgetItem* heading = view->list()->item(0);
    EXPECT_TRUE(heading->data(HistoryRowDelegate::headingRole).toBool());
    EXPECT_FALSE(heading->flags().testFlag(Qt::ItemIsSelectable));
    EXPECT_EQ(heading->text(), QStringLiteral("Pinned"));
}

TEST_F(ClipboardViewTest, ClickingARowSelectsItAndTheSelectionFollowsTheKeys)
{
    const auto older = add(QStringLiteral("older"), now.addingSeconds(-20));
    const auto newer = add(QStringLiteral("newer"), now.addingSeconds(-10));
    open();
    EXPECT_EQ(view->list()->currentItem(), rowOf(newer));
    view->list()->setCurrentItem(rowOf(older));
    EXPECT_EQ(model->selectedID(), older);
    model->moveSelection(-1);
    EXPECT_EQ(view->list()->currentItem(), rowOf(newer));
}

TEST_F(ClipboardViewTest, AnEmptyHistoryNamesTheShortcutThatOpensIt)
{
    open();
    EXPECT_EQ(view->emptyText(), QStringLiteral("No history yet"));
    EXPECT_EQ(view->emptyView()->symbolName(), QStringLiteral("clock.arrow.circlepath"));
    EXPECT_EQ(view->emptyView()->message(),
        QStringLiteral("Copy with Ctrl+C — it shows up here. Open History with Super+Shift+V"));
    EXPECT_TRUE(view->countText().isEmpty());
    EXPECT_FALSE(view->footer()->deleteAllButton()->isVisibleTo(view.get()));
    EXPECT_EQ(view->footer()->hints(), (QStringList { "Ctrl+P type", "esc close" }));
}

TEST_F(ClipboardViewTest, EachEmptyStateSaysWhyNothingIsListed)
{
    add(QStringLiteral("just words"), now.addingSeconds(-10));
    open();
    EXPECT_TRUE(view->emptyText().isEmpty());
    EXPECT_EQ(view->countText(), QStringLiteral("1 item"));

    model->setFilter(HistoryFilter::images);
    settle();
    EXPECT_EQ(view->emptyText(), QStringLiteral("No images yet"));
    EXPECT_EQ(view->emptyView()->symbolName(), QStringLiteral("photo"));
    EXPECT_EQ(view->emptyView()->message(),
        QStringLiteral("Nothing of this type has been copied. Press Ctrl+P to see other types."));
    EXPECT_EQ(view->filterButton()->text(), QStringLiteral("Images"));
    EXPECT_EQ(view->filterButton()->accessibleName(), QStringLiteral("Type: Images"));

    model->setFilter(HistoryFilter::all);
    view->searchField()->setText(QStringLiteral("zzzz"));
    model->setQuery(QStringLiteral("zzzz"));
    EXPECT_TRUE(view->emptyText().isEmpty()) << "the list stays while the search runs";
    advance(0.1);
    EXPECT_EQ(view->emptyText(), QStringLiteral("No matches"));
    EXPECT_TRUE(view->emptyView()->message().contains(QStringLiteral("this computer")));
}

TEST_F(ClipboardViewTest, AFailedSearchShowsAsAFailureNotAsAnEmptyHistory)
{
    add(QStringLiteral("kept safe"), now.addingSeconds(-5));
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
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->isInForce(), i == 4) << i;
        EXPECT_EQ(rows[i]->isHighlighted(), i == 4) << i;
    }

    // Pointing at "Images" moves the highlight, not the check mark.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(rows[3], &enter);
    EXPECT_EQ(model->filterIndex(), 3);
    EXPECT_TRUE(rows[3]->isHighlighted());
    EXPECT_TRUE(rows[4]->isInForce());

    rows[1]->click();
    EXPECT_FALSE(model->isFilterMenuPresented());
    EXPECT_FALSE(view->filterMenu()->isVisibleTo(view.get()));
    EXPECT_EQ(model->filter(), HistoryFilter::context);
}

TEST_F(ClipboardViewTest, AClickOutsideTheFilterMenuClosesItWithoutChoosing)
{
    add(QStringLiteral("words"), now.addingSeconds(-5));
    open();
    model->toggleFilterMenu();
    ASSERT_TRUE(model->isFilterMenuPresented());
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
    EXPECT_EQ(view->confirmation()->ringedIndex(), 0);
    model->moveFocus(1);
    EXPECT_EQ(view->confirmation()->ringedIndex(), 1);

    // A click on the card does nothing; one on the dimmed area cancels.
    const QRect card = view->confirmation()->card()->geometry();
    click(view->confirmation(), card.center());
    EXPECT_TRUE(model->isConfirmingDeleteAll());
    click(view->confirmation(), QPoint(5, 5));
    EXPECT_FALSE(model->isConfirmingDeleteAll());
    EXPECT_EQ(env->repository().clip(pinned).has_value(), true);
    EXPECT_EQ(model->orderedIDs().size(), 1) << "cancelling deleted something";
}

TEST_F(ClipboardViewTest, TheFooterSwapsListHintsForFocusHints)
{
    add(QStringLiteral("words"), now.addingSeconds(-5));
    open();
    const QStringList listHints = view->footer()->hints();
    EXPECT_TRUE(listHints.contains(QStringLiteral("↑↓ browse")));
    EXPECT_TRUE(listHints.contains(QStringLiteral("Ctrl+K actions")));
    model->toggleActionFocus();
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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const int width : { 760, 520, 300 }) {
        SCOPED_TRACE(width);
        view->footer()->resize(width, view->footer()->height());
        // The layouts settle on the event loop's next turns, as they do on screen.
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        int shown = 0;
        bool leftOut = false;
        for (QWidget* child : view->footer()->findChildren<QWidget*>()) {
            auto* hint = dynamic_cast<KeyHint*>(child);
            if (hint == nullptr) {
                continue;
            }
            if (hint->isHidden()) {
                leftOut = true;
                continue;
            }
            EXPECT_FALSE(leftOut) << "a hint shown after one left out";
            EXPECT_GE(hint->width(), hint->sizeHint().width()) << hint->text().toStdString();
            ++shown;
        }
        EXPECT_GT(shown, 0);
    }
}

TEST_F(ClipboardViewTest, EachShowingPutsTheCaretInTheSearchField)
{
    add(QStringLiteral("words"), now.addingSeconds(-5));
    open();
    view->list()->setFocus();
    ASSERT_EQ(view->focusWidget(), view->list());
    open();
    EXPECT_EQ(view->focusWidget(), view->searchField());
}

} // namespace
} // namespace plim::test
