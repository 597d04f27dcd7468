#include "HistoryWindowFixture.h"

#include "app/history/ClipboardPanel.h"
#include "app/history/ClipboardPanelController.h"
#include "app/history/ClipboardView.h"
#include "app/history/HistoryListView.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>

namespace plim::test {
namespace {

class ClipboardPanelControllerTest : public ::testing::Test, public HistoryWindowFixture {
protected:
    ClipboardPanelControllerTest() { controller = std::make_unique<ClipboardPanelController>(*env); }
    ~ClipboardPanelControllerTest() override
    {
        advance(10);
        controller.reset();
    }

    bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QKeyEvent event(QEvent::KeyPress, key, modifiers);
        return controller->handleKeyDown(event);
    }
    QString boardText() const
    {
        const auto items = fixture.sim->pasteboard().contents();
        return items.isEmpty() ? QString()
                               : QString::fromUtf8(items.front().data.value(QStringLiteral("public.utf8-plain-text")));
    }

    std::unique_ptr<ClipboardPanelController> controller;
};

TEST_F(ClipboardPanelControllerTest, ArrowsAndReturnPasteTheChosenClipIntoTheAppThatWasInFront)
{
    const auto older = add(QStringLiteral("older text"), now.addingSeconds(-100));
    add(QStringLiteral("newer text"), now.addingSeconds(-10));
    controller->show();
    settle();
    ASSERT_TRUE(controller->isVisible());
    ASSERT_TRUE(controller->targetApp());
    EXPECT_EQ(controller->targetApp()->processIdentifier, StartupFixture::editorPid);
    EXPECT_EQ(controller->view().list()->count(), 3); // the "Today" heading and two rows

    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_EQ(controller->viewModel().selectedID(), older);
    EXPECT_TRUE(press(Qt::Key_Return));
    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(boardText(), QStringLiteral("older text"));
    const auto touched = env->repository().clip(older);
    ASSERT_TRUE(touched);
    EXPECT_EQ(touched->lastCopiedAt, fixture.sim->clock().now()) << "the clip was not marked used";
}

TEST_F(ClipboardPanelControllerTest, EscapeClosesOneThingPerPressAndThenTheWindow)
{
    add(QStringLiteral("something"), now.addingSeconds(-1));
    controller->show();
    settle();
    EXPECT_TRUE(press(Qt::Key_P, Qt::ControlModifier));
    EXPECT_TRUE(controller->viewModel().isFilterMenuPresented());
    EXPECT_TRUE(press(Qt::Key_K, Qt::ControlModifier));
    EXPECT_FALSE(controller->viewModel().isFilterMenuPresented());
    EXPECT_TRUE(controller->viewModel().focusedStop());
    EXPECT_FALSE(press(Qt::Key_Left, Qt::ShiftModifier)) << "Shift-Left goes on to the search field";
    EXPECT_TRUE(press(Qt::Key_Right));

    controller->panel().onCancel();
    EXPECT_FALSE(controller->viewModel().focusedStop());
    EXPECT_TRUE(controller->isVisible());
    controller->panel().onCancel();
    EXPECT_FALSE(controller->isVisible());
}

TEST_F(ClipboardPanelControllerTest, CopyDeliveryOnlyWritesTheClipboardAndSaysSo)
{
    add(QStringLiteral("copied only"), now.addingSeconds(-1));
    controller->show();
    settle();
    EXPECT_TRUE(press(Qt::Key_Return, Qt::ControlModifier));
    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(boardText(), QStringLiteral("copied only"));
    EXPECT_EQ(fixture.announcer.messages().back(), QStringLiteral("Copied to the clipboard"));
}

TEST_F(ClipboardPanelControllerTest, TheFooterNamesTheKeysInTheDesktopsWords)
{
    add(QStringLiteral("something"), now.addingSeconds(-1));
    controller->show();
    settle();
    const QString footer = controller->view().footerText();
    EXPECT_TRUE(footer.contains(QStringLiteral("Ctrl+P type"))) << footer.toStdString();
    EXPECT_TRUE(footer.contains(QStringLiteral("↑↓ browse"))) << footer.toStdString();

    controller->viewModel().setQuery(QStringLiteral("zzzz"));
    advance(0.1);
    EXPECT_EQ(controller->view().emptyText(), QStringLiteral("No matches"));
}

struct PlacementCase {
    const char* name;
    QRect visible;
    QSize size;
    QPoint origin;
};

class PanelPlacementTest : public ::testing::TestWithParam<PlacementCase> { };

TEST_P(PanelPlacementTest, CentresAThirdDownWithinTheVisibleArea)
{
    EXPECT_EQ(ClipboardPanelController::panelOrigin(GetParam().visible, GetParam().size), GetParam().origin);
}

INSTANTIATE_TEST_SUITE_P(Screens, PanelPlacementTest,
    ::testing::Values(PlacementCase { "Large", QRect(0, 0, 1920, 1080), QSize(760, 480), QPoint(580, 120) },
        PlacementCase { "TallPanel", QRect(0, 30, 1280, 900), QSize(760, 700), QPoint(260, 62) },
        PlacementCase { "LowArea", QRect(0, 0, 1024, 500), QSize(760, 480), QPoint(132, 20) },
        PlacementCase { "SecondScreen", QRect(1920, 0, 1280, 1024), QSize(760, 480), QPoint(2180, 101) }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace plim::test
