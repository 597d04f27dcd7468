// A window of the view kits for the desktop tests: a settings pane ("Plimming") with a card of
// two switches under "Feedback" and, under "Aim key", two radio tiles ("Left Alt", chosen, and
// "Control" with a detail) and a checkbox tile ("Mouse"). Choosing a radio tile moves the choice
// to it, as the settings window does. The "Control" tile has the keyboard focus when the window
// shows; "ready" on standard output says it is shown.
#include "app/kit/ChoiceTile.h"
#include "app/kit/KitMotion.h"
#include "app/kit/SettingsCard.h"
#include "app/kit/SettingsGroup.h"
#include "app/kit/SettingsPane.h"
#include "app/kit/SettingsToggleRow.h"
#include "effects/EffectPreferences.h"
#include "platform/linux/QtClock.h"
#include "platform/linux/QtScheduler.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cstdio>

namespace {

class StillPreferences final : public plim::EffectPreferences {
public:
    bool accessibilityDisplayShouldReduceMotion() const override { return true; }
    std::optional<plim::EffectAppearance> effectiveAppearance() const override { return std::nullopt; }
    bool showsTranslucentWindows() const override { return true; }
};

} // namespace

int main(int argc, char** argv)
{
    using namespace plim;
    QApplication app(argc, argv);
    QtClock clock;
    QtScheduler scheduler;
    StillPreferences preferences;
    const KitMotion motion(clock, scheduler.main(), preferences);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Plim Kit Sample"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* pane = new SettingsPane(SettingsTab::plimming, motion);
    layout->addWidget(pane);

    bool preview = true;
    bool sound = false;
    pane->addContent(new SettingsGroup(QStringLiteral("Feedback"), std::nullopt,
        SettingsCard::withDividers({ new SettingsToggleRow(QStringLiteral("Show a preview"), std::nullopt,
                                         QStringLiteral("photo"), Binding<bool>::to(preview)),
            new SettingsToggleRow(QStringLiteral("Play a sound"),
                QStringLiteral("A short click after each plim."), std::nullopt,
                Binding<bool>::to(sound)) })));

    auto* tiles = new QWidget;
    auto* row = new QHBoxLayout(tiles);
    row->setContentsMargins(0, 0, 0, 0);
    std::vector<ChoiceTile*> radios;
    const auto choose = [&radios](std::size_t chosen) {
        for (std::size_t i = 0; i < radios.size(); ++i) {
            radios[i]->setOn(i == chosen);
        }
    };
    radios.push_back(new ChoiceTile(
        QStringLiteral("Left Alt"), std::nullopt, ChoiceTile::Role::radio, true, [&choose] { choose(0); },
        nullptr));
    radios.push_back(new ChoiceTile(
        QStringLiteral("Control"), QStringLiteral("Alt stays free everywhere."), ChoiceTile::Role::radio,
        false, [&choose] { choose(1); }, nullptr));
    bool mouse = false;
    ChoiceTile* mouseTile = nullptr;
    mouseTile = new ChoiceTile(
        QStringLiteral("Mouse"), std::nullopt, ChoiceTile::Role::checkbox, false,
        [&mouse, &mouseTile] {
            mouse = !mouse;
            mouseTile->setOn(mouse);
        },
        nullptr);
    for (ChoiceTile* tile : radios) {
        row->addWidget(tile);
    }
    row->addWidget(mouseTile);
    pane->addContent(new SettingsGroup(QStringLiteral("Aim key"), std::nullopt, tiles));

    window.resize(640, 560);
    window.move(40, 40);
    window.show();
    radios[1]->setFocus(Qt::TabFocusReason);
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
