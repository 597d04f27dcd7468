/*
 * Puts together the comments panel and the session bar and routes their commands. A command leaves
 * through its model's Actions for the controller, the clipboard, a toast or, for the bar's toggle,
 * this class. When the controller then reports commentsChanged, the panel's model rereads the
 * store and the bar is told, so the windows follow the stored comments and not the command. The
 * panel window is built once, on first use, and placed anew each time togglePanel shows it. The
 * free functions at the top open the export dialogs and give their answer through a callback.
 */
#include "app/commenting/CommentsCoordinator.h"

#include "app/commenting/CommentorController.h"
#include "app/commenting/ExportStartFolder.h"
#include "app/kit/WindowCorners.h"
#include "app/control/AppEnvironment.h"
#include "app/foundation/AimModifier.h"
#include "app/foundation/ApplicationIcon.h"
#include "app/foundation/AppSettings.h"
#include "app/foundation/DesktopWords.h"
#include "app/foundation/KeyCombo.h"
#include "effects/EffectsEnvironment.h"
#include "model/CoordinateSpace.h"
#include "platform/EventSystem.h"
#include "platform/Screens.h"
#include "platform/WindowRole.h"
#include "platform/Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace plim {

namespace {

    // The dialogs of the exports: non-blocking, answering on the main thread.
    void chooseFolder(std::function<void(std::optional<QString>)> done)
    {
        // No parent or variable keeps this dialog, so WA_DeleteOnClose is what frees it; without
        // it each export would leave one behind.
        auto* dialog = new QFileDialog(nullptr, QStringLiteral("Choose where to put the comments folder"));
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Export"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        declareWindowRole(*dialog, WindowRole::dialog);
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
            // Cancelling gives none, and so does accepting with nothing selected. The callback is
            // held by copy because this function has long returned when the dialog finishes.
            const QStringList chosen = dialog->selectedFiles();
            done(result == QDialog::Accepted && !chosen.isEmpty() ? std::optional(chosen.front()) : std::nullopt);
        });
        dialog->open();
        dialog->activateWindow();
    }

    void chooseFile(const QString& proposed, std::function<void(std::optional<QString>)> done)
    {
        // The title stays short; what the export writes is said to screen readers.
        auto* dialog = new QFileDialog(nullptr, QStringLiteral("Export as Markdown"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setNameFilter(QStringLiteral("Markdown (*.md)"));
        dialog->setDefaultSuffix(QStringLiteral("md"));
        dialog->setAccessibleDescription(
            QStringLiteral("Save the comments as one Markdown file; screenshots go in a folder beside it"));
        // Opened in the proposed file's folder with the bare name typed in: a whole path typed into
        // the name field of a folder the dialog does not show would be taken as relative.
        const QFileInfo proposal(proposed);
        // For /srv/notes/a.md the dialog opens in /srv/notes with a.md typed in. A relative
        // proposal sets no folder, so the dialog keeps its own starting one.
        if (proposal.isAbsolute()) {
            dialog->setDirectory(proposal.absolutePath());
        }
        dialog->selectFile(proposal.fileName());
        dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Export"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        declareWindowRole(*dialog, WindowRole::dialog);
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
            const QStringList chosen = dialog->selectedFiles();
            done(result == QDialog::Accepted && !chosen.isEmpty() ? std::optional(chosen.front()) : std::nullopt);
        });
        dialog->open();
        dialog->activateWindow();
    }

    std::optional<QString> desktopFolder()
    {
        // An unset variable and an empty one both read as empty, so either passes none and leaves
        // the choice to the desktop location and the home folder.
        const QByteArray xdg = qgetenv("XDG_DESKTOP_DIR");
        return exportStartFolder(xdg.isEmpty() ? std::nullopt : std::optional(QFile::decodeName(xdg)),
            QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), QDir::homePath());
    }

} // namespace

// Members are built in the order the class declares them: the bar is handed m_barModel and
// m_motion, so it must stay declared after both. The two models start with empty Actions, and the
// real ones are set in the body, where every member they reach exists.
CommentsCoordinator::CommentsCoordinator(CommentorController& controller, AppEnvironment& env)
    : m_controller(controller)
    , m_env(env)
    , m_motion(env.effects().clock, env.effects().scheduler.main(), env.effects().preferences)
    , m_thumbnails(env.platform().scheduler)
    , m_model(CommentsPanelModel::Services { controller.store(), env.platform().defaults, env.platform().workspace,
                  chooseFolder },
          CommentsPanelModel::Actions {})
    , m_barModel(SessionBarModel::Services { controller.store(), env.platform().defaults, env.platform().workspace,
                     env.platform().scheduler.main(), chooseFile, desktopFolder() },
          SessionBarModel::Actions {})
    , m_bar(SessionBarController::Services { m_barModel, env.platform().defaults, env.platform().screens,
          env.platform().eventSystem, env.platform().scheduler.main(), m_motion })
{
    // Capturing c or env by reference binds to the object behind the reference, not to this local
    // name, so the lambdas stay valid after the constructor returns, for as long as the controller
    // and the environment live.
    CommentorController& c = m_controller;
    const auto copy = [&env](const QString& text) { env.writer().writeText(text); };
    const auto say = [this](const QString& message) { notify(message); };
    m_model.setActions(CommentsPanelModel::Actions {
        [&c](const QString& id) { c.editComment(id); },
        [&c](const QString& id) { c.focusComment(id); },
        [&c](const QString& id, CommentStatus status) { c.setStatus(id, status); },
        [&c](const QString& id) { c.deleteComment(id); },
        [&c](const QString& id) { c.resumeSession(id); },
        [&c] { c.endSession(); },
        copy,
        say,
    });
    // The toggle is the one bar command that calls back into this object in a guarded way: it does
    // nothing once the flag is false or the shared pointer is gone.
    std::weak_ptr<bool> alive = m_alive;
    m_barModel.setActions(SessionBarModel::Actions {
        [this, alive] {
            if (alive.lock() && *alive.lock()) {
                togglePanel();
            }
        },
        [&c] { c.endSession(); },
        copy,
        say,
    });
    // The panel's model is the context object, so the connection ends with it. It rereads the
    // store first, then the bar is told.
    QObject::connect(&m_controller, &CommentorController::commentsChanged, &m_model, [this] {
        m_model.reload();
        m_bar.modelChanged();
    });
    // The keycaps depend on two settings, the modifier and the key codes, and either one can
    // change alone. The direct call below fills them in for the start, before a signal has come.
    QObject::connect(&env.settings(), &AppSettings::aimModifierChanged, &m_model, [this] { updateAimKeycaps(); });
    QObject::connect(&env.settings(), &AppSettings::aimKeyCodesChanged, &m_model, [this] { updateAimKeycaps(); });
    updateAimKeycaps();
    m_bar.panel().composites = [&env] { return env.platform().workspace.compositesWindows(); };
    // A session open at start showed the bar before it knew how the desktop draws.
    WindowCorners::apply(m_bar.panel(), SessionBarPanel::radius, m_bar.panel().composites);
}

// The body runs before the members are destroyed, so a toggle arriving during their teardown
// already finds the flag false.
CommentsCoordinator::~CommentsCoordinator()
{
    *m_alive = false;
}

void CommentsCoordinator::notify(const QString& message)
{
    m_env.toast().show(DesktopWords::text(message), ToastOverlay::Style::success,
        m_env.pointerScreenLocation());
}

// Builds one combination from the comment key and the aim modifier's mask, then gives the same
// keycaps to both models so that the panel and the bar cannot show different keys.
void CommentsCoordinator::updateAimKeycaps()
{
    const AppSettings& settings = m_env.settings();
    const KeyCombo combo { settings.keyCode(AimKey::comment), modifierMask(settings.aimModifier()) };
    const QStringList keycaps = KeyCombo::keycaps(combo, m_env.platform().hotKeys);
    m_model.setAimKeycaps(keycaps);
    m_barModel.setAimKeycaps(keycaps);
}

// The unique_ptr owns the window, and the window owns the layout and the view as its Qt children.
// m_view is therefore a plain pointer that must not be deleted by hand.
CommentsPanel& CommentsCoordinator::panel()
{
    if (!m_panel) {
        m_panel = std::make_unique<CommentsPanel>();
        auto* layout = new QVBoxLayout(m_panel.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new CommentsPanelView(m_model, m_thumbnails, m_motion, m_panel.get());
        m_view->setAppIconLookup([&workspace = m_env.platform().workspace](const QString& bundle) {
            return applicationIcon(workspace, bundle);
        });
        layout->addWidget(m_view);
        // A raw pointer is enough for the callbacks below, since they are stored in the very
        // window they hide.
        CommentsPanel* window = m_panel.get();
        m_panel->composites = [this] { return m_env.platform().workspace.compositesWindows(); };
        m_panel->onCancel = [window] { window->hide(); };
        // Hiding an active window makes it lose activation too, which can bring this handler back;
        // the visibility test stops it from hiding twice.
        m_panel->onResignKey = [this, window] {
            // The folder chooser takes the keyboard without putting the panel away.
            if (window->isVisible() && !m_model.isPresentingDialog()) {
                window->hide();
            }
        };
    }
    return *m_panel;
}

// Order matters when showing: the reload and the placement come before show, so the panel does not
// appear with old rows or at its last position. Creating the panel through panel() also comes
// first, because positionPanel uses m_panel directly.
void CommentsCoordinator::togglePanel()
{
    CommentsPanel& window = panel();
    if (window.isVisible()) {
        window.hide();
        return;
    }
    m_model.reload();
    positionPanel();
    window.show();
    window.raise();
    // windowHandle is null until the native window exists, so it is asked for only after show.
    if (QWindow* handle = window.windowHandle()) {
        m_env.platform().workspace.bringToFront(*handle);
    }
}

// Works with y growing upwards, so the top of the visible frame is its maxY and a panel hung from
// the top has its origin at maxY minus its height.
std::optional<Rect> CommentsCoordinator::panelFrame(
    const std::optional<Rect>& status, const std::vector<Screen>& screens, Size size)
{
    if (screens.empty()) {
        return std::nullopt;
    }
    // The first screen stays chosen when the icon's frame meets none of them, for example after
    // its screen was unplugged; the clamp below still brings the panel inside.
    const Screen* screen = &screens.front();
    if (status) {
        for (const Screen& candidate : screens) {
            if (candidate.frame.intersects(*status)) {
                screen = &candidate;
                break;
            }
        }
    }
    const Rect visible = screen->visibleFrame;
    const double w = size.width;
    const double h = size.height;
    if (!status) {
        // Top right, below whatever panel runs along the top.
        return Rect { visible.maxX() - w - 12, visible.maxY() - h - 8, w, h };
    }
    // With a visible frame from x 0 to 1440 and a width of 380, an icon ending at 1300 gives 920.
    // One ending at 1436 gives 1056, cut to 1052, and one ending at 200 gives -180, raised to 8.
    const double x = std::min(std::max(status->maxX() - w, visible.minX() + 8), visible.maxX() - w - 8);
    // A tray in a panel along the bottom of the screen: the panel stands above it instead.
    const bool trayAtBottom = status->midY() < screen->frame.midY();
    // With a visible frame from y 0 to 875 and a height of 460, this gives 8 at the bottom or 407
    // at the top. The icon is compared with the middle of the whole screen, and one exactly
    // halfway counts as being at the top.
    const double y = trayAtBottom ? visible.minY() + 8 : visible.maxY() - h - 8;
    return Rect { x, y, w, h };
}

void CommentsCoordinator::positionPanel()
{
    const std::vector<Screen> screens = m_env.platform().screens.screens();
    const std::optional<Rect> status = m_statusFrame ? m_statusFrame() : std::nullopt;
    const std::optional<Rect> frame
        = panelFrame(status, screens, Size { CommentsPanel::width, CommentsPanel::height });
    if (!frame) {
        // No screen known: the middle of whatever the window system shows.
        if (const QScreen* shown = m_panel->screen()) {
            QRect centred(QPoint(), m_panel->size());
            centred.moveCenter(shown->availableGeometry().center());
            m_panel->move(centred.topLeft());
        }
        return;
    }
    // QWidget::move counts y downwards, so the frame is converted with the first screen's height.
    // A frame exists only when the list has a screen, which makes front() valid here. Fractions of
    // a point are cut off.
    const Rect placed = toAccessibilitySpace(*frame, screens.front().frame.height());
    m_panel->move(int(placed.minX()), int(placed.minY()));
}

} // namespace plim
