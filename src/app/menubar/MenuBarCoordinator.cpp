/*
 * Puts the program's icon into the status area and connects the popover, history panel, settings
 * window, capture side and comment mode to it. The constructor works in order: icon, popover and
 * state signals, then the capture side, then comment mode, which is built on it. State changes
 * arrive queued and end in refreshIcon, which derives a look from the recording state and the
 * warning flag and draws it in the current tone and backdrop. That tone and backdrop come from
 * polling the icon's place until it settles and then grabbing the screen around it. Callbacks that
 * may run late hold a weak pointer to m_self, whose inner pointer the destructor nulls, so they
 * test both before use.
 */
#include "app/menubar/MenuBarCoordinator.h"

#include "app/commenting/CommentMode.h"
#include "app/control/AppEnvironment.h"
#include "app/control/CaptureControllers.h"
#include "app/control/ContextHUDController.h"
#include "app/foundation/AppIconProvider.h"
#include "app/foundation/DesktopApplicationDirectory.h"
#include "app/foundation/DesktopWords.h"
#include "app/foundation/KeyCombo.h"
#include "app/foundation/SymbolImage.h"
#include "app/foundation/Theme.h"
#include "app/history/ClipboardPanel.h"
#include "app/history/ClipboardPanelController.h"
#include "app/history/ClipboardViewModel.h"
#include "app/menubar/MenuBarPopover.h"
#include "app/menubar/MenuBarPopoverView.h"
#include "model/CoordinateSpace.h"
#include "platform/ScreenCapture.h"
#include "platform/Screens.h"
#include "platform/Scheduler.h"
#include "app/settings/SettingsWindow.h"
#include "model/CoordinateSpace.h"
#include "platform/Log.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"

#include <QCursor>
#include <QPainter>
#include <QSystemTrayIcon>

#include <algorithm>
#include <cmath>

namespace plim {

namespace {

    // A click on the icon while the popover is open first closes it by the click outside it;
    // the icon's own report of that click comes right after and must not open it again. Only a
    // close by lost focus is such a click: after a chosen action or Escape the icon opens it at
    // once, however quickly the user comes back.
    constexpr double reopenGuard = 0.35;
    // Seconds between two looks at where the tray has placed the icon; the panel around it is
    // read once two looks agree. Given up after maxPlaceReads looks without a place (no panel).
    constexpr double panelReadDelay = 1.0;
    // At one look a second this is about half a minute. Looks that find the icon in a new place
    // count too, not just those that find none.
    constexpr int maxPlaceReads = 30;

    QString hotkeyLabel(HotkeyAction action)
    {
        switch (action) {
        case HotkeyAction::showHistory:
            return QStringLiteral("Clipboard history");
        case HotkeyAction::contextCopy:
            return QStringLiteral("Plim what you point at (no aiming)");
        }
        // Reached only by a value outside the named actions; conflictMessage would then print an
        // empty pair of brackets after the keys.
        return {};
    }

} // namespace

MenuBarCoordinator::MenuBarCoordinator(AppEnvironment& env, FolderEvents& folderEvents, Hooks hooks)
    : m_env(env)
    , m_hooks(std::move(hooks))
    , m_model(env)
    , m_self(std::make_shared<MenuBarCoordinator*>(this))
{
    // Moves the directory out of the hooks, so m_hooks.applications is empty from here on. m_icons
    // is built from *m_applications, hence this order; the members are declared in the same order,
    // so m_icons is also destroyed first.
    m_applications = m_hooks.applications ? std::move(m_hooks.applications)
                                          : std::make_unique<DesktopApplicationDirectory>(
                                              DesktopApplicationDirectory::makeDefault());
    m_icons = std::make_unique<AppIconProvider>(*m_applications, env.platform().scheduler);
    m_hasStatusArea = m_hooks.statusAreaAvailable ? m_hooks.statusAreaAvailable()
                                                  : QSystemTrayIcon::isSystemTrayAvailable();

    // A first guess from the desktop's appearance, needed by the refreshIcon call below.
    // readPanelBackground replaces it once the colour around the icon is known.
    m_markTone = StatusIconArt::toneFor(env.platform().workspace.effectiveAppearance());
    // Done before the first refreshIcon, because the desktop looks the marks up by name in this
    // folder.
    if (m_hooks.iconFolder) {
        StatusIconArt::installIcons(*m_hooks.iconFolder);
    }
    m_statusItem = std::make_unique<QSystemTrayIcon>();
    // Left, right and double clicks all take the same path; a middle click does nothing.
    connect(m_statusItem.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context
            || reason == QSystemTrayIcon::DoubleClick) {
            statusItemClicked();
        }
    });
    refreshIcon();
    // Needs m_icons, which the popover's view gets by reference, and has to come before anything
    // that opens the popover.
    configurePopover();
    bindState();

    // The capture side, with the preview's tray button opening the history like the tile does.
    m_capture = std::make_unique<CaptureControllers>(env);
    // Points to the shared cell rather than to the coordinator itself: once the destructor has
    // nulled the cell, or the cell is gone, the callbacks made from it do nothing.
    const std::weak_ptr<MenuBarCoordinator*> weak = m_self;
    const auto openHistoryWeakly = [weak] {
        if (const auto self = weak.lock(); self && *self) {
            (*self)->openHistory();
        }
    };
    m_capture->coordinator().openTray = openHistoryWeakly;
    m_capture->coordinator().hud().onOpenTray = openHistoryWeakly;

    // Comes after the popover is built, since showGettingStarted begins by closing it. m_comments
    // is still null while the guide or tour hook runs from here.
    if (!env.settings().hasCompletedOnboarding()) {
        showGettingStarted();
    }

    // Comment mode reopens the session the settings kept.
    m_comments = std::make_unique<CommentMode>(env, *m_capture, folderEvents);
    // Set once by hand, as the signal connected next reports only later changes and would miss the
    // count of a reopened session.
    m_model.setCommentOpenCount(m_comments->controller().openCount());
    connect(&m_comments->controller(), &CommentorController::openCountChanged, this,
        [this](std::int64_t count) { m_model.setCommentOpenCount(count); }, Qt::QueuedConnection);
    // The comments panel opens under the icon, like the popover.
    m_comments->coordinator().setStatusFrame([weak]() -> std::optional<Rect> {
        // Asked for anew at each call, so the frame follows the icon when the panel moves. Without
        // a status area, a real icon place or a screen there is no frame to give.
        const auto self = weak.lock();
        if (!self || !*self || !(*self)->m_hasStatusArea) {
            return std::nullopt;
        }
        const QRect icon = (*self)->m_statusItem->geometry();
        const std::vector<Screen> screens = (*self)->m_env.platform().screens.screens();
        if (!icon.isValid() || icon.isEmpty() || screens.empty()) {
            return std::nullopt;
        }
        // The tray answers in Qt's coordinates. The conversion to the program's screen space is
        // based on the height of the first screen, which is why an empty screen list was turned
        // away above.
        return toScreenSpace(Rect::fromQRectF(QRectF(icon)), screens.front().frame.height());
    });

    // The history panel is built and its list loaded one turn later, ready before its first use.
    env.platform().scheduler.main().post([weak] {
        if (const auto self = weak.lock(); self && *self) {
            // Makes the controller if nothing has asked for it yet; openHistory and later callers
            // then get the same one.
            ClipboardPanelController& panel = (*self)->clipboardPanel();
            panel.panel();
            panel.viewModel().reload(false, ClipboardViewModel::SelectionReset::keep);
        }
    });

    // Shown even where no status area is there yet: a panel that starts later (the usual race at
    // login) takes the icon in then.
    m_statusItem->show();
    m_statusAreaObservation = env.platform().workspace.observe(WorkspaceNotificationKind::statusAreaDidChange,
        [weak](const WorkspaceNotification&) {
            if (const auto self = weak.lock(); self && *self) {
                (*self)->statusAreaChanged();
            }
        });
    if (m_hasStatusArea) {
        // An XEmbed tray places the icon a moment after it is shown; then its panel can be read.
        watchIconPlace();
    } else {
        // No watch is started on this branch; statusAreaChanged starts one when an area turns up.
        Logger(env.platform().log, QStringLiteral("app")).notice(QStringLiteral("no status area on this desktop"));
        // Told once launching has finished, like the other notices of a start.
        env.platform().scheduler.main().post([weak] {
            if (const auto self = weak.lock(); self && *self) {
                (*self)->toast(noStatusAreaMessage((*self)->m_env.settings(), (*self)->m_env.platform().hotKeys),
                    ToastOverlay::Style::info);
            }
        });
    }
}

// The shared cell is nulled before anything else, so a callback that fires while the windows below
// are being torn down finds no coordinator instead of a half-destroyed one.
MenuBarCoordinator::~MenuBarCoordinator()
{
    *m_self = nullptr;
    if (m_statusItem) {
        m_statusItem->hide();
    }
    m_popover.reset();
    m_settingsWindow.reset();
    // Comment mode was built on *m_capture and has to go before it. The history panel's view model
    // holds a plain pointer to m_icons, which goes only with the members, after this body.
    m_comments.reset();
    m_clipboardPanel.reset();
    m_capture.reset();
}

// In the picture a pause outranks the warning, but the text still tells both: declined with a
// warning gives the pause image and a tool tip ending in "history paused, needs attention".
// Waiting for a choice without a warning gives the plain mark, and only saving gets the dot.
MenuBarCoordinator::IconLook MenuBarCoordinator::iconLook(HistoryRecording recording, bool hasWarning)
{
    QString phrase;
    switch (recording) {
    case HistoryRecording::saving:
        phrase = QStringLiteral("saving copies");
        break;
    case HistoryRecording::paused:
    case HistoryRecording::declined:
        phrase = QStringLiteral("history paused");
        break;
    case HistoryRecording::awaitingChoice:
        phrase = QStringLiteral("history off until you choose");
        break;
    }
    IconLook look;
    if (recording == HistoryRecording::paused || recording == HistoryRecording::declined) {
        look.image = IconLook::Image::pause;
    } else if (hasWarning) {
        look.image = IconLook::Image::attention;
    } else {
        look.image = recording == HistoryRecording::saving ? IconLook::Image::savingMark : IconLook::Image::mark;
    }
    const QString attention = hasWarning ? QStringLiteral(", needs attention") : QString();
    look.toolTip = QStringLiteral("Plim \u2014 ") + phrase + attention;
    look.accessibilityLabel = QStringLiteral("Plim, ") + phrase + attention;
    return look;
}

// Keeps the order of the conflicts and joins them with commas. An empty list would leave a
// sentence that names no shortcut, so showShortcutConflicts returns before calling this.
QString MenuBarCoordinator::conflictMessage(
    const std::vector<HotkeyAction>& conflicts, const AppSettings& settings, const HotKeys& layout)
{
    QStringList descriptions;
    for (const HotkeyAction action : conflicts) {
        descriptions.push_back(KeyCombo::text(settings.shortcut(action), layout) + QStringLiteral(" (")
            + hotkeyLabel(action) + u')');
    }
    return QStringLiteral("Shortcut already in use: ") + descriptions.join(QStringLiteral(", "))
        + QStringLiteral(". Change it in Settings \u203A Aim & Keys.");
}

// The second start it promises is handled by startedAgain, which opens the popover as long as
// m_hasStatusArea is false.
QString MenuBarCoordinator::noStatusAreaMessage(const AppSettings& settings, const HotKeys& layout)
{
    return QStringLiteral("Plim is running, but this desktop shows no status area for its icon. Press ")
        + KeyCombo::text(settings.shortcut(HotkeyAction::showHistory), layout)
        + QStringLiteral(" for your history, or start Plim again to open its menu.");
}

QImage MenuBarCoordinator::savingMark(const QImage& mark, const QColor& ink)
{
    QImage image = mark.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A null mark is handed back as it is, since a painter can't be opened on a null image.
    if (image.isNull()) {
        return image;
    }
    // The painter works in logical units, so the pixel width is divided by the device pixel ratio.
    // A mark 44 pixels wide at ratio 2 has width 22, and the dot's diameter is round(3.74) = 4.
    const double width = image.width() / image.devicePixelRatio();
    const double d = std::round(0.17 * width);
    // The dot sits at the upper-left corner, with a thin gap cut around it.
    const QRectF dot(0.5, 0.25, d, d);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Clear mode makes the covered pixels transparent whatever the brush colour, which needs the
    // alpha channel of the format chosen above. The cut reaches 0.75 units beyond the dot on each
    // side; what falls outside the image is clipped.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setBrush(Qt::black);
    painter.drawEllipse(dot.adjusted(-0.75, -0.75, 0.75, 0.75));
    // Back to normal drawing; still in Clear mode, the dot itself would be cut out as well.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setBrush(ink);
    painter.drawEllipse(dot);
    return image;
}

QImage MenuBarCoordinator::badgedMark(const QImage& mark, QChar badge, const QColor& ink)
{
    QImage image = mark.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return image;
    }
    // The badge takes 55 percent of the shorter side and touches the right and bottom edges. A 22
    // by 22 mark at ratio 1 gets a circle of 12.1 placed at 9.9, 9.9, and a character of int(9.68)
    // = 9 pixels.
    const double side = std::min(image.width(), image.height()) * 0.55;
    const QRectF circle(image.width() - side, image.height() - side, side, side);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(circle);
    QFont font = painter.font();
    // QFont takes only pixel sizes above zero, so a tiny mark whose size would round down to 0
    // gets 1.
    font.setPixelSize(std::max(1, int(side * 0.8)));
    font.setBold(true);
    painter.setFont(font);
    // The character has to stand out from the ink it is drawn on: black on a light ink, white on a
    // dark one.
    painter.setPen(ink.lightness() > 128 ? QColor(Qt::black) : QColor(Qt::white));
    painter.drawText(circle, Qt::AlignCenter, QString(badge));
    return image;
}

MenuBarCoordinator::IconLook MenuBarCoordinator::currentIconLook() const
{
    return iconLook(m_env.settings().historyRecording(), m_model.hasWarning());
}

QIcon MenuBarCoordinator::iconFor(const IconLook& look) const
{
    // Copied into locals so that the drawing functions below capture values and not the
    // coordinator; they give the same picture whenever they are called, even if the tone changes
    // in between.
    const MarkTone tone = m_markTone;
    const QColor ink = StatusIconArt::ink(tone);
    const std::optional<QColor> backdrop = m_panelColor;
    // The paused and attention looks are symbols of the set in the mark's colour; should the set
    // lack one, the mark carries the state as a badge, so the tray never shows an empty icon.
    const auto symbolOrBadge = [tone, ink, backdrop](const QString& symbol, QChar badge) {
        // Looked up once, outside the drawing function, so that all sizes of one icon agree on
        // symbol or badge.
        const bool drawn = !SymbolImage::resourcePath(symbol).isEmpty();
        return StatusIconArt::icon(QString(), [tone, ink, symbol, badge, drawn](int side) {
            if (!drawn) {
                return badgedMark(StatusIconArt::mark(tone, side), badge, ink);
            }
            QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
            // A new QImage has undefined pixels, and the symbol covers only part of them.
            image.fill(Qt::transparent);
            QPainter painter(&image);
            SymbolImage::paint(painter, QRectF(image.rect()), symbol, side, ink);
            return image;
        }, backdrop);
    };
    switch (look.image) {
    case IconLook::Image::pause:
        return symbolOrBadge(QStringLiteral("pause.circle"), QChar(0x2016));
    case IconLook::Image::attention:
        return symbolOrBadge(QStringLiteral("exclamationmark.circle"), u'!');
    case IconLook::Image::mark:
        return StatusIconArt::icon(
            StatusIconArt::markName, [tone](int side) { return StatusIconArt::mark(tone, side); }, backdrop);
    case IconLook::Image::savingMark:
        return StatusIconArt::icon(StatusIconArt::savingMarkName,
            [tone, ink](int side) { return savingMark(StatusIconArt::mark(tone, side), ink); }, backdrop);
    }
    return {};
}

void MenuBarCoordinator::statusAreaChanged()
{
    // A panel started, ended or took over from another: Qt embeds the shown icon in the new one
    // by itself. Its colour is read again once the icon has its place there; until then the mark
    // keeps no backdrop, which would be the old panel's colour.
    const bool had = m_hasStatusArea;
    m_hasStatusArea = m_hooks.statusAreaAvailable ? m_hooks.statusAreaAvailable()
                                                  : QSystemTrayIcon::isSystemTrayAvailable();
    // Logged only on the step from no area to one; a takeover by another panel leaves both values
    // true and stays silent.
    if (m_hasStatusArea && !had) {
        Logger(m_env.platform().log, QStringLiteral("app")).notice(QStringLiteral("a status area appeared"));
    }
    // Only the backdrop is dropped. The tone stays until the next read, and without a backdrop
    // there is nothing to redraw.
    if (m_panelColor) {
        m_panelColor.reset();
        refreshIcon();
    }
    // Also started when the area has gone: the new watch ends a running one, and its own polls
    // find no place and run out.
    watchIconPlace();
}

void MenuBarCoordinator::watchIconPlace()
{
    // Polled, since Qt tells nobody when the tray has placed the icon; the read stops once the
    // icon has held one place for a poll, and starts again when the panel changes. A new watch
    // ends the one before it.
    m_iconPlace = QRect();
    m_placeReads = 0;
    // Each pending poll carries the number of the watch that started it and stops once
    // m_placeWatch has moved on, so two watches never poll side by side for longer than one delay.
    pollIconPlace(++m_placeWatch);
}

// Looks once after the delay and posts itself again until the place settles. An icon that sits
// still from the start is stored at the first look, after 1 second, and read at the second, after
// 2. One that never gets a place is looked at maxPlaceReads times and then left with the tone it
// has.
void MenuBarCoordinator::pollIconPlace(int watch)
{
    const std::weak_ptr<MenuBarCoordinator*> weak = m_self;
    m_env.platform().scheduler.main().postAfter(panelReadDelay, [weak, watch] {
        const auto self = weak.lock();
        if (!self || !*self || (*self)->m_placeWatch != watch) {
            return;
        }
        MenuBarCoordinator& coordinator = **self;
        const QRect place = coordinator.m_hasStatusArea ? coordinator.m_statusItem->geometry() : QRect();
        // The test for an empty place is needed besides the comparison: m_iconPlace starts out
        // empty, so a missing icon would otherwise count as settled at the first look.
        if (place.isEmpty() || place != coordinator.m_iconPlace) {
            coordinator.m_iconPlace = place;
            if (++coordinator.m_placeReads < maxPlaceReads) {
                coordinator.pollIconPlace(watch);
            }
            return;
        }
        coordinator.readPanelBackground();
    });
}

// Grabs the icon with a narrow ring around it, takes the panel's colour from the ring and redraws
// the icon to suit. When a step gives no result, the tone and backdrop stay as they were.
void MenuBarCoordinator::readPanelBackground()
{
    // Only an embedded icon has a place on the screen; a status notifier host draws the named
    // symbolic mark itself, in its panel's colour.
    const QRect icon = m_statusItem->geometry();
    if (icon.isEmpty()) {
        return;
    }
    const std::vector<Screen> screens = m_env.platform().screens.screens();
    if (screens.empty()) {
        return;
    }
    const double firstHeight = screens.front().frame.height();
    constexpr int ring = 3;
    const QRect around = icon.adjusted(-ring, -ring, ring, ring);
    for (const Screen& screen : screens) {
        // The icon's place is in Qt's coordinates, so each screen's frame is converted to match
        // before the two are compared.
        const Rect top = toAccessibilitySpace(screen.frame, firstHeight);
        if (!top.contains(Point { double(icon.center().x()), double(icon.center().y()) })) {
            continue;
        }
        ScreenCaptureRequest request;
        request.displayID = screen.displayID;
        // The request counts from the screen's own corner. A 22 by 22 icon at (2500, 4) on a
        // screen starting at (1920, 0) gives an area of 28 by 28 at (577, 1).
        request.local = Rect(around.x() - top.minX(), around.y() - top.minY(), around.width(), around.height());
        // One pixel is asked for per unit, whatever the screen's scale, so that inGrab, the icon
        // shifted by the ring's width, fits the grabbed image without scaling.
        request.pixelWidth = around.width();
        request.pixelHeight = around.height();
        const std::weak_ptr<MenuBarCoordinator*> weak = m_self;
        const QRect inGrab(QPoint(ring, ring), icon.size());
        // The callback itself works only on the grab. Whatever touches the coordinator is posted
        // to the main loop, because the class belongs to the main thread, and the coordinator may
        // have gone by then.
        m_env.platform().screenCapture.capture(request, [weak, inGrab, &main = m_env.platform().scheduler.main()](
                                                            ScreenCapture::Result result) {
            const QImage* grab = std::get_if<QImage>(&result);
            if (grab == nullptr) {
                return;
            }
            const std::optional<QColor> background = StatusIconArt::backgroundAround(*grab, inGrab, ring);
            if (!background) {
                return;
            }
            main.post([weak, color = *background] {
                const auto self = weak.lock();
                if (!self || !*self) {
                    return;
                }
                MenuBarCoordinator& coordinator = **self;
                const MarkTone tone = StatusIconArt::toneOn(color);
                // The icon is set again only when something changed. The colour is compared as
                // well as the tone, since two panels can call for the same mark on different
                // backdrops.
                if (coordinator.m_markTone != tone || coordinator.m_panelColor != color) {
                    coordinator.m_markTone = tone;
                    coordinator.m_panelColor = color;
                    coordinator.refreshIcon();
                }
            });
        });
        // Only the first screen that contains the icon's centre is grabbed; if none does, the loop
        // ends without a read.
        return;
    }
}

void MenuBarCoordinator::refreshIcon()
{
    // Worked out afresh from the settings and the model at each call, so callers need not say what
    // changed and may call it when nothing did.
    const IconLook look = currentIconLook();
    m_statusItem->setIcon(iconFor(look));
    m_statusItem->setToolTip(look.toolTip);
}

void MenuBarCoordinator::configurePopover()
{
    // The actions go into the model before the view is made from that model.
    installActions();
    MenuBarPopoverView::Services services { m_model, m_env.settings(), m_env.permissions(), m_env.platform().hotKeys,
        m_env.thumbnails(), *m_icons, m_env.platform().clock,
        m_env.platform().workspace.accessibilityDisplayShouldReduceMotion() };
    m_popoverView = new MenuBarPopoverView(services);
    m_popover = std::make_unique<MenuBarPopover>(m_popoverView, m_env.platform().workspace.compositesWindows());
    // Goes through the model's action, so the popover is closed before the settings window opens.
    m_popover->onSettingsShortcut = [this] { m_model.actions.openSettings(SettingsTab::plimming); };
    m_popover->onQuitShortcut = [this] { m_model.actions.quit(); };
    // This time is what statusItemClicked measures reopenGuard against.
    connect(m_popover.get(), &MenuBarPopover::lostFocus, this,
        [this] { m_lastFocusLossClose = m_env.platform().clock.uptime(); });
}

void MenuBarCoordinator::installActions()
{
    const std::weak_ptr<MenuBarCoordinator*> weak = m_self;
    // Wraps a body that takes the coordinator first into a callable for any further arguments, so
    // one wrapper serves the actions with a tab, with an id or with nothing. Once the coordinator
    // is gone the call does nothing.
    const auto weakly = [weak](auto body) {
        return [weak, body](auto... arguments) {
            if (const auto self = weak.lock(); self && *self) {
                body(**self, arguments...);
            }
        };
    };
    MenuBarModel::Actions& actions = m_model.actions;
    actions.openHistory = weakly([](MenuBarCoordinator& self) {
        self.closePopover();
        self.openHistory();
    });
    actions.contextCopy = weakly([](MenuBarCoordinator& self) {
        self.closePopover();
        self.m_capture->capture(Picture::without, std::nullopt);
    });
    // No closePopover here, because clearClipboard does it itself, as does showGettingStarted.
    actions.clearClipboard = weakly([](MenuBarCoordinator& self) { self.clearClipboard(); });
    actions.openSettings = weakly([](MenuBarCoordinator& self, SettingsTab tab) {
        self.closePopover();
        self.openSettings(tab);
    });
    actions.restore = weakly([](MenuBarCoordinator& self, std::int64_t id) {
        self.closePopover();
        self.restore(id);
    });
    actions.gettingStarted = weakly([](MenuBarCoordinator& self) { self.showGettingStarted(); });
    actions.permissionGuide = weakly([](MenuBarCoordinator& self) {
        self.closePopover();
        if (self.m_hooks.onboarding.closeTour) {
            self.m_hooks.onboarding.closeTour();
        }
        if (self.m_hooks.onboarding.openPermissionGuide) {
            // Opened on no particular permission and with an empty completion: unlike the route
            // through showGettingStarted, this one neither records the permission setup as
            // complete nor goes on to the tour.
            self.m_hooks.onboarding.openPermissionGuide(std::nullopt, {});
        }
    });
    actions.openComments = weakly([](MenuBarCoordinator& self) {
        self.closePopover();
        self.m_comments->coordinator().togglePanel();
    });
    // Holds its own copy of the hook and not the coordinator, so it does not depend on the weak
    // pointer.
    actions.quit = [quit = m_hooks.quit] {
        if (quit) {
            quit();
        }
    };
}

void MenuBarCoordinator::bindState()
{
    // Each arrives a turn after the change, so what is read here is already the new value.
    AppSettings& settings = m_env.settings();
    connect(&settings, &AppSettings::historyPausedChanged, this, [this] { refreshIcon(); }, Qt::QueuedConnection);
    connect(&settings, &AppSettings::historyConsentChanged, this, [this] { refreshIcon(); }, Qt::QueuedConnection);
    connect(&m_env, &AppEnvironment::scrollStatusChanged, this, [this] {
        const ScrollEventTapStatus& status = m_env.scrollStatus();
        // The flag is only raised here: showShortcutConflicts raises the same one, and a later
        // working status leaves it as it is.
        if (status.kind() == ScrollEventTapStatus::Case::failed) {
            m_model.setHasWarning(true);
        }
        m_model.setScrollStatus(status);
        refreshIcon();
    }, Qt::QueuedConnection);
    connect(&m_env.permissions(), &PermissionManager::accessibilityChanged, this, [this] { refreshIcon(); },
        Qt::QueuedConnection);
    connect(&m_env.permissions(), &PermissionManager::screenRecordingChanged, this, [this] { refreshIcon(); },
        Qt::QueuedConnection);
}

void MenuBarCoordinator::toast(const QString& message, ToastOverlay::Style style)
{
    m_env.toast().show(DesktopWords::text(message), style, m_env.pointerScreenLocation());
}

MenuBarPopover& MenuBarCoordinator::popover()
{
    return *m_popover;
}

// The pointer is null before configurePopover has run and again once the destructor has reset it.
bool MenuBarCoordinator::isPopoverOpen() const
{
    return m_popover && m_popover->isOpen();
}

ClipboardPanelController& MenuBarCoordinator::clipboardPanel()
{
    if (!m_clipboardPanel) {
        m_clipboardPanel = std::make_unique<ClipboardPanelController>(m_env);
        // Passed as a plain pointer; m_icons is declared before m_clipboardPanel and so outlives
        // it.
        m_clipboardPanel->viewModel().setIconProvider(m_icons.get());
    }
    return *m_clipboardPanel;
}

void MenuBarCoordinator::closePopover()
{
    if (m_popover) {
        m_popover->performClose();
    }
}

// Toggles, so calling it while the panel is showing closes it.
void MenuBarCoordinator::openHistory()
{
    clipboardPanel().toggle();
}

void MenuBarCoordinator::toggleHistoryPanel()
{
    openHistory();
}

void MenuBarCoordinator::capture(Picture picture, std::optional<Point> at)
{
    m_capture->capture(picture, at);
}

void MenuBarCoordinator::captureAndPaste(std::optional<Point> at)
{
    m_capture->captureAndPaste(at);
}

void MenuBarCoordinator::comment()
{
    m_capture->comment();
}

void MenuBarCoordinator::anchorRegion(std::optional<Point> at)
{
    m_capture->anchorRegion(at);
}

void MenuBarCoordinator::resetAim()
{
    m_capture->resetAim();
}

void MenuBarCoordinator::openSettings(SettingsTab tab)
{
    if (!m_settingsWindow) {
        const std::weak_ptr<MenuBarCoordinator*> weak = m_self;
        m_settingsWindow = std::make_unique<SettingsWindow>(m_env, [weak] {
            if (const auto self = weak.lock(); self && *self) {
                (*self)->showGettingStarted();
            }
        });
        // The Privacy page's buttons open the one permission guide.
        AppEnvironment* env = &m_env;
        // Captures the environment, which must outlive the coordinator, and so needs no weak
        // pointer.
        m_settingsWindow->model().openPermissionGuide
            = [env](Permission permission) { env->openPermissionGuide(permission); };
        // Covers a controller set before the window existed; setUpdateController covers the other
        // order. It is null if none has been set.
        m_settingsWindow->model().setUpdates(m_updateController);
    }
    m_settingsWindow->open(tab);
}

void MenuBarCoordinator::statusItemClicked()
{
    if (isPopoverOpen()) {
        closePopover();
        return;
    }
    // With the popover closed by lost focus at uptime 100.00, a click reported at 100.10 is taken
    // as the one that closed it and ignored, while one at 100.50 opens it again. The value stays
    // -1 until the first such close.
    if (m_lastFocusLossClose >= 0 && m_env.platform().clock.uptime() - m_lastFocusLossClose < reopenGuard) {
        return;
    }
    openPopover();
}

bool MenuBarCoordinator::startedAgain()
{
    if (m_hasStatusArea) {
        return false;
    }
    if (!isPopoverOpen()) {
        openPopover();
    }
    return true;
}

void MenuBarCoordinator::openPopover()
{
    // Refreshed before opening, so the popover does not come up with the state of its last use.
    m_model.refresh();
    // The desktop tells where the icon is only for an embedded tray icon; a status notifier
    // item's host may keep it to itself, and the pointer is then next to the icon anyway.
    const QRect icon = m_hasStatusArea ? m_statusItem->geometry() : QRect();
    m_popover->open(icon, QCursor::pos());
}

void MenuBarCoordinator::showShortcutConflicts(const std::vector<HotkeyAction>& conflicts)
{
    if (conflicts.empty()) {
        return;
    }
    toast(conflictMessage(conflicts, m_env.settings(), m_env.platform().hotKeys), ToastOverlay::Style::warning);
    // Raised before refreshIcon, which reads the flag to choose the look.
    m_model.setHasWarning(true);
    refreshIcon();
}

void MenuBarCoordinator::showGettingStarted()
{
    closePopover();
    // Asked again first, since the user can change a permission outside the program and the choice
    // below depends on it.
    m_env.permissions().refresh();
    const Onboarding& onboarding = m_hooks.onboarding;
    // Both are needed for the tour: if the setup was completed once but accessibility is no longer
    // granted, the guide opens again. On each path the other window is closed first, so guide and
    // tour do not stand side by side.
    if (m_env.settings().hasCompletedPermissionSetup()
        && m_env.permissions().accessibility() == PermissionStatus::granted) {
        if (onboarding.closePermissionGuide) {
            onboarding.closePermissionGuide();
        }
        if (onboarding.showTour) {
            onboarding.showTour();
        }
        return;
    }
    if (onboarding.closeTour) {
        onboarding.closeTour();
    }
    if (onboarding.openPermissionGuide) {
        const std::weak_ptr<MenuBarCoordinator*> weak = m_self;
        onboarding.openPermissionGuide(std::nullopt, [weak](bool relaunching) {
            if (const auto self = weak.lock(); self && *self) {
                (*self)->m_env.settings().setHasCompletedPermissionSetup(true);
                // Before a relaunch only the setting is kept, and the next start comes back here
                // while the onboarding is incomplete. Otherwise the flow runs again at once: on to
                // the tour if accessibility is now granted, back to the guide if not.
                if (!relaunching) {
                    (*self)->showGettingStarted();
                }
            }
        });
    }
}

void MenuBarCoordinator::setUpdates(MenuBarUpdates updates)
{
    // A copy is kept before the original is moved into the view, so that updatesChanged can hand
    // it over again.
    m_updates = updates;
    m_popoverView->setUpdates(std::move(updates));
}

void MenuBarCoordinator::updatesChanged()
{
    m_popoverView->setUpdates(m_updates);
}

void MenuBarCoordinator::setUpdateController(UpdateController* controller)
{
    m_updateController = controller;
    if (m_settingsWindow) {
        m_settingsWindow->model().setUpdates(controller);
    }
}

// Each step answers failure in its own way. A clip that can't be read ends the call silently, a
// failed write shows a warning, and a failed touch is passed over so that the success message
// still appears.
void MenuBarCoordinator::restore(std::int64_t id)
{
    std::optional<Clip> clip;
    std::vector<ClipAsset> assets;
    try {
        clip = m_env.repository().clip(id);
        if (!clip) {
            return;
        }
        assets = m_env.repository().assets(id);
    } catch (const std::exception&) {
        // Deleted or unreadable since the popover opened: nothing to say about it.
        return;
    }
    try {
        m_env.writer().write(*clip, QList<ClipAsset>(assets.begin(), assets.end()), PasteboardWriter::ImageText::stored());
    } catch (const std::exception&) {
        toast(QStringLiteral("Original is missing \u2014 can't restore this item"), ToastOverlay::Style::warning);
        return;
    }
    try {
        m_env.repository().touch(id, m_env.platform().clock.now());
    } catch (const std::exception&) {
        // The copy is back on the clipboard; only its place in the list stays as it was.
    }
    toast(QStringLiteral("Copied \u2014 paste with \u2318V"), ToastOverlay::Style::success);
}

void MenuBarCoordinator::clearClipboard()
{
    // The plan is emptied before sync, so that sync works from the empty plan, and the clipboard
    // is cleared after both. The repository is not touched, which is why the message can say that
    // the history is kept.
    m_env.twoStepPaster().plan().reset();
    m_env.twoStepPaster().sync();
    m_env.writer().clear();
    closePopover();
    toast(QStringLiteral("Clipboard cleared \u2014 history kept"), ToastOverlay::Style::success);
}

} // namespace plim
