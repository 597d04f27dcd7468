/*
 * Covers the settings page that shapes what a plim copies: the kind of output, the marker lines,
 * the two-step paste with its delay, and the feedback tiles. Some tests call PastePreview's static
 * functions, which produce the preview text, its styled runs and the curve of the string. The
 * others click and type in the page and compare the settings, the simulated defaults and the
 * preview. Settings are also changed directly while the page is open, so it has to follow them as
 * well as write them.
 */
#include "app/support/StartupFixture.h"

#include "app/kit/ChoiceTile.h"
#include "app/kit/KitLabel.h"
#include "app/kit/KitSwitch.h"
#include "app/kit/SegmentedChip.h"
#include "app/kit/SegmentedChips.h"
#include "app/kit/SettingsRow.h"
#include "app/kit/SettingsToggleRow.h"
#include "app/settings/PastePreview.h"
#include "app/settings/PlimmingPane.h"
#include "app/settings/SettingsView.h"
#include "app/settings/SettingsWindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSlider>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plim {
namespace {

using test::StartupFixture;
using Style = PastePreview::Style;
using Run = PastePreview::Run;

class PlimmingPaneTest : public testing::Test {
protected:
    PlimmingPaneTest()
    {
        environment = fixture.makeEnvironment();
        environment->start();
        window = std::make_unique<SettingsWindow>(*environment, nullptr);
        window->open(SettingsTab::plimming);
    }

    ~PlimmingPaneTest() override
    {
        // The window refers to the environment, so it is closed before the shutdown.
        window.reset();
        environment->shutdown();
    }

    AppSettings& settings() { return environment->settings(); }
    PlimmingPane* pane() { return dynamic_cast<PlimmingPane*>(window->view()->pane()); }

    StartupFixture fixture;
    std::unique_ptr<AppEnvironment> environment;
    std::unique_ptr<SettingsWindow> window;
};

// The body shared by the context cases; the table adds the marker lines around it. The plain case
// expects the sample sentence alone, without these labels.
const QString sourceLines = u"Source: Firefox\nDocument: Q3 Report \u2014 Fernhill Analytics\n"
                            u"URL: https://fernhill-analytics.example/q3\nSelection:\n"
                            u"\"Revenue grew 18% quarter over quarter, led by the new self-serve plan.\""_s;

struct PreviewCase {
    std::string name;
    PlimOutput output;
    ContextMarkerStyle style;
    // Both custom markers are filled in even where the style does not use them, which shows that
    // they stay out of the other styles and out of plain output.
    QString open;
    QString close;
    QString expected;
};

// Takes the open page from PlimmingPaneTest and the rows from WithParamInterface, which is how a
// fixture that is already a testing::Test gets parameters.
class PastePreviewTextTest : public PlimmingPaneTest, public testing::WithParamInterface<PreviewCase> { };

TEST_P(PastePreviewTextTest, ShowsWhatAPlimWouldCopyNow)
{
    const PreviewCase& c = GetParam();
    // The page is already open at this point, so the checks below also prove that the preview
    // keeps up with changes made to the settings.
    settings().setPlimOutput(c.output);
    settings().setMarkerStyle(c.style);
    settings().setCustomOpenMarker(c.open);
    settings().setCustomCloseMarker(c.close);
    EXPECT_EQ(PastePreview::previewText(settings()), c.expected);
    // The tag and what a screen reader hears are the same text.
    EXPECT_EQ(pane()->preview()->accessibleDescription(), c.expected);
    EXPECT_EQ(pane()->preview()->tag()->badge(), c.output == PlimOutput::plain ? u"PLAIN"_s : u"CONTEXT"_s);
}

// Markers are dropped one at a time: in the blank_opening_line row the three spaces give no first
// line, while END still closes the block.
INSTANTIATE_TEST_SUITE_P(Table, PastePreviewTextTest,
    testing::Values(PreviewCase { "context_markers", PlimOutput::context, ContextMarkerStyle::context, u"<context>"_s,
                        u"</context>"_s, u"[Context]\n"_s + sourceLines + u"\n[/Context]"_s },
        PreviewCase { "plim_markers", PlimOutput::context, ContextMarkerStyle::plim, u"<context>"_s, u"</context>"_s,
            u"[Plim]\n"_s + sourceLines + u"\n[/Plim]"_s },
        PreviewCase { "no_markers", PlimOutput::context, ContextMarkerStyle::none, u"<context>"_s, u"</context>"_s,
            sourceLines },
        PreviewCase { "custom_markers", PlimOutput::context, ContextMarkerStyle::custom, u"<context>"_s,
            u"</context>"_s, u"<context>\n"_s + sourceLines + u"\n</context>"_s },
        PreviewCase { "blank_opening_line", PlimOutput::context, ContextMarkerStyle::custom, u"   "_s, u"END"_s,
            sourceLines + u"\nEND"_s },
        PreviewCase { "plain_ignores_markers", PlimOutput::plain, ContextMarkerStyle::custom, u"<context>"_s,
            u"</context>"_s, PastePreview::sampleSentence }),
    [](const testing::TestParamInfo<PreviewCase>& info) { return info.param.name; });

TEST(PastePreviewTest, HighlightsMarkersLabelsAndValues)
{
    // The opening marker is padded with a space and a tab, yet the line in the text is a bare
    // <ctx>. It is recognised only if the marker is trimmed before the comparison.
    const ContextFormatter::Markers markers { u" <ctx>\t"_s, u"</ctx>"_s };
    const auto lines = PastePreview::highlighted(
        u"<ctx>\nSource: Safari\nURL: https://a.example/q3\nSelection:\n\"Quote: with a colon\"\nplain words\n\n</ctx>"_s,
        markers);
    // The quoted line stays in one ink run in spite of its colon, and an empty line still gives
    // one empty run, so the result has an entry for each line of the text.
    const std::vector<PastePreview::Line> expected {
        { { u"<ctx>"_s, Style::marker } },
        { { u"Source:"_s, Style::label }, { u" Safari"_s, Style::ink } },
        // Only the first colon splits: the address keeps its scheme's colon in ink.
        { { u"URL:"_s, Style::label }, { u" https://a.example/q3"_s, Style::ink } },
        { { u"Selection:"_s, Style::label } },
        { { u"\"Quote: with a colon\""_s, Style::ink } },
        { { u"plain words"_s, Style::ink } },
        { { u""_s, Style::ink } },
        { { u"</ctx>"_s, Style::marker } },
    };
    EXPECT_EQ(lines, expected);
    // Without markers no line is taken for one, not even an empty one.
    const auto bare = PastePreview::highlighted(u"\nSource: Safari"_s, ContextFormatter::Markers::none);
    ASSERT_EQ(bare.size(), 2u);
    EXPECT_EQ(bare[0], (PastePreview::Line { { u""_s, Style::ink } }));
}

TEST(PastePreviewTest, StringRunsFromTheSentenceToTheEyelet)
{
    const QPainterPath path = PastePreview::stringPath(QRectF(10, 20, 100, 40), QRectF(200, 10, 10, 10));
    // A move and one cubic curve make four elements. The start (110, 40) is the middle of the
    // first rectangle's right edge, 10 + 100 and 20 + 40 / 2; the end (205, 15) is the centre of
    // the second. The control points lie 26 below the start and 30 below the end, so the string
    // sags.
    ASSERT_EQ(path.elementCount(), 4);
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(110, 40));
    EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(140, 66));
    EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(171, 45));
    EXPECT_EQ(QPointF(path.elementAt(3)), QPointF(205, 15));
}

TEST_F(PlimmingPaneTest, ChangingWhatShapesTheTextSwingsTheTagOnce)
{
    PastePreview* preview = pane()->preview();
    EXPECT_EQ(preview->swing(), 0); // not when it first shows
    EXPECT_FALSE(preview->isSwinging());

    settings().setMarkerStyle(ContextMarkerStyle::plim);
    // A change sets the tag to its starting angle at once; the motion back to rest needs time to
    // pass.
    EXPECT_EQ(preview->swing(), PastePreview::swingStart);
    fixture.advance(0.05);
    EXPECT_GT(preview->swing(), PastePreview::swingStart);
    fixture.advance(PastePreview::swingSpring().settlingDuration());
    // Exactly zero: after the settling time the swing has to end at rest, without a small
    // remainder.
    EXPECT_EQ(preview->swing(), 0);
    EXPECT_FALSE(preview->isSwinging());

    // A custom marker counts even while another style is chosen.
    settings().setCustomOpenMarker(u"<<"_s);
    EXPECT_EQ(preview->swing(), PastePreview::swingStart);
    // The extra 0.1 makes sure that this swing is over, so a zero below means that no new one
    // began.
    fixture.advance(PastePreview::swingSpring().settlingDuration() + 0.1);

    // Something else (the feedback) does not swing it; nor does anything with less motion.
    settings().setShowToasts(false);
    EXPECT_EQ(preview->swing(), 0);
    fixture.sim->workspace().setReduceMotion(true);
    // A real change of style, from plim to context, which would swing the tag if motion were not
    // reduced.
    settings().setMarkerStyle(ContextMarkerStyle::context);
    EXPECT_EQ(preview->swing(), 0);
    EXPECT_FALSE(preview->isSwinging());
}

TEST_F(PlimmingPaneTest, PlainOutputSetsTheMarkersAside)
{
    settings().setMarkerStyle(ContextMarkerStyle::custom);
    settings().setCustomOpenMarker(u"<start>"_s);
    pane()->outputTiles()[1]->click(); // Plain text
    // Choosing plain output leaves the marker style untouched, which is why the custom fields can
    // come back further down.
    EXPECT_EQ(settings().plimOutput(), PlimOutput::plain);
    EXPECT_FALSE(pane()->markerBlock()->isEnabled());
    EXPECT_EQ(pane()->markerRow()->detailLabel()->text(), u"Plain text carries no markers."_s);
    EXPECT_TRUE(pane()->markerFields()->isHidden());

    // The tiles choose, they do not toggle.
    pane()->outputTiles()[0]->click();
    pane()->outputTiles()[0]->click();
    EXPECT_EQ(settings().plimOutput(), PlimOutput::context);
    EXPECT_TRUE(pane()->markerBlock()->isEnabled());
    EXPECT_EQ(pane()->markerRow()->detailLabel()->text(), u"The first and last line of the block."_s);
    EXPECT_FALSE(pane()->markerFields()->isHidden());
    // The text typed for the custom marker has survived the time spent in plain output.
    EXPECT_EQ(pane()->openField()->text(), u"<start>"_s);

    pane()->markerChips()->chips()[1]->click(); // [Plim]
    EXPECT_EQ(settings().markerStyle(), ContextMarkerStyle::plim);
    EXPECT_TRUE(pane()->markerFields()->isHidden());
    // The style is stored as a word, so this string has to stay readable for settings that were
    // saved earlier.
    EXPECT_EQ(fixture.sim->defaults().stringValue(u"output.markers"_s), u"plim"_s);
}

TEST_F(PlimmingPaneTest, EachKeystrokeInAMarkerFieldIsStoredAndPreviewed)
{
    settings().setMarkerStyle(ContextMarkerStyle::custom);
    QLineEdit* open = pane()->openField();
    open->setFocus();
    open->selectAll();
    // Empties the field by an edit, as a user would, so the typing starts from nothing.
    open->del();
    for (const QChar c : u"<ab>"_s) {
        // The key code can be 0 because QLineEdit inserts the text that the event carries.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(open, &press);
        // Compared after each character, so a store that waits for Return or for the field to lose
        // focus would fail here.
        EXPECT_EQ(settings().customOpenMarker(), open->text());
    }
    EXPECT_EQ(fixture.sim->defaults().stringValue(u"output.markers.open"_s), u"<ab>"_s);
    EXPECT_TRUE(pane()->preview()->accessibleDescription().startsWith(u"<ab>\nSource: Firefox"_s));
    EXPECT_EQ(open->cursorPosition(), 4); // typing is not disturbed by the page's own refresh
}

TEST_F(PlimmingPaneTest, DelayShowsOnlyWithTwoStepPasteAndStoresWholeSteps)
{
    EXPECT_FALSE(pane()->delayBlock()->isHidden());
    EXPECT_EQ(pane()->delayLabel()->text(), u"300 ms"_s);
    pane()->twoStepRow()->toggle()->click();
    EXPECT_FALSE(settings().twoStepPaste());
    EXPECT_TRUE(pane()->delayBlock()->isHidden());
    pane()->twoStepRow()->toggle()->click();
    EXPECT_FALSE(pane()->delayBlock()->isHidden());

    QSlider* slider = pane()->delaySlider();
    // One step is 50, so 300 becomes 350. The ends of the slider are 100 and 2000.
    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(settings().twoStepDelayMS(), 350);
    slider->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(settings().twoStepDelayMS(), 2000);
    slider->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(settings().twoStepDelayMS(), 100);

    // A delay set elsewhere with a fraction shows without it and is not rewritten by the slider.
    settings().setTwoStepDelayMS(333.7);
    EXPECT_EQ(pane()->delayLabel()->text(), u"333 ms"_s);
    EXPECT_EQ(slider->accessibleDescription(), u"333 milliseconds"_s);
    EXPECT_EQ(settings().twoStepDelayMS(), 333.7);
    EXPECT_EQ(PlimmingPane::delayText(1999.99), u"1999 ms"_s);
}

TEST_F(PlimmingPaneTest, FeedbackTilesToggleTheirOwnSetting)
{
    // The order has to match feedbackTiles(), as both are read with the same index. The functions
    // ask the settings anew on each call, so they see the effect of a click.
    const std::array<std::function<bool()>, 3> values { [&] { return settings().showContextPreview(); },
        [&] { return settings().showCursorHalo(); }, [&] { return settings().showToasts(); } };
    for (std::size_t i = 0; i < values.size(); ++i) {
        ChoiceTile* tile = pane()->feedbackTiles()[i];
        const bool before = values[i]();
        tile->click();
        EXPECT_EQ(values[i](), !before) << i;
        EXPECT_EQ(tile->isOn(), !before) << i;
        for (std::size_t j = 0; j < values.size(); ++j) {
            if (j != i) {
                // This expects the other two settings to be on, which holds because they start on
                // and each round ends by turning its own back.
                EXPECT_TRUE(values[j]()) << "tile " << i << " changed setting " << j;
            }
        }
        tile->click();
        EXPECT_EQ(values[i](), before) << i;
    }
    pane()->askRow()->toggle()->click();
    EXPECT_FALSE(settings().askAppToCopy());
    // A missing value counts as true here, so the check passes only if false was really stored.
    EXPECT_FALSE(fixture.sim->defaults().boolValue(u"plim.askAppToCopy"_s).value_or(true));
}

} // namespace
} // namespace plim
