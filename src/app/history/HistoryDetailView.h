#pragma once

#include "app/history/ActionStop.h"
#include "app/kit/KitMotion.h"
#include "model/ClipSummary.h"
#include "model/SourceField.h"
#include "platform/Scheduler.h"

#include <QIcon>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;

namespace plim {

class AppEnvironment;
class ClipboardViewModel;
class ClipTrail;
class SendButton;
class ImagePreview;
class KitLabel;
class MiddleCutLabel;
class HeaderLabel;
class FieldSwitchRow;
class ExactTextSwitch;
class ContextTag;
class OverlayFade;

// The detail pane beside the history list: where the selected item came from (with a context
// tag and the switch between the preview and the exact text for an item copied with context),
// the preview of its content, the trail of facts about it, and its actions as buttons. Blank
// without a selection. While the item's detail loads it shows what the list knows, and it is
// rebuilt when the detail arrives. Switching between the preview and the exact text fades the
// new one in over 0.18 s, at once when the desktop asks for less motion.
class HistoryDetailView final : public QWidget {
    Q_OBJECT
public:
    // Which preview the pane shows, in the order the rules are tried.
    enum class Preview { exactText, quote, text, image, link, files };

    HistoryDetailView(ClipboardViewModel& model, AppEnvironment& env, QWidget* parent = nullptr);
    ~HistoryDetailView() override;

    static Preview choosePreview(const ClipSummary& item, bool showsExactText, bool hasExactText);

    Preview preview() const { return m_preview; }
    // What the pane shows now, for the tests and for screen readers.
    QString headerTitle() const;
    QString previewText() const;
    bool exactTextSwitchEnabled() const;
    const ExactTextSwitch& exactTextSwitch() const { return *m_exactSwitch; }
    const OverlayFade& previewFade() const { return *m_previewFade; }
    // Whether the text preview sets its text as code.
    bool showsTextAsCode() const;
    bool hasContextTag() const;
    const ClipTrail& trail() const { return *m_trail; }
    // The source application's icon beside the header's title; null without one (the kind's
    // symbol is shown instead).
    QIcon headerIcon() const { return m_headerIcon; }
    // What the header shows beside its title.
    QPixmap headerIconShown() const;
    // What a screen reader says for the header: "From " the source, the document.
    QString headerAccessibleName() const;
    // The icon of the files preview: that of the first file's type.
    QIcon filesIcon() const { return m_filesIconShown; }
    ImagePreview* imagePreview() const { return m_image; }
    // The switches of the context fields the exact text may keep, shown with the exact text.
    QList<SourceField> fieldSwitches() const;
    const FieldSwitchRow* fieldRow(SourceField field) const;
    // How many field rows show before the list scrolls.
    static constexpr int visibleFieldRows = 5;
    bool isFieldOn(SourceField field) const;
    void clickField(SourceField field);
    // The send row's buttons, by title, and the buttons themselves in the same order.
    QStringList actionTitles() const;
    const QList<SendButton*>& actionButtons() const { return m_actionButtons; }
    void clickAction(int index);
    // The symbol of an action's button: the paste button's follows where the paste goes, the
    // pin button's whether the item is pinned ("pin.slash" to unpin).
    static QString symbolFor(HistoryAction action, bool pinned, bool canAutoPaste);

    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A new list whose selected item's detail is on its way: the pane waits for the detail and
    // draws once, or after a frame's time shows what the list knows.
    void refreshForResults();
    void refreshUnlessAwaiting();

    static QString headerAccessibleName(const std::optional<QString>& source, const std::optional<QString>& document);
    void rebuildActions();
    void rebuildFields();
    void showInWell(bool well);
    // The source header's icon: the application's, else the kind's symbol on a faint square.
    QPixmap sourceIcon(const std::optional<QIcon>& application, ClipKind kind) const;
    QPixmap linkBadge() const;

    ClipboardViewModel& m_model;
    AppEnvironment& m_env;
    KitMotion m_motion;
    QWidget* m_content;
    QLabel* m_sourceIcon;
    QIcon m_headerIcon;
    QWidget* m_headerLine;
    HeaderLabel* m_title;
    HeaderLabel* m_document;
    ContextTag* m_tag;
    int m_exactIndex = 0;
    ExactTextSwitch* m_exactSwitch;
    QStackedWidget* m_previews;
    QScrollArea* m_textScroll;
    KitLabel* m_text;
    ImagePreview* m_image;
    QWidget* m_linkPage;
    QLabel* m_linkBadge;
    KitLabel* m_linkHost;
    QScrollArea* m_linkScroll;
    KitLabel* m_link;
    QWidget* m_filesPage;
    QLabel* m_filesIcon;
    MiddleCutLabel* m_fileNames;
    QList<MiddleCutLabel*> m_filePaths;
    KitLabel* m_filesMore;
    QIcon m_filesIconShown;
    ClipTrail* m_trail;
    QScrollArea* m_fieldScroll;
    QWidget* m_fields;
    QList<FieldSwitchRow*> m_fieldSwitches;
    std::optional<ActionStop> m_fieldScrolledFor;
    QWidget* m_actions;
    QVBoxLayout* m_actionColumn;
    QList<SendButton*> m_actionButtons;
    QStringList m_actionSignature;
    QString m_targetIconSignature;
    Preview m_preview = Preview::text;
    std::int64_t m_previewItem = 0;
    std::unique_ptr<OverlayFade> m_previewFade;
    bool m_awaitingDetail = false;
    TaskHandle m_awaitingLimit;
};

} // namespace plim
