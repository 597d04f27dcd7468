// Renders each view of the kit in the light and the dark look, as a person would see it in a
// window, and checks the pictures for the colours that must be there. Set PLIM_REVIEW_PNG_DIR to
// a folder outside the source tree to keep the pictures for review.
#include "KitTestSupport.h"

#include "app/foundation/KeycapView.h"
#include "app/foundation/Theme.h"
#include "app/kit/AimOutline.h"
#include "app/kit/BigKeycapRow.h"
#include "app/kit/ChoiceTile.h"
#include "app/kit/HangingTagShape.h"
#include "app/kit/KitLabel.h"
#include "app/kit/PaperButton.h"
#include "app/kit/PaperCard.h"
#include "app/kit/PreviewStage.h"
#include "app/kit/SegmentedChips.h"
#include "app/kit/SettingsCard.h"
#include "app/kit/SettingsGroup.h"
#include "app/kit/SettingsPane.h"
#include "app/kit/SettingsRow.h"
#include "app/kit/SettingsToggleRow.h"
#include "app/kit/SoftShadow.h"
#include "app/kit/StatusPill.h"
#include "app/kit/TagEyelet.h"
#include "app/kit/WrapLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

namespace plim {
namespace {

using test::KitClock;
using test::KitWindow;
using test::near;

// Builds small pages out of the kit's widgets, grabs each as an image and compares chosen pixels
// with the theme's colours. Each test runs once per look and follows the same path: fill a
// KitWindow, show it at a fixed size, take the picture with snap(), then read it through at(). The
// layout has to be final before the picture is taken, because at() works out positions from where
// the widgets stand afterwards. Translucent colours are first mixed with their background by
// test::over, and small tolerances absorb rounding.
const char* lookName(Appearance appearance)
{
    return appearance == Appearance::dark ? "dark" : "light";
}

// Returns a row without a parent that owns the given widgets; adding it to a window passes the
// ownership on.
QWidget* hbox(std::initializer_list<QWidget*> widgets, int spacing = 12)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* widget : widgets) {
        // The alignment keeps each widget at its own height, centred, where a plain add would let
        // it stretch to the tallest one.
        layout->addWidget(widget, 0, Qt::AlignVCenter);
    }
    // The stretch takes up the spare width, so the widgets stay together at the left at their
    // natural widths.
    layout->addStretch(1);
    return row;
}

// Builds the small key pictures that the choice tiles show. The caller owns the result until it
// hands it to a tile, and the strings are read as UTF-8.
QWidget* keycapArt(std::initializer_list<const char*> keys)
{
    auto* art = new QWidget;
    auto* layout = new QHBoxLayout(art);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (const char* key : keys) {
        layout->addWidget(new KeycapView(QString::fromUtf8(key)));
    }
    return art;
}

class KitReviewPictureTest : public testing::TestWithParam<Appearance> {
protected:
    // As a fixture member the clock is new for each test and outlives the windows built in the
    // test body, whose views use its motion.
    KitClock time;

    // Takes the picture the checks read and offers it for keeping under a name such as
    // kit-paper-dark. The look is part of the name, so the two runs of a test don't overwrite each
    // other.
    QImage snap(KitWindow& window, const char* name)
    {
        // Layout and paint requests that are still queued have to run first, or the picture could
        // show an earlier state.
        QApplication::processEvents();
        const QImage image = window.grab().toImage();
        test::saveForReview(
            image, QStringLiteral("kit-%1-%2").arg(QString::fromLatin1(name), lookName(GetParam())));
        return image;
    }

    // Reads the pixel at a point given in the widget's own coordinates. The window must be an
    // ancestor of the widget, and image pixels match widget points at a device pixel ratio of 1.
    // The point may lie outside the widget, which is how the shadows below the cards are read.
    QColor at(const QImage& image, QWidget& window, QWidget* widget, QPoint point) const
    {
        return image.pixelColor(widget->mapTo(&window, point));
    }
};

TEST_P(KitReviewPictureTest, PaperKit)
{
    const Appearance look = GetParam();
    KitWindow window(look, 28);
    window.setPalette(test::paletteFor(look));
    auto* resting
        = PaperCard::wrap(new KitLabel(QStringLiteral("A resting card"), Theme::bodyFont(), Theme::ink()),
            Theme::cardRadius, Theme::card(), PaperCard::Elevation::resting);
    resting->column()->setContentsMargins(16, 14, 16, 14);
    auto* plimmed
        = PaperCard::wrap(new KitLabel(QStringLiteral("A plimmed tile"), Theme::bodyFont(), Theme::ink()),
            Theme::tileRadius, Theme::card(), PaperCard::Elevation::plimmed);
    plimmed->column()->setContentsMargins(16, 14, 16, 14);
    // The gap of 28 leaves room between the two cards for their shadows.
    window.add(hbox({ resting, plimmed }, 28));

    auto* raised = new BigKeycap(
        QStringLiteral("⌥"), QStringLiteral("alt"), 44, BigKeycap::Highlight::none, BigKeycap::State::raised);
    auto* pressed = new BigKeycap(
        QStringLiteral("C"), std::nullopt, 44, BigKeycap::Highlight::accent, BigKeycap::State::pressed);
    auto* row = new BigKeycapRow({ QStringLiteral("Ctrl"), QStringLiteral("Shift"), QStringLiteral("V") }, 36,
        BigKeycap::Highlight::accent);
    window.add(hbox({ raised, pressed, row }, 20));

    window.add(hbox({ new StatusPill(QStringLiteral("Granted"), StatusPill::Tone::ok),
        new StatusPill(QStringLiteral("Needs a restart"), StatusPill::Tone::warning),
        new StatusPill(QStringLiteral("Off"), StatusPill::Tone::off),
        new StatusPill(QStringLiteral("Recording"), StatusPill::Tone::accent) }));

    // The pills get 460 - 2 * 28 = 404 points of width, too little for eight of them in one line.
    auto* chips = new QWidget;
    auto* wrap = new WrapLayout(8, chips);
    for (const char* app : { "Passwords", "Terminal", "Keychain Access", "Bitwarden", "1Password", "Signal",
             "Banking", "Messages" }) {
        wrap->addWidget(new StatusPill(QString::fromLatin1(app), StatusPill::Tone::off));
    }
    window.add(chips);
    window.showAt(460);
    const QImage image = snap(window, "paper");

    EXPECT_TRUE(near(at(image, window, resting, resting->rect().center()), Theme::card().color(look), 1));
    // The plimmed card's stronger shadow shows below it; the resting one's barely.
    const QColor page = test::paletteFor(look).color(QPalette::Window);
    // A plimmed shadow has blur 10 and lies 5 lower, so a point 5 below the card is well inside
    // it.
    const QColor underPlimmed
        = at(image, window, plimmed, QPoint(plimmed->width() / 2, plimmed->height() + 5));
    EXPECT_LT(underPlimmed.lightness(), page.lightness() - 4);
    // The resting shadow has blur 2 and lies 1 lower, so 8 below the card the page colour should
    // be back.
    EXPECT_TRUE(
        near(at(image, window, resting, QPoint(resting->width() / 2, resting->height() + 8)), page, 2));
    // The key row serves as a yardstick: its keys are 36 high plus a small depth, and a single
    // line of pills would not exceed that.
    EXPECT_GT(chips->height(), row->height()) << "the pills wrap at this width";
}

TEST_P(KitReviewPictureTest, SettingsPage)
{
    const Appearance look = GetParam();
    // With reduced motion the picture can't catch a control halfway through a change.
    time.preferences.reduceMotion = true;
    KitWindow window(look, 0);
    auto* pane = new SettingsPane(SettingsTab::plimming, time.motion);
    bool preview = true;
    bool sounds = false;
    auto* output = SettingsCard::withDividers({
        new SettingsToggleRow(QStringLiteral("Show a preview after each plim"),
            QStringLiteral("A tag hangs by the pointer with what went to the clipboard."),
            QStringLiteral("photo"), Binding<bool>::to(preview)),
        new SettingsToggleRow(
            QStringLiteral("Play a sound"), std::nullopt, QStringLiteral("link"), Binding<bool>::to(sounds)),
        new SettingsRow(QStringLiteral("Context markers"),
            QStringLiteral("Put the context between [Context] lines."), std::nullopt,
            new PaperButton(QStringLiteral("Edit…"), PaperButtonStyle::Prominence::ordinary)),
    });
    pane->addContent(new SettingsGroup(QStringLiteral("Feedback"), std::nullopt, output));
    int format = 1;
    auto* formats
        = new SegmentedChips({ QStringLiteral("Context"), QStringLiteral("Plain"), QStringLiteral("Both") },
            Binding<int>::to(format), QStringLiteral("Output"), time.motion);
    auto* formatCard = SettingsCard::withDividers({ new SettingsRow(
        QStringLiteral("What goes to the clipboard"), std::nullopt, QStringLiteral("doc.on.doc"), formats) });
    pane->addContent(new SettingsGroup(QStringLiteral("Output"),
        QStringLiteral("Plain is the text alone; context adds where it came from."), formatCard));
    window.add(pane);
    window.resize(560, 560);
    window.show();
    // The page has a fixed size here and doesn't go through showAt(), so the layout is brought up
    // to date by hand before the picture.
    window.column()->activate();
    const QImage image = snap(window, "settings");

    // The window has no margin, so this point near its corner already belongs to the pane.
    EXPECT_TRUE(near(image.pixelColor(4, 4), Theme::paper().color(look), 1));
    // Close to the top right corner the card is clear of the rows' text and controls, and its
    // plain fill shows.
    EXPECT_TRUE(
        near(at(image, window, output, QPoint(output->width() - 6, 6)), Theme::card().color(look), 1));
    // A symbol box's wash.
    auto* firstRow = static_cast<SettingsRow*>(output->column()->itemAt(0)->widget());
    // The cast to SettingsRow is unchecked and relies on the first row being the first item in the
    // card's column. The wash is translucent, so the expected colour is accentSoft mixed over the
    // card, read near the left edge of the box, away from the symbol.
    EXPECT_TRUE(near(at(image, window, firstRow->symbolBox(), QPoint(2, 13)),
        test::over(Theme::card().color(look), Theme::accentSoft().color(look)), 2));
}

TEST_P(KitReviewPictureTest, ChoiceControls)
{
    const Appearance look = GetParam();
    KitWindow window(look, 28);
    std::vector<ChoiceTile*> radios;
    int chosen = 0;
    // The three tuples must have the same type, or the braced list can't be deduced. That works
    // because each holds two C strings and a widget pointer.
    for (const auto& [title, detail, keys] :
        { std::tuple { "Left Alt", "The key to the left of Space.", keycapArt({ "Alt" }) },
            std::tuple { "Control", "Alt stays free everywhere.", keycapArt({ "Ctrl" }) },
            std::tuple {
                "Alt + Shift", "Two keys, never pressed by accident.", keycapArt({ "Alt", "Shift" }) } }) {
        // The index is the number of tiles made so far, taken before the new one is added. The
        // callback copies it, while the chosen value is shared by reference.
        const int index = int(radios.size());
        radios.push_back(new ChoiceTile(
            QString::fromUtf8(title), QString::fromUtf8(detail), ChoiceTile::Role::radio, index == 0,
            [&chosen, index] { chosen = index; }, keys));
    }
    auto* radioRow = new QWidget;
    auto* radioLayout = new QHBoxLayout(radioRow);
    radioLayout->setContentsMargins(0, 0, 0, 0);
    radioLayout->setSpacing(12);
    for (ChoiceTile* tile : radios) {
        // Added without an alignment, so the tiles fill the row's height and share its width.
        radioLayout->addWidget(tile);
    }
    window.add(radioRow);

    // No click is sent in this test, so the checkbox tiles can do without a callback. The three
    // differ in what they carry: a detail line, neither detail nor art, and art on a disabled
    // tile.
    auto* mouse = new ChoiceTile(QStringLiteral("Mouse"), QStringLiteral("Reverse the wheel"),
        ChoiceTile::Role::checkbox, true, nullptr, nullptr);
    auto* trackpad = new ChoiceTile(
        QStringLiteral("Trackpad"), std::nullopt, ChoiceTile::Role::checkbox, false, nullptr, nullptr);
    auto* disabled = new ChoiceTile(QStringLiteral("Tablet"), QStringLiteral("No tablet connected"),
        ChoiceTile::Role::checkbox, false, nullptr, keycapArt({ "Pen" }));
    disabled->setEnabled(false);
    auto* checkRow = new QWidget;
    auto* checkLayout = new QHBoxLayout(checkRow);
    checkLayout->setContentsMargins(0, 0, 0, 0);
    checkLayout->setSpacing(12);
    for (ChoiceTile* tile : { mouse, trackpad, disabled }) {
        checkLayout->addWidget(tile);
    }
    window.add(checkRow);

    int output = 0;
    auto* chips
        = new SegmentedChips({ QStringLiteral("Context"), QStringLiteral("Plain"), QStringLiteral("Both") },
            Binding<int>::to(output), QStringLiteral("Output"), time.motion);
    window.add(
        hbox({ chips, new PaperButton(QStringLiteral("Cancel"), PaperButtonStyle::Prominence::ordinary),
            new PaperButton(QStringLiteral("Delete All"), PaperButtonStyle::Prominence::ordinary,
                PaperButtonStyle::Role::destructive),
            new PaperButton(QStringLiteral("Open Settings"), PaperButtonStyle::Prominence::prominent) }));

    auto* sample
        = new KitLabel(QStringLiteral("Paragraph text under the pointer"), Theme::bodyFont(), Theme::ink());
    // The outline takes the sample label in, and the stage in turn takes the content widget, so
    // the whole nest belongs to the window in the end.
    auto* outline = new AimOutline(QStringLiteral("Paragraph · Plim"), sample, time.motion);
    auto* stageContent = new QWidget;
    auto* stageLayout = new QVBoxLayout(stageContent);
    stageLayout->setContentsMargins(24, 20, 24, 20);
    stageLayout->addWidget(outline);
    auto* stage = new PreviewStage(130.0, stageContent);
    window.add(stage);
    window.showAt(620);
    const QImage image = snap(window, "choices");

    // The point lies 4 above the lower edge, below the tile's text. The chosen tile shows its soft
    // accent over the window colour, not over the card colour that the unchosen tile has.
    EXPECT_TRUE(near(at(image, window, radios[0], QPoint(radios[0]->width() / 2, radios[0]->height() - 4)),
        test::over(test::paletteFor(look).color(QPalette::Window), Theme::accentSoft().color(look)), 2));
    EXPECT_TRUE(near(at(image, window, radios[1], QPoint(radios[1]->width() / 2, radios[1]->height() - 4)),
        Theme::card().color(look), 1));
    // The stage's dot at (7, 7) and the well around it.
    EXPECT_TRUE(near(at(image, window, stage, QPoint(13, 3)), Theme::well().color(look), 1));
    // A negative check is enough here: whatever colour the dot has, it must stand out from the
    // well by more than 1 in some channel.
    EXPECT_FALSE(near(at(image, window, stage, QPoint(7, 7)), Theme::well().color(look), 1));
}

// The hanging tag as the preview panel draws it, with its eyelet and shadow.
class TagSample final : public QWidget {
public:
    TagSample()
    {
        // The tag drawn below is 360 by 124 and starts at (18, 18), so this size leaves 18 free on
        // each side for the shadow: 18 + 360 + 18 = 396 and 18 + 124 + 18 = 160.
        setFixedSize(396, 160);
        auto* eyelet = new TagEyelet(this);
        eyelet->placeAtCorner(QPointF(18, 18));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF tag(18, 18, 360, 124);
        const HangingTagShape shape { 6, 16, 0 };
        // The order matters: the shadow goes first so that the fill covers the part beneath the
        // tag, and the line comes last so that the fill doesn't hide it.
        SoftShadow::paint(painter, shape.path(tag), 18, QPointF(0, 8), QColor::fromRgbF(0, 0, 0, 0.16f));
        painter.fillPath(shape.path(tag), Theme::card().color(*this));
        painter.setPen(QPen(Theme::line().color(*this), 0.5));
        painter.drawPath(shape.insetBy(0.25).path(tag));
    }
};

TEST_P(KitReviewPictureTest, HangingTag)
{
    const Appearance look = GetParam();
    KitWindow window(look, 20);
    auto* tag = new TagSample;
    window.add(tag, Qt::AlignLeft);
    window.showAt(460);
    const QImage image = snap(window, "tag");
    EXPECT_TRUE(near(at(image, window, tag, QPoint(200, 80)), Theme::card().color(look), 1));
    // The eyelet's ring crosses the point 14.5 right of the tag corner and 9.5 down.
    EXPECT_FALSE(near(at(image, window, tag, QPoint(18 + 14, 18 + 10)), Theme::card().color(look), 6));
    // The pixel (32, 32) holds the exact centre. The card colour must show there, so the eyelet is
    // a ring with an open middle.
    EXPECT_TRUE(near(at(image, window, tag, QPoint(18 + 14, 18 + 14)), Theme::card().color(look), 1));
}

// The look's name becomes the end of the test name, so a failure says whether the light or the
// dark run broke.
INSTANTIATE_TEST_SUITE_P(Looks, KitReviewPictureTest, testing::Values(Appearance::light, Appearance::dark),
    [](const testing::TestParamInfo<Appearance>& info) { return std::string(lookName(info.param)); });

} // namespace
} // namespace plim
