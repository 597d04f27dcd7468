#include "app/history/HistoryDetailView.h"

#include "app/history/HeaderLabel.h"

#include "app/control/AppEnvironment.h"
#include "app/foundation/ApplicationIcon.h"
#include "app/foundation/SymbolImage.h"
#include "app/foundation/Theme.h"
#include "app/history/ClipTrail.h"
#include "app/history/ContextTag.h"
#include "app/history/DetailPreviewText.h"
#include "app/history/ClipboardViewModel.h"
#include "app/history/DashedRule.h"
#include "app/history/ExactTextSwitch.h"
#include "app/history/OverlayFade.h"
#include "app/history/FieldSwitchRow.h"
#include "app/history/FileIcon.h"
#include "app/history/MiddleCutLabel.h"
#include "app/history/RowAppIcon.h"
#include "app/history/HeaderLabel.h"
#include "app/history/ImagePreview.h"
#include "app/history/SendButton.h"
#include "app/history/LooksLikeCode.h"
#include "app/kit/Binding.h"
#include "app/kit/KitLabel.h"
#include "effects/EffectsEnvironment.h"
#include "model/ClipTitle.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace plim {

namespace {

std::optional<QString> rowValue(const QList<HistoryInfoRow>& rows, const QString& label)
{
    for (const HistoryInfoRow& row : rows) {
        if (row.label == label) {
            return row.value;
        }
    }
    return std::nullopt;
}

} // namespace

HistoryDetailView::HistoryDetailView(ClipboardViewModel& model, AppEnvironment& env, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_env(env)
    , m_motion(env.effects().clock, env.effects().scheduler.main(), env.effects().preferences)
    , m_content(new QWidget(this))
    , m_sourceIcon(new QLabel)
    , m_headerLine(new QWidget(m_content))
    , m_title(new HeaderLabel(
          ThemeFont { 11.5, ThemeFont::Weight::semibold }, Theme::ink(), HeaderLabel::Cut::never, m_headerLine))
    , m_document(new HeaderLabel(ThemeFont { 11.5 }, Theme::inkSecondary(), HeaderLabel::Cut::atTheEnd, m_headerLine))
    , m_tag(new ContextTag(m_content))
    , m_exactSwitch(new ExactTextSwitch(Binding<int> { [this] { return m_model.showsExactText() ? 1 : 0; },
                                            [this](int index) { m_model.setShowsExactText(index == 1); } },
          m_motion, m_content))
    , m_previews(new QStackedWidget(m_content))
    , m_textScroll(new QScrollArea(m_previews))
    , m_text(new KitLabel(QString(), Theme::readingFont(), Theme::ink()))
    , m_image(new ImagePreview(env.thumbnails(), m_previews))
    , m_linkPage(new QWidget(m_previews))
    , m_linkBadge(new QLabel(m_linkPage))
    , m_linkHost(new KitLabel(QString(), Theme::linkTitleFont(), Theme::ink(), m_linkPage))
    , m_linkScroll(new QScrollArea(m_linkPage))
    , m_link(new KitLabel(QString(), Theme::codeFont(), Theme::inkSecondary()))
    , m_filesPage(new QWidget(m_previews))
    , m_filesIcon(new QLabel(m_filesPage))
    , m_fileNames(new MiddleCutLabel(2, ThemeFont { 15, ThemeFont::Weight::semibold }, Theme::ink(), m_filesPage))
    , m_filesMore(new KitLabel(QString(), ThemeFont { 11.5 }, Theme::inkTertiary(), m_filesPage))
    , m_trail(new ClipTrail(m_content))
    , m_fieldScroll(new QScrollArea(m_content))
    , m_fields(new QWidget)
    , m_actions(new QWidget(m_content))
    , m_actionColumn(new QVBoxLayout(m_actions))
{
    m_exactSwitch->setToolTip(QStringLiteral("Exact text: what Paste puts on the clipboard, with the fields you keep"));

    // Icon, title and document read as one element: "From <source>, <document>".
    m_sourceIcon->setParent(m_headerLine);
    m_sourceIcon->setFixedSize(int(RowAppIcon::side), int(RowAppIcon::side));
    auto* line = new QHBoxLayout(m_headerLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(7);
    line->addWidget(m_sourceIcon);
    // The title keeps its whole width; the document takes what is left and is cut at its end,
    // never squeezing the title into it.
    line->addWidget(m_title);
    line->addWidget(m_document, 1);
    // Takes the room only while there is no document: the row stays at the leading edge.
    line->addStretch(0);
    m_title->setAccessibleName(QString());
    auto* header = new QHBoxLayout;
    header->setSpacing(7);
    header->addWidget(m_headerLine, 1);
    header->addWidget(m_tag);
    header->addSpacing(8);
    header->addWidget(m_exactSwitch);

    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_textScroll->setWidget(m_text);
    m_textScroll->setWidgetResizable(true);
    m_textScroll->setFrameShape(QFrame::NoFrame);
    m_textScroll->viewport()->setAutoFillBackground(false);
    m_text->setAutoFillBackground(false); // the scroll area turned it on: the well lies below
    m_textScroll->installEventFilter(this);
    m_previews->addWidget(m_textScroll);
    m_previews->addWidget(m_image);

    // A link: its badge, the host it goes to, and the address itself.
    m_linkBadge->setFixedSize(34, 34);
    m_linkBadge->setAccessibleName(QString());
    m_linkHost->setWordWrap(true);
    m_linkHost->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_link->setWordWrap(true);
    m_link->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_link->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A link of any length is there whole: past the pane's height it scrolls.
    m_linkScroll->setWidget(m_link);
    m_linkScroll->setWidgetResizable(true);
    m_linkScroll->setFrameShape(QFrame::NoFrame);
    m_linkScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_linkScroll->viewport()->setAutoFillBackground(false);
    m_link->setAutoFillBackground(false);
    auto* linkColumn = new QVBoxLayout(m_linkPage);
    linkColumn->setContentsMargins(0, 0, 0, 0);
    linkColumn->setSpacing(10);
    linkColumn->addWidget(m_linkBadge, 0, Qt::AlignLeft);
    linkColumn->addWidget(m_linkHost);
    linkColumn->addWidget(m_linkScroll, 1);
    m_previews->addWidget(m_linkPage);

    // Files: the icon, then the name, a path line for each of the first six, and how many more.
    m_filesIcon->setFixedSize(56, 56);
    // The first path may take three lines, the others one; each cut in the middle beyond that.
    for (int i = 0; i < DetailPreviewText::shownFilePaths; ++i) {
        auto* path = new MiddleCutLabel(i == 0 ? 3 : 1, Theme::codeSmallFont(), Theme::inkSecondary(), m_filesPage);
        path->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_filePaths << path;
    }
    auto* filesColumn = new QVBoxLayout;
    filesColumn->setContentsMargins(0, 0, 0, 0);
    filesColumn->setSpacing(4);
    filesColumn->addWidget(m_fileNames);
    for (MiddleCutLabel* path : m_filePaths) {
        filesColumn->addWidget(path);
    }
    filesColumn->addWidget(m_filesMore);
    filesColumn->addStretch(1);
    auto* filesLine = new QHBoxLayout(m_filesPage);
    filesLine->setContentsMargins(0, 0, 0, 0);
    filesLine->setSpacing(14);
    filesLine->addWidget(m_filesIcon, 0, Qt::AlignTop);
    filesLine->addLayout(filesColumn, 1);
    m_previews->addWidget(m_filesPage);
    m_previewFade = std::make_unique<OverlayFade>(*m_previews, m_motion);

    // The buttons keep room for their focus rings around their faces.
    m_actionColumn->setContentsMargins(-SendButton::ringRoom, 0, 0, 0);
    m_actionColumn->setSpacing(8 - 2 * SendButton::ringRoom);
    m_actions->setAccessibleName(QStringLiteral("Actions"));

    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 12, 16, 10);
    column->setSpacing(10);
    column->addLayout(header);
    auto* fieldColumn = new QVBoxLayout(m_fields);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(0);
    m_fields->setAccessibleName(QStringLiteral("Fields Paste includes"));
    m_fieldScroll->setWidget(m_fields);
    m_fieldScroll->setWidgetResizable(true);
    m_fieldScroll->setFrameShape(QFrame::NoFrame);
    m_fieldScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fieldScroll->viewport()->setAutoFillBackground(false);
    m_fields->setAutoFillBackground(false);
    column->addWidget(m_fieldScroll);
    column->addWidget(m_previews, 1);
    column->addWidget(m_trail);
    column->addWidget(new DashedRule(m_content));
    column->addWidget(m_actions);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_content);

    for (auto signal : { &ClipboardViewModel::selectionChanged, &ClipboardViewModel::modeChanged,
             &ClipboardViewModel::targetChanged }) {
        connect(&m_model, signal, this, &HistoryDetailView::refreshUnlessAwaiting);
    }
    connect(&m_model, &ClipboardViewModel::resultsChanged, this, &HistoryDetailView::refreshForResults);
    connect(&m_model, &ClipboardViewModel::detailChanged, this, &HistoryDetailView::refresh);
    refresh();
}

void HistoryDetailView::refreshForResults()
{
    if (!m_model.isDetailLoading()) {
        refresh();
        return;
    }
    // Each typed key brings a list and then its top item's detail: drawn once, when the detail is
    // there, unless it is slower than a frame.
    if (!m_awaitingDetail) {
        m_awaitingDetail = true;
        m_awaitingLimit = m_env.platform().scheduler.main().postAfter(1.0 / 60, [this] { refresh(); });
    }
}

void HistoryDetailView::refreshUnlessAwaiting()
{
    if (!m_awaitingDetail) {
        refresh();
    }
}

HistoryDetailView::Preview HistoryDetailView::choosePreview(
    const ClipSummary& item, bool showsExactText, bool hasExactText)
{
    if (item.hasContext && showsExactText && hasExactText) {
        return Preview::exactText;
    }
    if (item.hasContext && (item.kind == ClipKind::text || item.kind == ClipKind::url || item.kind == ClipKind::file)) {
        return Preview::quote;
    }
    switch (item.kind) {
    case ClipKind::text:
        return Preview::text;
    case ClipKind::image:
    case ClipKind::mixed:
        return Preview::image;
    case ClipKind::url:
        return Preview::link;
    case ClipKind::file:
        return Preview::files;
    }
    return Preview::text;
}

HistoryDetailView::~HistoryDetailView() { m_awaitingLimit.cancel(); }

void HistoryDetailView::refresh()
{
    m_awaitingDetail = false;
    m_awaitingLimit.cancel();
    const auto item = m_model.selectedSummary();
    m_content->setVisible(item.has_value());
    if (!item) {
        return;
    }
    const auto detail = m_model.currentDetail();
    const QList<HistoryInfoRow> rows = m_model.infoRows();
    const auto source = rowValue(rows, QStringLiteral("Source"));
    const auto document = rowValue(rows, QStringLiteral("Document"));
    m_title->setText(source.value_or(title(item->kind)));
    const std::optional<QIcon> application = applicationIcon(m_env.platform().workspace, item->sourceBundle);
    m_headerIcon = application.value_or(QIcon());
    m_sourceIcon->setPixmap(sourceIcon(application, item->kind));
    m_headerLine->setAccessibleName(headerAccessibleName(source, document));
    m_document->setText(document.value_or(QString()));
    m_document->setToolTip(document.value_or(QString()));
    m_document->setVisible(document.has_value());
    m_tag->setVisible(item->hasContext);

    const auto exact = m_model.composedContextText();
    m_exactSwitch->setVisible(item->hasContext);
    m_exactSwitch->setEnabled(item->hasContext && exact.has_value());
    m_exactSwitch->sync();
    m_exactSwitch->setFocusStop(m_model.focusedStop() == ActionStop::exactText());

    const QString text = detail && detail->displayText ? *detail->displayText : item->preview;
    const bool truncated = detail && detail->isTextTruncated;
    const Preview previous = m_preview;
    m_preview = choosePreview(*item, m_model.showsExactText(), exact.has_value());
    // The same item's other view, after the switch: it fades in where the last one was.
    if (item->id == m_previewItem && (previous == Preview::exactText) != (m_preview == Preview::exactText)) {
        m_previewFade->enterAgain();
    }
    m_previewItem = item->id;
    showInWell(m_preview == Preview::exactText);
    m_text->setColor(Theme::ink());
    switch (m_preview) {
    case Preview::exactText:
        // What Paste puts on the clipboard, exactly: nothing trimmed, no mark.
        m_text->setFont(Theme::codeSmallFont().font());
        m_text->setText(*exact);
        m_previews->setCurrentWidget(m_textScroll);
        break;
    case Preview::quote:
        m_text->setFont(Theme::quoteFont().font());
        m_text->setText(DetailPreviewText::quote(text, truncated));
        m_previews->setCurrentWidget(m_textScroll);
        break;
    case Preview::text: {
        const DetailPreviewText::Plain shown = DetailPreviewText::plain(text, truncated);
        m_text->setFont((!shown.isEmpty && looksLikeCode(DetailPreviewText::trimmed(text)) ? Theme::codeFont()
                                                                                             : Theme::readingFont())
                            .font());
        m_text->setColor(shown.isEmpty ? Theme::inkTertiary() : Theme::ink());
        m_text->setText(shown.text);
        m_previews->setCurrentWidget(m_textScroll);
        break;
    }
    case Preview::image: {
        const auto original = m_model.originalAsset();
        const bool captioned = item->hasContext || item->kind == ClipKind::mixed;
        const QString caption = DetailPreviewText::trimmed(text);
        m_image->present(ImagePreview::LoadKey { item->thumbnailPath,
                             original ? std::optional<QString>(original->relativePath) : std::nullopt },
            captioned && !caption.isEmpty() ? std::optional<QString>(caption) : std::nullopt);
        m_previews->setCurrentWidget(m_image);
        break;
    }
    case Preview::link: {
        const QString raw = ClipboardViewModel::linkText(*item, detail ? std::optional<Clip>(detail->clip) : std::nullopt)
                                .value_or(item->preview);
        const std::optional<QString> host = DetailPreviewText::linkHost(raw);
        m_linkHost->setText(host.value_or(QString()));
        m_linkHost->setVisible(host.has_value());
        m_link->setText(DetailPreviewText::trimmed(raw));
        m_linkBadge->setPixmap(linkBadge());
        m_previews->setCurrentWidget(m_linkPage);
        break;
    }
    case Preview::files: {
        QList<QUrl> urls;
        if (detail) {
            if (const auto payload = detail->clip.structured(); payload && payload->fileURLs) {
                for (const QString& text : *payload->fileURLs) {
                    const QUrl url(text, QUrl::StrictMode);
                    if (url.isValid() && !url.isRelative()) {
                        urls.append(url);
                    }
                }
            }
        }
        const DetailPreviewText::Files shown = DetailPreviewText::files(urls, ClipTitle::title(*item), QDir::homePath());
        m_filesIconShown = fileIcon(shown.name, m_env.platform().workspace);
        m_filesIcon->setPixmap(m_filesIconShown.pixmap(QSize(56, 56), devicePixelRatioF()));
        m_fileNames->setFullText(shown.name);
        for (qsizetype i = 0; i < m_filePaths.size(); ++i) {
            m_filePaths[i]->setFullText(shown.paths.value(i));
            m_filePaths[i]->setVisible(i < shown.paths.size());
        }
        m_filesMore->setText(shown.more.value_or(QString()));
        m_filesMore->setVisible(shown.more.has_value());
        m_previews->setCurrentWidget(m_filesPage);
        break;
    }
    }

    rebuildFields();
    m_fieldScroll->setVisible(m_preview == Preview::exactText && !m_fieldSwitches.isEmpty());

    m_trail->present(item->kind, rows);
    rebuildActions();
}

QString HistoryDetailView::symbolFor(HistoryAction action, bool pinned, bool canAutoPaste)
{
    switch (action) {
    case HistoryAction::paste:
        return canAutoPaste ? QStringLiteral("arrow.down.to.line") : QStringLiteral("doc.on.doc");
    case HistoryAction::togglePin:
        return pinned ? QStringLiteral("pin.slash") : QStringLiteral("pin");
    default:
        return symbol(action);
    }
}

void HistoryDetailView::rebuildActions()
{
    const auto item = m_model.selectedSummary();
    const bool pinned = item && item->isPinned;
    QStringList titles;
    const QList<HistoryAction> actions = m_model.detailActions();
    for (const HistoryAction action : actions) {
        titles << title(action, pinned, m_model.targetAppName(), m_model.canAutoPaste());
    }
    // The paste button carries the icon of the application the paste goes to, when it has one.
    const std::optional<QIcon> targetIcon
        = m_model.canAutoPaste() ? applicationIcon(m_env.platform().workspace, m_model.targetAppBundle()) : std::nullopt;
    const QString targetSignature = targetIcon ? m_model.targetAppBundle().value_or(QString()) : QString();
    if (titles != m_actionSignature || targetSignature != m_targetIconSignature) {
        m_actionSignature = titles;
        m_targetIconSignature = targetSignature;
        while (QLayoutItem* old = m_actionColumn->takeAt(0)) {
            if (QLayout* line = old->layout()) {
                while (QLayoutItem* inner = line->takeAt(0)) {
                    if (QWidget* widget = inner->widget()) {
                        widget->hide();
                        widget->deleteLater(); // may be the button being clicked
                    }
                    delete inner;
                }
            }
            delete old;
        }
        m_actionButtons.clear();
        // First line: paste and "Text only" at the left; second: the tools, then delete at the
        // right end.
        auto* sending = new QHBoxLayout;
        sending->setSpacing(8 - 2 * SendButton::ringRoom);
        auto* tools = new QHBoxLayout;
        tools->setSpacing(6 - 2 * SendButton::ringRoom);
        for (qsizetype i = 0; i < actions.size(); ++i) {
            const HistoryAction action = actions[i];
            const QString symbolName = symbolFor(action, pinned, m_model.canAutoPaste());
            const bool appIcon = action == HistoryAction::paste && targetIcon.has_value();
            auto* button = new SendButton(
                action, titles[i], symbolName, m_actions, appIcon ? targetIcon : std::nullopt);
            connect(button, &QAbstractButton::clicked, this, [this, action] { m_model.perform(action); });
            m_actionButtons << button;
            const SendButton::Role role = button->role();
            if (role == SendButton::Role::primary || role == SendButton::Role::labeled) {
                sending->addWidget(button);
            } else {
                if (role == SendButton::Role::destructive) {
                    tools->addSpacing(12 - 2 * SendButton::ringRoom);
                    tools->addStretch(1);
                }
                tools->addWidget(button);
            }
        }
        sending->addStretch(1);
        m_actionColumn->addLayout(sending);
        m_actionColumn->addLayout(tools);
    }
    const auto stop = m_model.focusedStop();
    for (SendButton* button : m_actionButtons) {
        button->setFocusStop(stop == ActionStop::forAction(button->action()));
    }
}

void HistoryDetailView::rebuildFields()
{
    const auto rows = m_model.fieldRows();
    QList<SourceField> fields;
    for (const auto& row : rows) {
        fields << row.first;
    }
    if (fields != fieldSwitches()) {
        auto* column = static_cast<QVBoxLayout*>(m_fields->layout());
        while (QLayoutItem* old = column->takeAt(0)) {
            if (QWidget* widget = old->widget()) {
                widget->hide();
                widget->deleteLater(); // may be the row being clicked
            }
            delete old;
        }
        m_fieldSwitches.clear();
        for (const SourceField field : fields) {
            auto* row = new FieldSwitchRow(
                field, [this, field](bool on) { m_model.toggleField(field, on); }, m_fields);
            column->addWidget(row);
            m_fieldSwitches.push_back(row);
        }
        column->addStretch(1);
    }
    // Five rows show at once; the list scrolls beyond that.
    const int shown = int(std::min<qsizetype>(rows.size(), visibleFieldRows));
    m_fieldScroll->setFixedHeight(shown * int(FieldSwitchRow::rowHeight));
    const auto detail = m_model.currentDetail();
    const auto stop = m_model.focusedStop();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        FieldSwitchRow* row = m_fieldSwitches[i];
        const bool focused = stop == ActionStop::forField(row->field());
        row->present(rows[i].second, detail && detail->includedFields.contains(row->field()), focused);
        if (focused && stop != m_fieldScrolledFor) {
            m_fieldScroll->ensureWidgetVisible(row, 0, 0);
        }
    }
    m_fieldScrolledFor = stop;
}

QList<SourceField> HistoryDetailView::fieldSwitches() const
{
    QList<SourceField> fields;
    for (const FieldSwitchRow* row : m_fieldSwitches) {
        fields << row->field();
    }
    return fields;
}

const FieldSwitchRow* HistoryDetailView::fieldRow(SourceField field) const
{
    for (const FieldSwitchRow* row : m_fieldSwitches) {
        if (row->field() == field) {
            return row;
        }
    }
    return nullptr;
}

bool HistoryDetailView::isFieldOn(SourceField field) const
{
    const FieldSwitchRow* row = fieldRow(field);
    return row && row->isOn();
}

void HistoryDetailView::clickField(SourceField field)
{
    for (FieldSwitchRow* row : m_fieldSwitches) {
        if (row->field() == field) {
            row->click();
            return;
        }
    }
}

QString HistoryDetailView::headerTitle() const { return m_title->text(); }

QString HistoryDetailView::headerAccessibleName(
    const std::optional<QString>& source, const std::optional<QString>& document)
{
    QStringList parts;
    if (source) {
        parts << QStringLiteral("From ") + *source;
    }
    if (document) {
        parts << *document;
    }
    return parts.join(QStringLiteral(", "));
}

QString HistoryDetailView::headerAccessibleName() const { return m_headerLine->accessibleName(); }

QString HistoryDetailView::previewText() const
{
    QStringList shown;
    if (m_previews->currentWidget() == m_filesPage) {
        shown << m_fileNames->fullText();
        for (const MiddleCutLabel* path : m_filePaths) {
            if (!path->isHidden()) {
                shown << path->fullText();
            }
        }
        if (!m_filesMore->isHidden() && !m_filesMore->text().isEmpty()) {
            shown << m_filesMore->text();
        }
        return shown.join(u'\n');
    }
    if (m_previews->currentWidget() == m_linkPage) {
        for (const KitLabel* label : { m_linkHost, m_link }) {
            if (!label->isHidden() && !label->text().isEmpty()) {
                shown << label->text();
            }
        }
        return shown.join(u'\n');
    }
    return m_text->text();
}

void HistoryDetailView::showInWell(bool well)
{
    // The exact text sits in a well of its own, 10 points in, drawn behind the scroll area by
    // eventFilter; the other texts on the pane.
    m_textScroll->update();
    m_text->setContentsMargins(well ? QMargins(10, 10, 10, 10) : QMargins());
    m_textScroll->setAccessibleName(well ? QStringLiteral("Exact text") : QString());
}

bool HistoryDetailView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_textScroll && event->type() == QEvent::Paint && m_preview == Preview::exactText) {
        // Under the viewport, which is left unfilled, and the scroll bar: the well's rounded
        // corners show around both.
        QPainter painter(m_textScroll);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath well;
        well.addRoundedRect(QRectF(m_textScroll->rect()), Theme::controlRadius, Theme::controlRadius);
        painter.fillPath(well, Theme::well().color(*this));
    }
    return QWidget::eventFilter(watched, event);
}

QPixmap HistoryDetailView::headerIconShown() const { return m_sourceIcon->pixmap(); }

QPixmap HistoryDetailView::sourceIcon(const std::optional<QIcon>& application, ClipKind kind) const
{
    const qreal scale = devicePixelRatioF();
    QPixmap square(QSizeF(RowAppIcon::side * scale, RowAppIcon::side * scale).toSize());
    square.setDevicePixelRatio(scale);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize side(int(RowAppIcon::side), int(RowAppIcon::side));
    RowAppIcon::paint(painter, QRectF(QPointF(0, 0), QSizeF(side)),
        application ? application->pixmap(side, scale) : QPixmap(), kind, Theme::faintFill().color(*this),
        Theme::inkSecondary().color(*this));
    return square;
}

QPixmap HistoryDetailView::linkBadge() const
{
    // The link symbol on a soft accent disc, 34 points across.
    const qreal scale = devicePixelRatioF();
    QPixmap badge(QSize(34, 34) * scale);
    badge.setDevicePixelRatio(scale);
    badge.fill(Qt::transparent);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::accentSoft().color(*this));
    painter.drawEllipse(QRectF(0, 0, 34, 34));
    SymbolImage::paint(painter, QRectF(0, 0, 34, 34), QStringLiteral("link"), 16, Theme::accent().color(*this));
    return badge;
}

bool HistoryDetailView::showsTextAsCode() const
{
    return m_previews->currentWidget() == m_textScroll && m_text->font() == Theme::codeFont().font();
}

bool HistoryDetailView::exactTextSwitchEnabled() const { return m_exactSwitch->isEnabled(); }

bool HistoryDetailView::hasContextTag() const { return m_tag->isVisibleTo(this); }

QStringList HistoryDetailView::actionTitles() const { return m_actionSignature; }

void HistoryDetailView::clickAction(int index)
{
    if (index >= 0 && index < m_actionButtons.size()) {
        m_actionButtons[index]->click();
    }
}

} // namespace plim
