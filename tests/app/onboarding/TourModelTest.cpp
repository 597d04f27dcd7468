/*
 * Checks the tour's list of steps and the model that walks through them. The model holds a stepper
 * with the current index and the visited pages, and it calls one action on arriving at the last
 * page and another when asked to go on from there. A small recorder writes down these calls and
 * counts the change notifications, so the tests can compare both order and number.
 */
#include "app/onboarding/TourModel.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace plim {
namespace {

// A model whose two actions and change notifications are written down in order.
struct RecordingTour {
    // The actions and the connection capture this, so a recorder must stay where it was built and
    // not be copied or moved.
    RecordingTour()
    {
        model.setActions(TourModel::Actions {
            [this] { events.push_back("end"); },
            [this] { events.push_back("close"); },
        });
        QObject::connect(&model, &TourModel::stepperChanged, [this] { ++changes; });
    }

    TourModel model;
    std::vector<std::string> events;
    int changes = 0;
};

TEST(TourStepTest, StepsHaveTheirTitlesAndClips)
{
    struct Row {
        TourStep step;
        const char* title;
        const char* shortTitle;
        std::optional<QString> video;
    };
    const std::vector<Row> rows {
        { TourStep::aim, "Aim & copy", "Aim & copy", QStringLiteral("aim") },
        { TourStep::picture, "Add a picture", "Picture", QStringLiteral("picture") },
        { TourStep::region, "Select a region", "Region", QStringLiteral("region") },
        { TourStep::comment, "Leave comments", "Comment", QStringLiteral("comment") },
        { TourStep::keys, "All the keys", "Keys", QStringLiteral("shortcut") },
        { TourStep::history, "History", "History", QStringLiteral("tray") },
        { TourStep::ready, "You're ready", "Ready", std::nullopt },
    };
    // Has to stop the test on a mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(rows.size(), allTourSteps.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(allTourSteps[i], rows[i].step);
        // Raw values are the positions in the list, so moving a step changes its number and the
        // stepper index that leads to it.
        EXPECT_EQ(rawValue(rows[i].step), int(i));
        EXPECT_EQ(tourStepFromRawValue(int(i)), rows[i].step);
        EXPECT_EQ(title(rows[i].step), QString::fromUtf8(rows[i].title));
        EXPECT_EQ(shortTitle(rows[i].step), QString::fromUtf8(rows[i].shortTitle));
        EXPECT_EQ(videoName(rows[i].step), rows[i].video);
    }
    // Valid values run from 0 to 6, so -1 and 7 are the nearest ones outside.
    for (const int outside : { -1, 7, 100 }) {
        EXPECT_EQ(tourStepFromRawValue(outside), std::nullopt) << outside;
    }
}

TEST(TourModelTest, ANewTourStandsOnItsFirstPage)
{
    TourModel model;
    EXPECT_EQ(model.stepper().count(), 7);
    EXPECT_EQ(model.stepper().index(), 0);
    EXPECT_EQ(model.stepper().visited(), (std::set<int> { 0 }));
    EXPECT_EQ(model.currentStep(), TourStep::aim);
    // The actions it starts with do nothing, and calling them is safe.
    model.jump(TourStep::ready);
    // The tour already stands on the last page, so this only asks to close and the index stays 6.
    model.next();
    EXPECT_EQ(model.stepper().index(), 6);
}

TEST(TourModelTest, NextWalksToTheEndAndThenAsksToClose)
{
    RecordingTour tour;
    // Five steps lead from page 0 to page 5, the last one before the end, and none of them may
    // call an action.
    for (int from = 0; from < 5; ++from) {
        tour.model.next();
        EXPECT_EQ(tour.model.stepper().index(), from + 1);
        EXPECT_TRUE(tour.events.empty()) << "after next from " << from;
    }
    tour.model.next();
    EXPECT_EQ(tour.model.currentStep(), TourStep::ready);
    EXPECT_EQ(tour.events, (std::vector<std::string> { "end" }));
    tour.model.next();
    EXPECT_EQ(tour.model.stepper().index(), 6);
    EXPECT_EQ(tour.events, (std::vector<std::string> { "end", "close" }));
    // Six moves from 0 to 6 give six notifications; the seventh call of next adds only the close
    // event.
    EXPECT_EQ(tour.changes, 6) << "asking to close changes nothing";
}

TEST(TourModelTest, JumpsReportTheEndEveryTimeTheyLeaveTheTourThere)
{
    struct Case {
        const char* name;
        std::vector<TourStep> jumps;
        int index;
        // Includes 0 throughout, because a new tour counts its first page as visited.
        std::set<int> visited;
        int ends;
    };
    const std::vector<Case> cases {
        { "to the end", { TourStep::ready }, 6, { 0, 6 }, 1 },
        { "to the end twice", { TourStep::ready, TourStep::ready }, 6, { 0, 6 }, 2 },
        { "back from the end", { TourStep::ready, TourStep::picture }, 1, { 0, 1, 6 }, 1 },
        { "far ahead marks only that step", { TourStep::keys }, 4, { 0, 4 }, 0 },
        { "to where it stands", { TourStep::aim }, 0, { 0 }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingTour tour;
        for (const TourStep step : c.jumps) {
            tour.model.jump(step);
        }
        EXPECT_EQ(tour.model.stepper().index(), c.index);
        EXPECT_EQ(tour.model.stepper().visited(), c.visited);
        // Builds a list with as many "end" entries as the case expects, so a stray "close" would
        // fail as well.
        EXPECT_EQ(tour.events, std::vector<std::string>(std::size_t(c.ends), "end"));
        // A jump to the page where the tour already stands notifies as well, and a second jump to
        // the last page reports the end again.
        EXPECT_EQ(tour.changes, int(c.jumps.size())) << "one notification per jump";
    }
}

TEST(TourModelTest, BackMarksWhereItArrivesAndReportsNothing)
{
    RecordingTour tour;
    // On the first page there is nowhere to go back to, and the index stays 0 instead of becoming
    // negative.
    tour.model.back();
    EXPECT_EQ(tour.model.stepper().index(), 0);
    tour.model.jump(TourStep::comment);
    tour.model.back();
    EXPECT_EQ(tour.model.currentStep(), TourStep::region);
    // Going back from page 3 adds page 2 and keeps 3. Page 1 was jumped over and stays unvisited.
    EXPECT_EQ(tour.model.stepper().visited(), (std::set<int> { 0, 2, 3 }));
    EXPECT_TRUE(tour.events.empty());
}

TEST(TourModelTest, AFreshStepperRestartsTheTour)
{
    RecordingTour tour;
    tour.model.jump(TourStep::history);
    tour.model.setStepper(TourStepper(7));
    EXPECT_EQ(tour.model.currentStep(), TourStep::aim);
    EXPECT_EQ(tour.model.stepper().visited(), (std::set<int> { 0 }));
    // One change comes from the jump and one from replacing the stepper.
    EXPECT_EQ(tour.changes, 2);
}

TEST(TourModelTest, AnIndexThatNamesNoStepShowsTheFirstPage)
{
    TourModel model;
    TourStepper longer(9);
    // Index 8 exists in a stepper of nine pages but matches no step, as those end at 6. The model
    // then falls back to the first step instead of failing.
    longer.jump(8);
    model.setStepper(longer);
    EXPECT_EQ(model.currentStep(), TourStep::aim);
}

TEST(TourModelTest, AnOwnerMayReplaceTheActionsWhileClosing)
{
    TourModel model;
    int closes = 0;
    model.setActions(TourModel::Actions { [] { }, [&] {
                                             ++closes;
                                             // This replaces the very actions it is being called
                                             // from, so the model has to keep the running function
                                             // alive until it returns. The second next then finds
                                             // empty actions and must do nothing, which leaves the
                                             // count at 1.
                                             model.setActions({});
                                         } });
    model.jump(TourStep::ready);
    model.next();
    model.next();
    EXPECT_EQ(closes, 1);
}

} // namespace
} // namespace plim
