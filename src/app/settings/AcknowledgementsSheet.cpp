/*
 * Builds the dialog that shows a bundled text in a read-only area and closes from one button. The
 * constructor takes its contents from text(), which loads them through readText() on first use and
 * keeps them, so later sheets share the same string. readText() gives either the whole decoded
 * file or missingText, never a partly decoded result.
 */
#include "app/settings/AcknowledgementsSheet.h"

#include "app/foundation/Theme.h"
#include "app/kit/KitHeading.h"
#include "app/kit/PaperButton.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace plim {

namespace {

// The text area's rounded well: a chip-coloured fill with a hairline just inside its edge.
class TextWell final : public QWidget {
public:
    // The margin of 1 keeps the content off the hairline that paintEvent() draws along the edge.
    // Adding the content to the layout also makes it a child of the well.
    explicit TextWell(QWidget* content)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(1, 1, 1, 1);
        column->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // A pen 1 wide is centred on its path, so the half-pixel inset keeps the whole stroke
        // inside the widget: at a width of 100 the path runs from 0.5 to 99.5 and the stroke
        // covers 0 to 1 and 99 to 100.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(shape, Theme::fillSubtle().color(*this));
        painter.setPen(QPen(Theme::line().color(*this), 1));
        painter.drawPath(shape);
    }
};

} // namespace

const QString& AcknowledgementsSheet::text()
{
    // The result of a failed read is kept too: once missingText has been returned here, it stays
    // for the rest of the process.
    static const QString loaded = readText(resourcePath);
    return loaded;
}

QString AcknowledgementsSheet::readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return missingText;
    }
    const QByteArray bytes = file.readAll();
    // Stateless makes a sequence cut off at the end of the file count as an error; otherwise the
    // decoder would hold it back for a further call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() does its work only when its result is turned into a string, so this assignment has
    // to come before hasError() is asked.
    QString decoded = decoder.decode(bytes);
    // readAll() cannot report a failure through its return value, so a read that broke off after a
    // successful open shows only in file.error().
    if (decoder.hasError() || file.error() != QFileDevice::NoError) {
        return missingText;
    }
    return decoded;
}

AcknowledgementsSheet::AcknowledgementsSheet(std::function<void()> close, QWidget* parent)
    : QDialog(parent)
    , m_close(std::move(close))
{
    setWindowTitle(QStringLiteral("Acknowledgements"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(620, 520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    column->addWidget(new KitHeading(QStringLiteral("Acknowledgements"), QStringLiteral("Acknowledgements"),
        ThemeFont { 17, ThemeFont::Weight::semibold }, Theme::ink()));

    m_text = new QPlainTextEdit();
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setPlainText(text());
    m_text->setFont(ThemeFont { 11, ThemeFont::Weight::regular, ThemeFont::Design::monospaced }.font());
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Lines keep the breaks they have in the file; longer ones scroll sideways.
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->document()->setDocumentMargin(12);
    m_text->setAccessibleName(QStringLiteral("Acknowledgements text"));
    // The well shows through: the area itself draws no background.
    m_text->viewport()->setAutoFillBackground(false);
    m_text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Text, Theme::ink().color(*this));
    m_text->setPalette(palette);
    column->addWidget(new TextWell(m_text), 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_done = new PaperButton(QStringLiteral("Done"), PaperButtonStyle::Prominence::prominent);
    m_done->setDefault(true);
    m_done->setAutoDefault(true);
    // The callback runs while the dialog is still open, and accept() closes it afterwards. An
    // empty callback is skipped. Escape goes through QDialog's reject() and so does not run
    // m_close.
    connect(m_done, &QPushButton::clicked, this, [this] {
        if (m_close) {
            m_close();
        }
        accept();
    });
    buttons->addWidget(m_done);
    column->addLayout(buttons);
    // Without this the text area, first in the tab order, would take the initial focus.
    m_done->setFocus();
}

void AcknowledgementsSheet::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Theme::card().color(*this));
}

} // namespace plim
