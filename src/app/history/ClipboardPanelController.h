#pragma once

#include "app/control/ActivateAndPaste.h"
#include "app/history/ClipboardViewModel.h"
#include "app/history/Delivery.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;

namespace plim {

class AppEnvironment;
class AssetStore;
class ClipboardPanel;
class ClipboardView;

// Owns the history window and its view model: shows it on the screen that holds the pointer,
// remembers the application that was in front (where a chosen item goes), routes the keyboard
// through the window's key map, and sends a chosen item to the clipboard and, when asked, into
// that application. Closing without choosing gives the focus back to it.
//
// Main thread. Made once; the container must outlive it.
class ClipboardPanelController final : public QObject {
    Q_OBJECT
public:
    explicit ClipboardPanelController(AppEnvironment& env, QObject* parent = nullptr);
    ~ClipboardPanelController() override;

    ClipboardViewModel& viewModel() { return m_viewModel; }
    // Built on first use.
    ClipboardPanel& panel();
    ClipboardView& view();
    bool isVisible() const;

    void show();
    void hide();
    void toggle();

    void paste(const Clip& clip, const QList<ClipAsset>& assets, const PasteboardWriter::ImageText& imageText,
        Delivery delivery);
    void pasteText(const QString& text, const Clip& clip, Delivery delivery);

    // Where the panel goes in the visible area of its screen: its centre a third of the way
    // down, its top at least 32 below the top, its bottom never below the area.
    static QPoint panelOrigin(const QRect& visible, const QSize& size);

    // The window's key map; true when the key was used. A used key waits for the list of this
    // show when that is still on its way (ClipboardViewModel::whenListed).
    bool handleKeyDown(const QKeyEvent& event);

    const std::optional<RunningApplication>& targetApp() const { return m_targetApp; }

    // A picture clip that goes out as its text first and its PNG original after the user's paste:
    // the text the clip is written with and the original's bytes. None for other kinds, a blank
    // text, no PNG original, or an original the store cannot give; such clips are written whole.
    struct TwoStepPayload {
        QString text;
        QByteArray png;
    };
    static std::optional<TwoStepPayload> twoStepPayload(const Clip& clip, const QList<ClipAsset>& assets,
        const PasteboardWriter::ImageText& imageText, const AssetStore& store);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a key of the key map does, or nothing when the key is not the window's.
    std::function<void()> keyStep(const QKeyEvent& event);
    void positionPanel();
    void handleCancel();
    void handleResignKey();
    void close(bool giveFocusBack);
    void deliver(Delivery delivery, bool twoStep);
    void markUsed(std::int64_t id);

    AppEnvironment& m_env;
    ClipboardViewModel m_viewModel;
    ActivateAndPaste m_activate;
    ClipboardView* m_view = nullptr; // owned by the panel
    std::unique_ptr<ClipboardPanel> m_panel;
    bool m_monitoring = false;
    std::optional<RunningApplication> m_targetApp;
    std::shared_ptr<ClipboardPanelController*> m_self;
};

} // namespace plim
