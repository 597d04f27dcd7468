/*
 * Shows and hides the history window, maps its keys to view-model operations and carries out what
 * the model asks for. show() records the target application, resets the model and installs an
 * event filter on the whole application. A key press then goes through eventFilter(),
 * handleKeyDown() and keyStep(), and the resulting step is handed to the model's whenListed(). The
 * model answers through onPaste and onPasteText: the clipboard is written first, then the clip is
 * marked used, then deliver() closes the window and pastes or shows a toast. Escape, lost focus,
 * hide() and a delivery all end in close(), which undoes what show() set up.
 */
#include "app/history/ClipboardPanelController.h"

#include "app/control/AppEnvironment.h"
#include "app/foundation/AppSettings.h"
#include "app/foundation/DesktopWords.h"
#include "app/history/ClipboardPanel.h"
#include "app/history/ClipboardView.h"
#include "model/Error.h"
#include "platform/Clock.h"
#include "platform/Permissions.h"
#include "storage/AssetStore.h"
#include "platform/Workspace.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace plim {

// m_self puts the controller's address behind a shared_ptr. A late callback holds a weak_ptr to it
// and has to check both the lock and the address inside, which the destructor sets to null.
ClipboardPanelController::ClipboardPanelController(AppEnvironment& env, QObject* parent)
    : QObject(parent)
    , m_env(env)
    , m_viewModel(env)
    , m_activate(env.platform().workspace, env.platform().accessibility, env.platform().eventSystem,
          env.platform().scheduler)
    , m_self(std::make_shared<ClipboardPanelController*>(this))
{
    // The model asks for this after it has opened a link or the file manager, so the target
    // application is not activated over what was just opened.
    m_viewModel.onClose = [this] { close(false); };
    m_viewModel.onPaste = [this](const Clip& clip, const QList<ClipAsset>& assets,
                              const PasteboardWriter::ImageText& imageText,
                              Delivery delivery) { paste(clip, assets, imageText, delivery); };
    m_viewModel.onPasteText
        = [this](const QString& text, const Clip& clip, Delivery delivery) { pasteText(text, clip, delivery); };
}

// Clears the shared address first, so a paste outcome arriving later does nothing. Members are
// then destroyed in reverse order of declaration: the panel and its view go before the view model
// they refer to.
ClipboardPanelController::~ClipboardPanelController()
{
    *m_self = nullptr;
    if (m_monitoring) {
        qApp->removeEventFilter(this);
    }
}

ClipboardPanel& ClipboardPanelController::panel()
{
    // The view is created first because the panel takes it over as its content; m_view stays as a
    // plain pointer into the panel.
    if (!m_panel) {
        m_view = new ClipboardView(m_viewModel, m_env);
        m_panel = std::make_unique<ClipboardPanel>(m_view);
        m_panel->onCancel = [this] { handleCancel(); };
        m_panel->onResignKey = [this] { handleResignKey(); };
        // The workspace is asked at each call and the answer is not stored, so a change in the
        // desktop's blending is noticed by a later show.
        m_panel->composites = [&workspace = m_env.platform().workspace] { return workspace.compositesWindows(); };
    }
    return *m_panel;
}

ClipboardView& ClipboardPanelController::view()
{
    // Called for its effect: m_view is null until the panel has been built.
    panel();
    return *m_view;
}

// Answers false before the first show without building the panel.
bool ClipboardPanelController::isVisible() const { return m_panel && m_panel->isVisible(); }

void ClipboardPanelController::toggle()
{
    if (isVisible()) {
        hide();
    } else {
        show();
    }
}

// The target is read before our window comes to the front, since afterwards the frontmost
// application would be this one. It can be called while the window is already open: the state is
// then reset and the window raised again.
void ClipboardPanelController::show()
{
    Workspace& workspace = m_env.platform().workspace;
    const auto frontmost = workspace.frontmostApplication();
    // Opened while one of our own windows is in front, the window still pastes where the user was.
    if (!frontmost || frontmost->processIdentifier != workspace.currentProcessIdentifier()) {
        // With no frontmost application the target becomes empty; when this process is in front,
        // the earlier target is left as it was.
        m_targetApp = frontmost;
    }
    m_viewModel.prepare(m_targetApp);
    // positionPanel() and the use of m_view below need the panel to exist, so it is built here at
    // the latest.
    ClipboardPanel& window = panel();
    positionPanel();
    window.show();
    window.raise();
    // The native window handle is null until the window has been created, which is why it is asked
    // for after show().
    if (QWindow* handle = window.windowHandle()) {
        workspace.bringToFront(*handle);
    }
    // Keys that the key map leaves alone then reach the search field as ordinary typing.
    m_view->searchField()->setFocus(Qt::OtherFocusReason);
    if (!m_monitoring) {
        qApp->installEventFilter(this);
        m_monitoring = true;
    }
}

// For an area of 1920 x 1080 at (0, 0) and a panel of 800 x 500, the gap is 1080 / 3 - 250 = 110
// and the left edge (1920 - 800) / 2 = 560, giving (560, 110).
QPoint ClipboardPanelController::panelOrigin(const QRect& visible, const QSize& size)
{
    const int gap = std::max(visible.height() / 3 - size.height() / 2, 32);
    int top = visible.top() + gap;
    // The bottom limit wins over the gap of 32. In an area 600 high, a panel of 580 gets the gap
    // 32, would end at 612, and is moved up to 20. Top plus height is used because QRect::bottom()
    // is one less than that.
    if (top + size.height() > visible.top() + visible.height()) {
        top = visible.top() + visible.height() - size.height();
    }
    return QPoint(visible.left() + (visible.width() - size.width()) / 2, top);
}

void ClipboardPanelController::positionPanel()
{
    // The pointer may lie on no screen, as in a gap between monitors; the primary screen then
    // serves. With no screen at all the panel keeps its position.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    m_panel->move(panelOrigin(screen->availableGeometry(), m_panel->size()));
}

void ClipboardPanelController::hide() { close(false); }

// Resets the model, then hides the panel. A delete still waiting for undo is carried out here,
// because undo is offered only while the window is open. windowHidden() follows it, so a reload
// set off by the earlier steps is cancelled too.
void ClipboardPanelController::close(bool giveFocusBack)
{
    if (m_monitoring) {
        qApp->removeEventFilter(this);
        m_monitoring = false;
    }
    m_viewModel.dropWaitingKeys();
    m_viewModel.setFocusedStop(std::nullopt);
    m_viewModel.setFilterMenuPresented(false);
    m_viewModel.setConfirmingDeleteAll(false);
    m_viewModel.commitPendingDelete();
    m_viewModel.windowHidden();
    // Read before hide(), which would make it false. A close() on a window already hidden must not
    // pull another application to the front.
    const bool wasVisible = isVisible();
    if (m_panel) {
        m_panel->hide();
    }
    if (giveFocusBack && wasVisible && m_targetApp) {
        m_env.platform().workspace.activate(m_targetApp->processIdentifier);
    }
}

// Each Escape closes one layer: the question, the filter menu or the focused action. Only when the
// model has nothing left to close does the window go, and this is the one path that gives the
// focus back.
void ClipboardPanelController::handleCancel()
{
    if (!m_viewModel.escape()) {
        close(true);
    }
}

void ClipboardPanelController::handleResignKey()
{
    // The window does not hide with the application, so losing the focus is what closes it.
    if (isVisible()) {
        // The user has just put the focus elsewhere, so it is not handed to the target
        // application.
        close(false);
    }
}

// Sees the events of every object in the application while the window is open, so it first narrows
// them to key presses inside this panel. Returning true keeps the key from the widget, returning
// false lets it go on as usual.
bool ClipboardPanelController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_panel) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    // Qt hands a key press to the native window object before the widget; that object is no
    // QWidget and is passed over here, so the press is not handled twice.
    if (widget == nullptr || widget->window() != m_panel.get()) {
        return false;
    }
    if (!m_panel->isActiveWindow()) {
        // The desktop sends the window its keys, so it has the focus, but Qt missed the focus
        // coming in (seen on a second opening): without this, the keys would go unanswered.
        QApplication::setActiveWindow(m_panel.get());
        if (!m_panel->isActiveWindow()) {
            return false;
        }
    }
    // A key press is offered to the focused widget and then to its parents; take it once.
    if (widget != QApplication::focusWidget() && QApplication::focusWidget() != nullptr) {
        // The focused widget was offered this press before its parents, and the key map had its
        // chance then.
        return false;
    }
    return handleKeyDown(static_cast<const QKeyEvent&>(*event));
}

// True means the key is taken from the search field now, even if its step runs later.
bool ClipboardPanelController::handleKeyDown(const QKeyEvent& event)
{
    // Escape never waits: it closes what is open now, and closing drops the keys still waiting.
    if (event.key() == Qt::Key_Escape) {
        handleCancel();
        return true;
    }
    // Whether the key is used is decided from the state at the press; what the step does is
    // settled when it runs.
    std::function<void()> step = keyStep(event);
    if (!step) {
        return false;
    }
    m_viewModel.whenListed(std::move(step));
    return true;
}

// Returns an empty function for a key that is not used. The steps hold the view model by
// reference, and whenListed() queues them inside that same model, so they cannot outlive it.
std::function<void()> ClipboardPanelController::keyStep(const QKeyEvent& event)
{
    // The desktop's words for the keys: Command is Ctrl, Option is Alt, Control is Super.
    const Qt::KeyboardModifiers flags = event.modifiers()
        & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // The mask above drops the keypad flag, so arrows, Enter and the period on the keypad count
    // like the main ones.
    const bool command = flags.testFlag(Qt::ControlModifier);
    const bool option = flags.testFlag(Qt::AltModifier);
    const bool control = flags.testFlag(Qt::MetaModifier);
    // An exact comparison: Ctrl+Shift+R does not count as Ctrl+R. The tests for P and K below
    // leave Shift out, so Ctrl+Shift+P still works.
    const bool commandOnly = flags == Qt::ControlModifier;
    const bool focusActive = m_viewModel.isConfirmingDeleteAll() || m_viewModel.focusedStop().has_value();
    ClipboardViewModel& model = m_viewModel;
    const auto performing = [&model](HistoryAction action) -> std::function<void()> {
        return [&model, action] { model.perform(action); };
    };

    switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (command || option || control) {
            return {};
        }
        const int step = event.key() == Qt::Key_Up ? -1 : +1;
        return [&model, step] { model.moveSelection(step); };
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // Without a focused action or an open question, Left and Right belong to the caret in the
        // search field.
        if (flags != Qt::NoModifier || !focusActive) {
            return {};
        }
        const int step = event.key() == Qt::Key_Left ? -1 : +1;
        return [&model, step] { model.moveFocus(step); };
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // What Return does depends on what is open when it runs.
        return [&model, command, option] {
            // An open menu or question takes Return whatever the modifiers, so Ctrl+Return cannot
            // copy an item behind it. The modifiers are those of the press.
            if (model.isFilterMenuPresented() || model.isConfirmingDeleteAll()) {
                model.activatePrimary();
            } else if (command) {
                model.perform(HistoryAction::copy);
            } else if (option) {
                model.perform(HistoryAction::pasteTextOnly);
            } else {
                model.activatePrimary();
            }
        };
    case Qt::Key_P:
        if (!command || option || control) {
            return {};
        }
        return [&model] { model.toggleFilterMenu(); };
    case Qt::Key_K:
        if (!command || option || control) {
            return {};
        }
        return [&model] { model.toggleActionFocus(); };
    case Qt::Key_Z:
        // Without an item to bring back, the search field's own undo has the key.
        if (!commandOnly || !m_viewModel.pendingDelete()) {
            return {};
        }
        return [&model] { model.undoDelete(); };
    case Qt::Key_X:
        // Delete sits on Super+X; Ctrl+X falls through to the empty result and stays the search
        // field's cut.
        if (flags == Qt::MetaModifier) {
            return performing(HistoryAction::delete_);
        }
        if (flags == (Qt::MetaModifier | Qt::ShiftModifier)) {
            return performing(HistoryAction::deleteAll);
        }
        return {};
    case Qt::Key_R:
        // The nullptr turns into an empty function, the same answer as the {} of the other cases.
        return commandOnly ? performing(HistoryAction::showInFinder) : nullptr;
    case Qt::Key_O:
        return commandOnly ? performing(HistoryAction::openLink) : nullptr;
    case Qt::Key_Period:
        return commandOnly ? performing(HistoryAction::togglePin) : nullptr;
    default:
        return {};
    }
}

void ClipboardPanelController::markUsed(std::int64_t id)
{
    try {
        m_env.repository().touch(id, m_env.platform().clock.now());
    } catch (const Error&) {
        // The item was delivered all the same; only its place in the list stays.
    }
}

std::optional<ClipboardPanelController::TwoStepPayload> ClipboardPanelController::twoStepPayload(
    const Clip& clip, const QList<ClipAsset>& assets, const PasteboardWriter::ImageText& imageText,
    const AssetStore& store)
{
    if (clip.kind != ClipKind::image && clip.kind != ClipKind::mixed) {
        return std::nullopt;
    }
    QString text;
    // Replaced text was composed by the model, stored text is the clip's own; without a text there
    // is nothing to paste in the first step.
    switch (imageText.kind) {
    case PasteboardWriter::ImageText::Kind::replaced:
        text = imageText.text;
        break;
    case PasteboardWriter::ImageText::Kind::stored:
        if (!clip.textContent) {
            return std::nullopt;
        }
        text = *clip.textContent;
        break;
    case PasteboardWriter::ImageText::Kind::none:
        return std::nullopt;
    }
    // Trimming is only for this test; the text goes out with its spaces and line breaks.
    if (text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    const auto original = std::find_if(
        assets.begin(), assets.end(), [](const ClipAsset& asset) { return asset.role == ClipAsset::Role::original; });
    if (original == assets.end()) {
        return std::nullopt;
    }
    // A type recorded in the clip's structured data wins over the one derived from the asset's
    // MIME type.
    std::optional<QString> type;
    if (const auto payload = clip.structured()) {
        type = payload->originalTypeIdentifier;
    }
    // Only a PNG goes in the second step; other pictures are written whole with their text.
    if (type.value_or(PasteboardWriter::typeIdentifier(original->mimeType)) != TwoStepPaster::pictureType) {
        return std::nullopt;
    }
    QString path;
    try {
        path = store.url(original->relativePath);
    } catch (const AssetStore::AssetError&) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // The bytes are read now, so the second step no longer depends on the file still being there.
    QByteArray png = file.readAll();
    if (png.isEmpty()) {
        return std::nullopt;
    }
    return TwoStepPayload { text, std::move(png) };
}

void ClipboardPanelController::paste(const Clip& clip, const QList<ClipAsset>& assets,
    const PasteboardWriter::ImageText& imageText, Delivery delivery)
{
    if (auto payload = twoStepPayload(clip, assets, imageText, m_env.assetStore())) {
        // With the two-step setting off (or no key tap to be had) the paster writes both at once.
        m_env.twoStepPaster().arm(payload->text, payload->png);
        markUsed(clip.id);
        deliver(delivery, true);
        return;
    }
    try {
        m_env.writer().write(clip, assets, imageText);
    } catch (const Error&) {
        m_env.toast().show(QStringLiteral("Original is missing — can't restore this item"),
            ToastOverlay::Style::warning, m_env.pointerScreenLocation());
        // Neither markUsed() nor deliver() runs, so the window stays open and the clip keeps its
        // date.
        return;
    }
    markUsed(clip.id);
    deliver(delivery, false);
}

// The text can differ from what the clip stores, for example when composed from its context; the
// clip only supplies the id to mark as used.
void ClipboardPanelController::pasteText(const QString& text, const Clip& clip, Delivery delivery)
{
    m_env.writer().writeText(text);
    markUsed(clip.id);
    deliver(delivery, false);
}

// Runs after the clipboard has been filled. The window closes first so that it is not in front
// when the paste arrives, and without giving the focus back, since the paste steps below are given
// the target themselves.
void ClipboardPanelController::deliver(Delivery delivery, bool twoStep)
{
    close(false);
    if (delivery == Delivery::copy) {
        m_env.toast().show(twoStep ? DesktopWords::text(QStringLiteral("Copied — paste with ⌘V"))
                                   : QStringLiteral("Copied to the clipboard"),
            ToastOverlay::Style::success, m_env.pointerScreenLocation());
        return;
    }
    // If one of these conditions fails, the ordinary path below takes over and decides from the
    // setting alone. TrustPrompt::none only asks for the state and does not prompt the user.
    if (twoStep && m_env.settings().autoPaste() && m_targetApp
        && m_env.platform().permissions.isProcessTrusted(Permissions::TrustPrompt::none)) {
        // The paster pastes the text itself and carries the picture on after it.
        m_env.twoStepPaster().pasteIntoApp(m_targetApp);
        return;
    }
    const auto paste = m_env.settings().autoPaste() ? ActivateAndPaste::Paste::yes : ActivateAndPaste::Paste::no;
    std::weak_ptr<ClipboardPanelController*> weak = m_self;
    // The outcome may come after the controller is gone, hence the weak pointer. Only
    // userMustPaste needs a message, as the user then has to press the keys.
    m_activate.run(m_targetApp, paste, [weak](ActivateAndPaste::Outcome outcome) {
        const auto self = weak.lock();
        if (!self || !*self || outcome != ActivateAndPaste::Outcome::userMustPaste) {
            return;
        }
        AppEnvironment& env = (*self)->m_env;
        env.toast().show(DesktopWords::text(QStringLiteral("Copied — paste with ⌘V")), ToastOverlay::Style::success,
            env.pointerScreenLocation());
    });
}

} // namespace plim
