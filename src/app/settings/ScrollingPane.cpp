/*
 * Builds the scroll reversal page and keeps it matched to what the settings model holds. The
 * constructor lays out the cards once with placeholder texts and states, and refresh() then fills
 * in everything that can vary. A click goes through change(), which edits a copy of the
 * preferences, writes it to the model and refreshes; the model's changed signal leads to the same
 * refresh(). The wording and the direction of movement come from static functions that touch no
 * widget. Both tile arrays rely on fixed positions: mouse then trackpad, vertical then horizontal.
 */
#include "app/settings/ScrollingPane.h"

#include "app/foundation/Theme.h"
#include "app/kit/CardDivider.h"
#include "app/kit/ChoiceTile.h"
#include "app/kit/KitLabel.h"
#include "app/kit/KitSwitch.h"
#include "app/kit/PaperCard.h"
#include "app/kit/SettingsGroup.h"
#include "app/kit/SettingsRow.h"
#include "app/control/AppEnvironment.h"
#include "app/settings/SettingsModel.h"
#include "platform/DesktopScrollSettings.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace plim {

namespace {

// The picture of a device tile: the device, and a small page with the way its content moves.
class DeviceArt final : public QWidget {
public:
    explicit DeviceArt(DeviceProfile device)
        : m_device(device)
    {
        // The height is fixed while the width may grow, so paintEvent() places everything from the
        // centre. The page is 58 high, which leaves 9 above and below it within 76.
        setFixedHeight(76);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The picture carries no name of its own, because the tile's title and detail already say
        // in words what it shows.
        setAccessibleName(QString());
    }
    QSize sizeHint() const override { return QSize(200, 76); }
    // The drawing reaches from 78 left of the centre (the trackpad) to about 77 right of it (the
    // last arrow's head), so 180 holds it with a small margin on both sides.
    QSize minimumSizeHint() const override { return QSize(180, 76); }
    // Takes the direction and highlight from refresh() and schedules a repaint. The name hides
    // QWidget::show() for calls made through a DeviceArt pointer.
    void show(bool movesDown, bool active)
    {
        m_movesDown = movesDown;
        m_active = active;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath back;
        back.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(back, Theme::fillSubtle().color(*this));
        const QPointF centre = QRectF(rect()).center();
        // The device: a mouse body or a trackpad, with the gesture's arrow down.
        painter.setPen(QPen(Theme::ink().color(*this), 1.4));
        painter.setBrush(Qt::NoBrush);
        const QRectF device = m_device == DeviceProfile::mouse ? QRectF(centre.x() - 70, centre.y() - 16, 22, 32)
                                                               : QRectF(centre.x() - 78, centre.y() - 14, 38, 28);
        // For the mouse, a radius of 11 is half its width of 22, so its ends become half circles;
        // the trackpad keeps slightly rounded corners.
        painter.drawRoundedRect(device, m_device == DeviceProfile::mouse ? 11 : 5, m_device == DeviceProfile::mouse ? 11 : 5);
        // The gesture is drawn downward in both states, since the tile answers what a downward
        // roll or swipe does. Only the arrow beside the page turns.
        drawArrow(painter, QPointF(device.right() + 8, centre.y()), true, Theme::inkSecondary().color(*this));
        drawArrowRight(painter, QPointF(centre.x() - 18, centre.y()));
        // The page.
        const QRectF page(centre.x() + 4, centre.y() - 29, 54, 58);
        QPainterPath pagePath;
        pagePath.addRoundedRect(page, 5, 5);
        painter.fillPath(pagePath, Theme::card().color(*this));
        painter.setPen(QPen(Theme::line().color(*this), 1));
        painter.drawPath(pagePath);
        // Seven bars stand for lines of text, alternating 34 and 26 wide. The last starts at 4 + 6
        // * 7.5 = 49 and ends at 53, inside the page's 58. The middle one is accented so that one
        // line stands out.
        for (int i = 0; i < 7; ++i) {
            QColor colour = (i == 3 ? Theme::accent() : Theme::inkTertiary()).color(*this);
            colour.setAlphaF(i == 3 ? 0.8f : 0.7f);
            QPainterPath bar;
            bar.addRoundedRect(QRectF(page.left() + 8, page.top() + 4 + i * 7.5, i % 2 == 0 ? 34 : 26, 4), 1.5, 1.5);
            painter.fillPath(bar, colour);
        }
        // This arrow carries the answer: its direction is the content's, and it takes the accent
        // colour only while reversal is on and this device is picked.
        drawArrow(painter, QPointF(page.right() + 14, centre.y()), m_movesDown,
            (m_active ? Theme::accent() : Theme::inkSecondary()).color(*this));
    }

private:
    static void drawArrow(QPainter& painter, QPointF at, bool down, const QColor& colour)
    {
        // The sign mirrors the arrow around its middle. Since y grows downward, d = 1 puts the tip
        // 6 below the point and d = -1 puts it 6 above, with the head's two strokes following.
        const double d = down ? 1 : -1;
        painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(at - QPointF(0, 6 * d), at + QPointF(0, 6 * d));
        painter.drawPolyline(QPolygonF({ at + QPointF(-4, 2 * d), at + QPointF(0, 6 * d), at + QPointF(4, 2 * d) }));
    }
    void drawArrowRight(QPainter& painter, QPointF at) const
    {
        painter.setPen(QPen(Theme::inkTertiary().color(*this), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(at - QPointF(6, 0), at + QPointF(6, 0));
        painter.drawPolyline(QPolygonF({ at + QPointF(2, -4), at + QPointF(6, 0), at + QPointF(2, 4) }));
    }

    DeviceProfile m_device;
    bool m_movesDown = true;
    bool m_active = false;
};

// The square glyph of an axis tile.
class AxisGlyph final : public QWidget {
public:
    AxisGlyph(QString symbol, bool isOn)
        : m_symbol(std::move(symbol))
        , m_on(isOn)
    {
        setFixedSize(30, 30);
        setAccessibleName(QString());
    }
    // Called from refresh() with the stored axis preference; the glyph never changes its state by
    // itself.
    void setOn(bool on)
    {
        m_on = on;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), 8, 8);
        // Plate and symbol colours must switch together: an accent symbol on the accent plate
        // would vanish.
        painter.fillPath(plate, (m_on ? Theme::accent() : Theme::accentSoft()).color(*this));
        painter.setFont(ThemeFont { 14, ThemeFont::Weight::semibold }.font());
        painter.setPen((m_on ? Theme::onAccent() : Theme::accent()).color(*this));
        painter.drawText(rect(), Qt::AlignCenter, m_symbol);
    }

private:
    QString m_symbol;
    bool m_on;
};

// Shared by the stopped and running states, and by the row before its first refresh.
const QString desktopDirection = QStringLiteral("Opposite of the direction set in the desktop's settings, for the devices you pick.");

} // namespace

// Turns a status into the row's detail, the pill's text and its tone. It depends on nothing but
// its argument, so it can be called without a page.
ScrollingPane::StatusWords ScrollingPane::statusWords(const ScrollEventTapStatus& status)
{
    switch (status.kind()) {
    case ScrollEventTapStatus::Case::stopped:
        return { desktopDirection, QStringLiteral("Off"), StatusPill::Tone::off };
    case ScrollEventTapStatus::Case::running: {
        // Each device note is appended after a space, so two notes give the general sentence
        // followed by two more, each opening with the device's name. A note of a kind other than
        // reversedBothAxes reads as a device left as it was.
        QString detail = desktopDirection;
        for (const ScrollDeviceNote& note : status.notes()) {
            detail += u' ';
            detail += note.kind == ScrollDeviceNote::Kind::reversedBothAxes
                ? note.deviceName + QStringLiteral(": this device can only reverse both axes, so both are reversed.")
                : note.deviceName
                    + QStringLiteral(": this device can only reverse both axes, so it was left as it is.");
        }
        return { detail, QStringLiteral("Active"), StatusPill::Tone::ok };
    }
    // Only a missing input extension reads as unavailable. Every other cause is worded as waiting,
    // because a suitable device may still turn up.
    case ScrollEventTapStatus::Case::unavailable:
        if (status.cause() == ScrollEventTapStatus::Cause::noInputExtension) {
            return { QStringLiteral("This display cannot change devices' scroll direction (no input extension)."),
                QStringLiteral("Unavailable"), StatusPill::Tone::warning };
        }
        return { QStringLiteral("No device you picked has a scroll direction that can be set; waiting for one."),
            QStringLiteral("Waiting"), StatusPill::Tone::warning };
    case ScrollEventTapStatus::Case::failed:
        // The warning tone and the reason set this apart from the plain "Off" of a stopped tap.
        return { QStringLiteral("Stopped: ") + status.reason(), QStringLiteral("Stopped"), StatusPill::Tone::warning };
    }
    // Reached only by a kind the switch does not handle; the row and the pill would then get empty
    // texts.
    return {};
}

// The inequality acts as an exclusive or: reversal turns the desktop's direction over, whichever
// it is. With natural scrolling on and the mouse reversed vertically, true != true gives false, so
// content moves up. With the vertical axis or the main switch off, reversed is false and the
// desktop's direction stands. Horizontal reversal plays no part.
bool ScrollingPane::contentMovesDown(bool naturalScrolling, const ScrollPreferences& preferences, DeviceProfile device)
{
    const bool deviceOn = device == DeviceProfile::mouse ? preferences.reverseMouse : preferences.reverseTrackpad;
    const bool reversed = preferences.isEnabled && deviceOn && preferences.reverseVertical;
    return naturalScrolling != reversed;
}

// For a mouse with movesDown false this gives "Roll down → content moves up". Only the verb
// depends on the device.
QString ScrollingPane::deviceDetail(DeviceProfile device, bool movesDown)
{
    return (device == DeviceProfile::mouse ? QStringLiteral("Roll") : QStringLiteral("Swipe"))
        + QStringLiteral(" down \u2192 content moves ") + (movesDown ? QStringLiteral("down") : QStringLiteral("up"));
}

// The first and last lines mark the ends of the page. The number 24 must match the constructor's
// loop, or the closing text lands on the wrong line or never appears.
QString ScrollingPane::tryItLine(int number)
{
    if (number == 1) {
        return QStringLiteral("Top of the page");
    }
    if (number == 24) {
        return QStringLiteral("Bottom of the page");
    }
    return QStringLiteral("Line ") + QString::number(number) + QStringLiteral(" \u2014 keep scrolling");
}

ScrollingPane::ScrollingPane(SettingsModel& model, const KitMotion& motion, QWidget* parent)
    : SettingsPane(SettingsTab::scrolling, motion, parent)
    , m_model(model)
{
    // Asked at every redraw: a change in the desktop's settings shows the next time the page is drawn.
    naturalScrolling = [&desktop = m_model.env().platform().desktopScrollSettings](DeviceProfile device) {
        // Any profile other than mouse is looked up as a touchpad. An empty answer is passed on,
        // and refresh() decides what it means.
        return desktop.naturalScrolling(
            device == DeviceProfile::mouse ? DesktopScrollSettings::Device::mouse : DesktopScrollSettings::Device::touchpad);
    };
    auto* card = new PaperCard(Theme::cardRadius, Theme::card(), PaperCard::Elevation::resting);
    auto* accessory = new QWidget();
    auto* accessoryRow = new QHBoxLayout(accessory);
    accessoryRow->setContentsMargins(0, 0, 0, 0);
    accessoryRow->setSpacing(12);
    // A placeholder: the refresh() that ends the constructor sets the real status before the page
    // is used.
    m_pill = new StatusPill(QStringLiteral("Off"), StatusPill::Tone::off);
    accessoryRow->addWidget(m_pill);
    // The switch reads its state from the model through the first function and writes through
    // change() with the second, so it needs sync() whenever the model changes.
    m_switch = new KitSwitch(QStringLiteral("Reverse scrolling"),
        Binding<bool> { [this] { return m_model.scrollPreferences().isEnabled; },
            [this](bool on) { change([on](ScrollPreferences& p) { p.isEnabled = on; }); } });
    accessoryRow->addWidget(m_switch);
    m_row = new SettingsRow(QStringLiteral("Reverse scrolling"), desktopDirection, QStringLiteral("arrow.up.arrow.down"), accessory);
    m_row->setContentsMargins(0, 4, 0, 4);
    card->column()->addWidget(m_row);
    card->column()->addWidget(new CardDivider());

    m_deviceRow = new QWidget();
    auto* deviceLayout = new QHBoxLayout(m_deviceRow);
    deviceLayout->setContentsMargins(14, 14, 14, 14);
    deviceLayout->setSpacing(10);
    for (const DeviceProfile device : { DeviceProfile::mouse, DeviceProfile::trackpad }) {
        // refresh() uses the same mapping, 0 for mouse and 1 for trackpad; the two must stay
        // alike.
        const std::size_t i = device == DeviceProfile::mouse ? 0 : 1;
        m_devices[i] = new ChoiceTile(device == DeviceProfile::mouse ? QStringLiteral("Mouse") : QStringLiteral("Trackpad"),
            deviceDetail(device, true), ChoiceTile::Role::checkbox, false,
            [this, device] {
                // A click flips the stored value, not the tile's displayed state, which follows
                // when refresh() runs.
                change([device](ScrollPreferences& p) {
                    bool& on = device == DeviceProfile::mouse ? p.reverseMouse : p.reverseTrackpad;
                    on = !on;
                });
            },
            new DeviceArt(device));
        deviceLayout->addWidget(m_devices[i], 1, Qt::AlignTop);
    }
    card->column()->addWidget(m_deviceRow);
    addContent(card);

    m_axisRow = new QWidget();
    auto* axisLayout = new QHBoxLayout(m_axisRow);
    axisLayout->setContentsMargins(0, 0, 0, 0);
    axisLayout->setSpacing(10);
    // Index 0 is vertical and 1 is horizontal, as refresh() expects. It also casts both tiles' art
    // to AxisGlyph unchecked.
    m_axes[0] = new ChoiceTile(QStringLiteral("Vertical"), QStringLiteral("Up and down."), ChoiceTile::Role::checkbox, false,
        [this] { change([](ScrollPreferences& p) { p.reverseVertical = !p.reverseVertical; }); },
        new AxisGlyph(QStringLiteral("\u2195"), false));
    m_axes[1] = new ChoiceTile(QStringLiteral("Horizontal"), QStringLiteral("Left and right."), ChoiceTile::Role::checkbox,
        false, [this] { change([](ScrollPreferences& p) { p.reverseHorizontal = !p.reverseHorizontal; }); },
        new AxisGlyph(QStringLiteral("\u2194"), false));
    axisLayout->addWidget(m_axes[0], 1, Qt::AlignTop);
    axisLayout->addWidget(m_axes[1], 1, Qt::AlignTop);
    addContent(new SettingsGroup(QStringLiteral("Which directions"), QStringLiteral("Flip up/down, left/right, or both."), m_axisRow));

    // Try it.
    auto* tryCard = new PaperCard(Theme::cardRadius, Theme::card(), PaperCard::Elevation::resting);
    auto* scroll = new QScrollArea();
    // The margins and the 23 gaps alone take 28 + 161 = 189, more than this height, so there is
    // something to scroll at any font size.
    scroll->setFixedHeight(120);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the lines take the viewport's width, so the text labels can stretch.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* lines = new QWidget();
    auto* linesColumn = new QVBoxLayout(lines);
    linesColumn->setContentsMargins(14, 14, 14, 14);
    linesColumn->setSpacing(7);
    for (int number = 1; number <= 24; ++number) {
        auto* line = new QHBoxLayout();
        line->setSpacing(10);
        auto* numberLabel = new KitLabel(QString::number(number),
            ThemeFont { 11, ThemeFont::Weight::regular, ThemeFont::Design::monospaced }, Theme::inkTertiary());
        // A fixed width with right alignment lines up one-digit and two-digit numbers and starts
        // every text at the same x.
        numberLabel->setFixedWidth(20);
        numberLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(numberLabel);
        line->addWidget(new KitLabel(tryItLine(number), ThemeFont { 12.5, ThemeFont::Weight::regular, ThemeFont::Design::serif },
            Theme::ink()), 1);
        linesColumn->addLayout(line);
    }
    // Set once the layout is in place, as QScrollArea expects; the area then owns the widget.
    scroll->setWidget(lines);
    m_tryIt = scroll;
    tryCard->column()->addWidget(scroll);
    addContent(new SettingsGroup(QStringLiteral("Try it"), QStringLiteral("Scroll here with your mouse or trackpad."), tryCard));

    auto* footnote = new KitLabel(QStringLiteral("Mouse vs. trackpad is told apart by each device's driver. Some mice "
                                                 "and drivers look like a trackpad; then the trackpad setting applies."),
        Theme::rowDetailFont(), Theme::inkSecondary());
    footnote->setWordWrap(true);
    footnote->setContentsMargins(4, 0, 4, 0);
    addContent(footnote);

    connect(&m_model, &SettingsModel::changed, this, &ScrollingPane::refresh);
    // Comes last because it touches the row, pill, switch and tiles, all of which must exist by
    // now, and calls naturalScrolling, assigned at the top.
    refresh();
}

// Works on a fresh copy of the whole preferences, so an edit to one field leaves the others as
// stored.
void ScrollingPane::change(const std::function<void(ScrollPreferences&)>& edit)
{
    ScrollPreferences preferences = m_model.scrollPreferences();
    edit(preferences);
    m_model.setScrollPreferences(preferences);
    // Shows what the model holds after the write, not what was clicked. Running again after a
    // changed signal does no harm, since refresh() only copies state into widgets.
    refresh();
}

// Reads the preferences once, so all tiles show the same snapshot. It must not write preferences,
// since change() and the changed signal both lead here.
void ScrollingPane::refresh()
{
    const ScrollPreferences preferences = m_model.scrollPreferences();
    const StatusWords words = statusWords(m_model.scrollStatus());
    m_row->detailLabel()->setText(words.detail);
    m_pill->setStatus(words.pill, words.tone);
    m_switch->sync();
    for (const DeviceProfile device : { DeviceProfile::mouse, DeviceProfile::trackpad }) {
        const std::size_t i = device == DeviceProfile::mouse ? 0 : 1;
        const bool on = device == DeviceProfile::mouse ? preferences.reverseMouse : preferences.reverseTrackpad;
        // Both an unset function and a desktop that gives no answer count as natural scrolling. A
        // mouse with vertical reversal in force then shows content moving up.
        const bool natural = (naturalScrolling ? naturalScrolling(device) : std::nullopt).value_or(true);
        const bool movesDown = contentMovesDown(natural, preferences, device);
        // The tile shows the stored choice even while reversal is off, so the user's picks stay
        // visible in the disabled row; only the picture's highlight also needs the main switch.
        m_devices[i]->setOn(on);
        m_devices[i]->detailLabel()->setText(deviceDetail(device, movesDown));
        static_cast<DeviceArt*>(m_devices[i]->art())->show(movesDown, preferences.isEnabled && on);
    }
    m_axes[0]->setOn(preferences.reverseVertical);
    m_axes[1]->setOn(preferences.reverseHorizontal);
    static_cast<AxisGlyph*>(m_axes[0]->art())->setOn(preferences.reverseVertical);
    static_cast<AxisGlyph*>(m_axes[1]->art())->setOn(preferences.reverseHorizontal);
    // Devices and axes mean nothing while reversal is off; the try-it page still scrolls.
    m_deviceRow->setEnabled(preferences.isEnabled);
    m_axisRow->setEnabled(preferences.isEnabled);
}

} // namespace plim
