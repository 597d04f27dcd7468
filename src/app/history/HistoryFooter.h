#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QHBoxLayout;

namespace plim {

class ClipboardViewModel;
class DeleteAllButton;
class KitMotion;
class OverlayFade;
class UndoStrip;

// The history window's bottom row, 36 high: the undo strip while a deleted item can come back,
// else the keys that work now — the focus hints while a
// stop in the detail pane has the keyboard, else the list hints (browse, paste or copy, text
// only, copy, actions only with an item selected; type and close always) — and at the right
// the delete-all button while there is something it may delete. When the left part turns from
// one of these to another (an item deleted or back, the keyboard into the detail pane or out), it
// fades in over 0.18 s, at once when the desktop asks for less motion. The motion must outlive it.
class HistoryFooter final : public QWidget {
    Q_OBJECT
public:
    HistoryFooter(ClipboardViewModel& model, const KitMotion& motion, QWidget* parent = nullptr);
    ~HistoryFooter() override;

    // The hints shown now, each "Ctrl+P type".
    const QStringList& hints() const { return m_hints; }
    DeleteAllButton* deleteAllButton() const { return m_deleteAll; }
    // The undo strip while a deleted item can come back; null otherwise.
    UndoStrip* undoStrip() const { return m_undoStrip; }
    // The left part's fade.
    const OverlayFade& leftFade() const { return *m_leftFade; }

    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows the hints in order while each fits whole at its own width, and leaves out those that
    // come after: a hint is never squeezed into cut words.
    void fitHints();

    ClipboardViewModel& m_model;
    QWidget* m_left;
    QHBoxLayout* m_leftRow;
    DeleteAllButton* m_deleteAll;
    UndoStrip* m_undoStrip = nullptr;
    QStringList m_hints;
    QStringList m_signature; // of what the left part shows now
    std::unique_ptr<OverlayFade> m_leftFade;
    std::vector<QWidget*> m_hintWidgets; // the key hints of the list, in order
};

} // namespace plim
