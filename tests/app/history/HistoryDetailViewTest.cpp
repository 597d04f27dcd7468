#include "HistoryWindowFixture.h"

#include "app/foundation/ShortcutText.h"
#include "app/foundation/Theme.h"
#include "app/foundation/ThumbnailLoader.h"
#include "app/history/ClipboardView.h"
#include "app/history/ContextTag.h"
#include "app/history/DetailPreviewText.h"
#include "app/history/ExactTextSwitch.h"
#include "app/kit/SegmentedChips.h"
#include "app/history/HistoryFooter.h"
#include "app/history/OverlayFade.h"
#include "app/history/FieldSwitchRow.h"
#include "app/history/FileIcon.h"
#include "app/history/HeaderLabel.h"
#include "app/history/HistoryDetailView.h"
#include "app/history/ImagePreview.h"
#include "app/history/LooksLikeCode.h"
#include "app/history/MiddleCutLabel.h"
#include "app/history/SendButton.h"
#include "app/history/SmallSwitchStyle.h"
#include "app/kit/KitTestSupport.h"
#include "model/ClipStructuredPayload.h"
#include "storage/AssetStore.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAccessible>
#include <QBuffer>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <tuple>
#include <vector>

namespace plim::test {
namespace {

using Preview = HistoryDetailView::Preview;

struct PreviewCase {
    const char* name;
    ClipKind kind;
    bool context;
    bool showsExactText;
    bool hasExactText;
    Preview preview;
};

class PreviewChoiceTest : public ::testing::TestWithParam<PreviewCase> { };

TEST_P(PreviewChoiceTest, PicksTheViewForTheItem)
{
    ClipSummary item;
    item.kind = GetParam().kind;
    item.hasContext = GetParam().context;
    EXPECT_EQ(HistoryDetailView::choosePreview(item, GetParam().showsExactText, GetParam().hasExactText),
        GetParam().preview);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PreviewChoiceTest,
    ::testing::Values(PreviewCase { "Text", ClipKind::text, false, false, false, Preview::text },
        PreviewCase { "TextWithContext", ClipKind::text, true, false, true, Preview::quote },
        PreviewCase { "ExactText", ClipKind::text, true, true, true, Preview::exactText },
        PreviewCase { "ExactTextNotLoaded", ClipKind::text, true, true, false, Preview::quote },
        PreviewCase { "LinkWithContext", ClipKind::url, true, false, true, Preview::quote },
        PreviewCase { "Link", ClipKind::url, false, false, false, Preview::link },
        PreviewCase { "Files", ClipKind::file, false, false, false, Preview::files },
        PreviewCase { "Picture", ClipKind::image, false, false, false, Preview::image },
        PreviewCase { "PictureWithContext", ClipKind::image, true, false, true, Preview::image },
        PreviewCase { "PictureWithContextExact", ClipKind::image, true, true, true, Preview::exactText },
        PreviewCase { "Mixed", ClipKind::mixed, false, false, false, Preview::image }),
    [](const auto& info) { return std::string(info.param.name); });

struct CodeCase {
    const char* name;
    const char* text;
    bool code;
};

class LooksLikeCodeTest : public ::testing::TestWithParam<CodeCase> { };

TEST_P(LooksLikeCodeTest, FindsTheMarkersOfCodeAnywhere)
{
    EXPECT_EQ(looksLikeCode(QString::fromUtf8(GetParam().text)), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Texts, LooksLikeCodeTest,
    ::testing::Values(CodeCase { "Prose", "Meet me at the station at noon.", false },
        CodeCase { "Brace", "if (x) { y(); }", true }, CodeCase { "SemicolonInProse", "one; two", true },
        CodeCase { "Arrow", "a => b", true }, CodeCase { "FuncNeedsItsSpace", "function", false },
        CodeCase { "Func", "func main()", true }, CodeCase { "DefInsideAWord", "undef x", true },
        CodeCase { "ClosingTag", "<b>bold</b>", true }, CodeCase { "TracebackCaseMatters", "traceback", false },
        CodeCase { "Traceback", "Traceback (most recent call last):", true },
        CodeCase { "ErrorColon", "TypeError: x", true }, CodeCase { "AndWithoutSpaces", "a&&b", false },
        CodeCase { "And", "make && make install", true }, CodeCase { "Dashes", "rm --force", true },
        CodeCase { "Empty", "", false }),
    [](const auto& info) { return std::string(info.param.name); });

struct FileTypeCase {
    const char* name;
    const char* file;
    const char* type;
};

class FileTypeTest : public ::testing::TestWithParam<FileTypeCase> { };

TEST_P(FileTypeTest, TheExtensionOfTheLastComponentNamesTheType)
{
    EXPECT_EQ(fileContentType(QString::fromUtf8(GetParam().file)), QString::fromUtf8(GetParam().type));
}

INSTANTIATE_TEST_SUITE_P(Names, FileTypeTest,
    ::testing::Values(FileTypeCase { "Pdf", "report.pdf", "application/pdf" },
        FileTypeCase { "UpperCase", "PHOTO.PNG", "image/png" },
        FileTypeCase { "LastDotCounts", "notes.tar.gz", "application/gzip" },
        FileTypeCase { "NoExtension", "README", "application/octet-stream" },
        FileTypeCase { "DotInTheFolderOnly", "v1.2/README", "application/octet-stream" },
        FileTypeCase { "UnknownExtension", "data.zzqqx", "application/octet-stream" },
        FileTypeCase { "EndsInADot", "draft.", "application/octet-stream" }),
    [](const auto& info) { return std::string(info.param.name); });

class HistoryDetailViewTest : public ::testing::Test, public HistoryWindowFixture {
protected:
    HistoryDetailViewTest()
    {
        view = std::make_unique<ClipboardView>(*model, *env);
        view->resize(760, 480);
    }
    ~HistoryDetailViewTest() override { view.reset(); }

    HistoryDetailView& pane() { return *view->detail(); }

    void open()
    {
        model->prepare(std::nullopt);
        settle();
    }

    // A picture clip of one colour with its thumbnail, both files in the asset store.
    std::int64_t addPicture(Qt::GlobalColor colour, int order)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const AssetStore& store = env->assetStore();
        const auto original = store.storeOriginal(png, QStringLiteral("png"));
        const auto thumbnail = store.storeThumbnail(png, original.contentHash, QStringLiteral("png"));
        NewClip clip;
        clip.uuid = QUuid::createUuid();
        clip.kind = ClipKind::image;
        clip.contentHash = original.contentHash;
        clip.copiedAt = now.addingSeconds(-100 + order);
        NewClipAsset originalAsset;
        originalAsset.role = ClipAsset::Role::original;
        originalAsset.mimeType = QStringLiteral("image/png");
        originalAsset.relativePath = original.relativePath;
        originalAsset.contentHash = original.contentHash;
        originalAsset.byteSize = original.byteSize;
        NewClipAsset thumbnailAsset = originalAsset;
        thumbnailAsset.role = ClipAsset::Role::thumbnail;
        thumbnailAsset.relativePath = thumbnail.relativePath;
        clip.assets = { originalAsset, thumbnailAsset };
        return env->repository().insert(clip).id;
    }

    // A text clip copied from `application`'s window `window` `secondsAgo` seconds ago; with
    // context when it holds what was selected.
    std::int64_t addFrom(const QString& application, const QString& window, const QString& text, bool withContext,
        double secondsAgo)
    {
        NewClip clip;
        clip.uuid = QUuid::createUuid();
        clip.kind = ClipKind::text;
        clip.textContent = text;
        if (withContext) {
            clip.selectedText = text;
        }
        clip.contentHash = text;
        clip.copiedAt = now.addingSeconds(-secondsAgo);
        ClipStructuredPayload payload;
        SourceContext context;
        context.kind = SourceContext::Kind::element;
        context.appName = application;
        context.windowTitle = window;
        context.visibleText = text;
        payload.context = context;
        clip.structured = payload;
        return env->repository().insert(clip).id;
    }

    // A clip of the files at `urls`, copied `secondsAgo` seconds ago.
    std::int64_t addFiles(const QStringList& urls, double secondsAgo)
    {
        NewClip clip;
        clip.uuid = QUuid::createUuid();
        clip.kind = ClipKind::file;
        clip.contentHash = urls.join(u'\n');
        clip.copiedAt = now.addingSeconds(-secondsAgo);
        ClipStructuredPayload payload;
        payload.fileURLs = urls;
        clip.structured = payload;
        return env->repository().insert(clip).id;
    }

    static std::optional<QRgb> colourOf(const ImagePreview& preview)
    {
        return preview.image() ? std::optional<QRgb>(preview.image()->pixel(0, 0) & 0xFFFFFF) : std::nullopt;
    }

    std::unique_ptr<ClipboardView> view;
};

// A labelled button at its own size shows its whole title: drawn at that width and drawn with room
// to spare, the title looks the same. A width a pixel short cut "Copy" to "Co…".
struct SendButtonTitleCase {
    const char* name;
    HistoryAction action;
    QString title;
};

class SendButtonTitleTest : public ::testing::TestWithParam<SendButtonTitleCase> { };

TEST_P(SendButtonTitleTest, ItsOwnSizeHoldsTheWholeTitle)
{
    const SendButtonTitleCase& c = GetParam();
    SendButton button(c.action, c.title, HistoryDetailView::symbolFor(c.action, false, false), nullptr);
    const QSize hint = button.sizeHint();
    button.resize(hint);
    const QImage fitted = button.grab().toImage();
    button.resize(hint + QSize(80, 0));
    const QImage roomy = button.grab().toImage();
    // The title sits at the left; the paste button's key cap follows the right edge, so only what
    // lies left of it is compared.
    const int compared = hint.width() - SendButton::ringRoom - (button.role() == SendButton::Role::primary ? 40 : 12);
    const QRect titleArea(0, 0, compared, hint.height());
    EXPECT_EQ(fitted.copy(titleArea), roomy.copy(titleArea)) << "the title is cut at the button's own width";
}

INSTANTIATE_TEST_SUITE_P(Titles, SendButtonTitleTest,
    ::testing::Values(SendButtonTitleCase { "Copy", HistoryAction::paste, QStringLiteral("Copy") },
        SendButtonTitleCase { "PasteTo", HistoryAction::paste, QStringLiteral("Paste to PlimQtSample") },
        SendButtonTitleCase { "TextOnly", HistoryAction::pasteTextOnly, QStringLiteral("Paste text only") }),
    [](const auto& info) { return std::string(info.param.name); });

// A button's symbol is drawn in the ink of its label: on the accent for paste, the danger colour
// for delete, the text's ink on a tool.
struct SendButtonInkCase {
    const char* name;
    HistoryAction action;
    ThemeColor ink;
};

class SendButtonInkTest : public ::testing::TestWithParam<SendButtonInkCase> { };

TEST_P(SendButtonInkTest, TheSymbolTakesTheLabelsInk)
{
    const SendButtonInkCase& c = GetParam();
    SendButton button(c.action, QStringLiteral("Copy"), HistoryDetailView::symbolFor(c.action, false, false), nullptr);
    button.resize(button.sizeHint());
    const QImage shown = button.grab().toImage();
    // The symbol's square: at the left of a labelled face, in the middle of a square one.
    const int ring = SendButton::ringRoom;
    const QRect square = button.role() == SendButton::Role::primary
        ? QRect(ring + 10, ring, 14, shown.height() - 2 * ring)
        : QRect(ring, ring, shown.width() - 2 * ring, shown.height() - 2 * ring);
    const QRgb ink = c.ink.color(button).rgb();
    int inked = 0;
    for (int y = square.top(); y <= square.bottom(); ++y) {
        for (int x = square.left(); x <= square.right(); ++x) {
            inked += (shown.pixel(x, y) & 0xFFFFFF) == (ink & 0xFFFFFF) ? 1 : 0;
        }
    }
    EXPECT_GE(inked, 8) << "the symbol is not drawn in " << qPrintable(QColor(ink).name());
}

INSTANTIATE_TEST_SUITE_P(Roles, SendButtonInkTest,
    ::testing::Values(SendButtonInkCase { "Paste", HistoryAction::paste, Theme::onAccent() },
        SendButtonInkCase { "Pin", HistoryAction::togglePin, Theme::ink() },
        SendButtonInkCase { "Delete", HistoryAction::delete_, Theme::danger() }),
    [](const auto& info) { return std::string(info.param.name); });

// The source header's lines in a window of its own width and in a wider one, with and without the
// context tag and switch: the title always reads whole; the document reads whole where the row
// has room for it, and where it has not it is cut at its end with an ellipsis (a plain label cut
// "Plim Qt Sample" in the middle of its sixth letter, with no mark that anything was left out).
// No line's ink runs into its last column, and the tag keeps its sides free of its word.
struct HeaderCase {
    const char* name;
    int viewWidth;
    bool withContext;
    bool documentWhole;
};

class HeaderLinesTest : public HistoryDetailViewTest, public ::testing::WithParamInterface<HeaderCase> { };

TEST_P(HeaderLinesTest, EachLineReadsWholeOrCutAtItsEnd)
{
    const HeaderCase& c = GetParam();
    const QString source = QStringLiteral("PlimQtSample");
    const QString document = QStringLiteral("Plim Qt Sample");
    addFrom(source, document, QStringLiteral("Apple"), c.withContext, 1);
    view->resize(c.viewWidth, 480);
    open();
    view->show();
    settle();
    ASSERT_EQ(pane().hasContextTag(), c.withContext);

    const auto line = [&](const QString& text) -> HeaderLabel* {
        for (HeaderLabel* label : pane().findChildren<HeaderLabel*>()) {
            if (label->text() == text) {
                return label;
            }
        }
        return nullptr;
    };
    const auto lastColumnIsBlank = [](QWidget& widget) {
        const QImage image = widget.grab().toImage();
        const QColor blank = image.pixelColor(image.width() - 1, 0);
        for (int y = 0; y < image.height(); ++y) {
            if (!near(image.pixelColor(image.width() - 1, y), blank, 8)) {
                return false;
            }
        }
        return true;
    };
    HeaderLabel* title = line(source);
    HeaderLabel* doc = line(document);
    ASSERT_TRUE(title && doc);
    EXPECT_EQ(title->shownText(), source);
    EXPECT_GE(title->width(), QFontMetricsF(title->font()).horizontalAdvance(source));
    EXPECT_TRUE(lastColumnIsBlank(*title)) << "the title runs to its edge";
    const QString shown = doc->shownText();
    if (c.documentWhole) {
        EXPECT_EQ(shown, document);
    } else {
        ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(document.startsWith(shown.chopped(1))) << shown.toStdString();
        EXPECT_GT(shown.size(), 1) << "no room left for the document at all";
        EXPECT_EQ(doc->toolTip(), document);
    }
    EXPECT_LE(QFontMetricsF(doc->font()).horizontalAdvance(shown), doc->contentsRect().width());
    EXPECT_TRUE(lastColumnIsBlank(*doc)) << "the document is cut inside a letter: " << shown.toStdString();
    saveForReview(view->grab().toImage(), QStringLiteral("history-header-%1").arg(QLatin1String(c.name)));

    if (c.withContext) {
        ContextTag* tag = pane().findChild<ContextTag*>();
        ASSERT_TRUE(tag);
        const QImage image = tag->grab().toImage();
        const QColor accent = Theme::accent().color(*tag);
        for (int y = 3; y < image.height() - 3; ++y) {
            for (int x : { 2, 3, 4, image.width() - 5, image.width() - 4, image.width() - 3 }) {
                EXPECT_TRUE(near(image.pixelColor(x, y), accent, 8)) << "the tag's word reaches its side at " << x;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, HeaderLinesTest,
    ::testing::Values(HeaderCase { "Wide", 1100, true, true }, HeaderCase { "OwnWidth", 760, false, true },
        HeaderCase { "OwnWidthWithContext", 760, true, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistoryDetailViewTest, ATextOfCodeIsSetAsCode)
{
    const auto prose = add(QStringLiteral("Plain words for a plain day."), now.addingSeconds(-20));
    add(QStringLiteral("  for (int i = 0; i < n; ++i) {}  "), now.addingSeconds(-10));
    open();
    EXPECT_TRUE(pane().showsTextAsCode());
    model->setSelectedID(prose);
    settle();
    EXPECT_EQ(pane().preview(), Preview::text);
    EXPECT_FALSE(pane().showsTextAsCode());
}

TEST_F(HistoryDetailViewTest, AfterABurstOfKeysThePaneShowsTheTopItemsDetail)
{
    addFrom(QStringLiteral("Firefox"), QStringLiteral("Release notes"), QStringLiteral("quoted apricot words"), true, 30);
    add(QStringLiteral("banana bread"), now.addingSeconds(-5));
    open();
    view->show();
    ASSERT_EQ(pane().preview(), Preview::text);
    ASSERT_EQ(pane().previewText(), QStringLiteral("banana bread"));

    // Keys faster than the search's pause, then the pause: one search, one list, one detail read.
    for (const char* typed : { "a", "ap", "apr" }) {
        model->setQuery(QString::fromLatin1(typed));
        advance(0.02);
    }
    advance(ClipboardViewModel::searchDelay);
    settle();
    ASSERT_EQ(model->orderedIDs().size(), 1);
    EXPECT_EQ(pane().preview(), Preview::quote);
    EXPECT_TRUE(pane().previewText().contains(QStringLiteral("quoted apricot words")));
    // What only the read detail gives: the source's name and the switch to the exact text.
    EXPECT_EQ(pane().headerTitle(), QStringLiteral("Firefox"));
    EXPECT_TRUE(pane().exactTextSwitchEnabled());

    // Back to the whole history: the newest item's text, with nothing of the quote left.
    model->setQuery(QString());
    advance(ClipboardViewModel::searchDelay);
    settle();
    EXPECT_EQ(pane().preview(), Preview::text);
    EXPECT_EQ(pane().previewText(), QStringLiteral("banana bread"));
    EXPECT_FALSE(pane().hasContextTag());
}

TEST_F(HistoryDetailViewTest, ThePaneIsBlankWithoutASelection)
{
    open();
    EXPECT_FALSE(model->selectedID());
    EXPECT_TRUE(pane().actionTitles().isEmpty());
    EXPECT_TRUE(pane().headerTitle().isEmpty());
}

TEST_F(HistoryDetailViewTest, AnItemWithContextSwitchesToItsExactTextOnceItsDetailIsThere)
{
    const auto quoted
        = addFrom(QStringLiteral("Firefox"), QStringLiteral("Release notes"), QStringLiteral("quoted words"), true, 50);
    add(QStringLiteral("plain words"), now.addingSeconds(-5));
    open();
    view->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(pane().preview(), Preview::text);
    EXPECT_FALSE(pane().hasContextTag());
    EXPECT_TRUE(pane().actionTitles().contains(QStringLiteral("Copy"))) << pane().actionTitles().join(u',').toStdString();

    model->setSelectedID(quoted);
    // Still loading: a quotation of what the list knows, and the switch not yet usable.
    EXPECT_EQ(pane().preview(), Preview::quote);
    EXPECT_TRUE(pane().hasContextTag());
    // The accent tag: 16 high, read as what it means.
    const ContextTag* tag = pane().findChild<ContextTag*>();
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->sizeHint().height(), 16);
    EXPECT_EQ(tag->accessibleName(), QStringLiteral("Copied with context"));
    EXPECT_EQ(tag->font().capitalization(), QFont::AllUppercase);
    EXPECT_FALSE(pane().exactTextSwitchEnabled());
    // Dimmed to half while it cannot be used: the raised chip's card lets the pane through.
    ExactTextSwitch& exact = const_cast<ExactTextSwitch&>(pane().exactTextSwitch());
    const auto raisedIsCard = [&] {
        const QRectF raised = exact.chips().raisedRect();
        const QColor seen = exact.chips().grab().toImage().pixelColor(
            QPoint(int(raised.left()) + 3, int(raised.center().y())));
        return near(seen, Theme::card().color(exact), 2);
    };
    EXPECT_FALSE(raisedIsCard());
    settle();
    EXPECT_TRUE(pane().exactTextSwitchEnabled());
    EXPECT_TRUE(raisedIsCard());
    EXPECT_EQ(pane().headerTitle(), QStringLiteral("Firefox"));

    model->setShowsExactText(true);
    EXPECT_EQ(pane().preview(), Preview::exactText);
    EXPECT_TRUE(pane().previewText().contains(QStringLiteral("Firefox")));
    // The fields the exact text may keep, each with its switch; the selection itself has none.
    ASSERT_TRUE(pane().fieldSwitches().contains(SourceField::source));
    EXPECT_FALSE(pane().fieldSwitches().contains(SourceField::selection));
    EXPECT_TRUE(pane().isFieldOn(SourceField::source));
    pane().clickField(SourceField::source);
    EXPECT_FALSE(pane().isFieldOn(SourceField::source));
    EXPECT_FALSE(model->currentDetail()->includedFields.contains(SourceField::source));
    EXPECT_FALSE(pane().previewText().contains(QStringLiteral("Firefox"))) << "the switched-off field still shows";
    EXPECT_TRUE(pane().previewText().contains(QStringLiteral("quoted words")));
}

// How many pixels of `image` are within `tolerance` of `colour`.
int pixelsNear(const QImage& image, const QColor& colour, int tolerance)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += near(image.pixelColor(x, y), colour, tolerance) ? 1 : 0;
        }
    }
    return count;
}

// A picture smaller than its box is fitted to the box like a larger one: a 40 × 30 picture fills
// the box's height (or width) 4 points in, its aspect kept.
TEST_F(HistoryDetailViewTest, ASmallPictureGrowsToFillItsBox)
{
    env->thumbnails().setAssetStore(&env->assetStore());
    addPicture(Qt::red, 1);
    open();
    view->show();
    settle();
    ASSERT_EQ(pane().preview(), Preview::image);
    ImagePreview& preview = *pane().imagePreview();
    ASSERT_TRUE(preview.showsOriginal());
    const QImage shown = preview.grab().toImage();
    saveForReview(view->grab().toImage(), QStringLiteral("history-small-picture"));
    const QSizeF inner = QSizeF(preview.size()) - QSizeF(8, 8);
    const QSizeF fitted = QSizeF(40, 30).scaled(inner, Qt::KeepAspectRatio);
    ASSERT_GT(fitted.width(), 80) << "the box is too small to tell";
    int across = 0;
    int down = 0;
    for (int x = 0; x < shown.width(); ++x) {
        across += near(shown.pixelColor(x, shown.height() / 2), Qt::red, 12) ? 1 : 0;
    }
    for (int y = 0; y < shown.height(); ++y) {
        down += near(shown.pixelColor(shown.width() / 2, y), Qt::red, 12) ? 1 : 0;
    }
    EXPECT_NEAR(across, fitted.width(), 3);
    EXPECT_NEAR(down, fitted.height(), 3);
}

// A link is shown whole however long: wrapped to the pane's width in an area that scrolls, under
// the link symbol in the accent colour.
TEST_F(HistoryDetailViewTest, ALongLinkScrollsWholeUnderTheAccentLinkSymbol)
{
    const QString link = QStringLiteral("https://example.org/") + QStringLiteral("segment-of-a-long-path/").repeated(200);
    add(link, now.addingSeconds(-1), ClipKind::url);
    open();
    view->show();
    settle();
    ASSERT_EQ(pane().preview(), Preview::link);
    QScrollArea* area = nullptr;
    for (QScrollArea* each : pane().findChildren<QScrollArea*>()) {
        const auto* label = qobject_cast<const QLabel*>(each->widget());
        if (each->isVisible() && label && label->text() == link) {
            area = each;
        }
    }
    ASSERT_TRUE(area) << "the link is in no scroll area";
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    EXPECT_LE(area->widget()->width(), area->viewport()->width()) << "the link runs past the pane";
    saveForReview(view->grab().toImage(), QStringLiteral("history-long-link"));

    const QLabel* badge = nullptr;
    for (const QLabel* label : pane().findChildren<QLabel*>()) {
        if (label->isVisible() && label->size() == QSize(34, 34)) {
            badge = label;
        }
    }
    ASSERT_TRUE(badge);
    const QImage symbol = badge->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_GT(pixelsNear(symbol, Theme::accent().color(*badge), 40), 12) << "the link symbol is not in the accent";
}

// A file's name takes at most two lines and each path at most three (the first) or one (the
// others): what does not fit is cut in the middle, the start and the end kept.
TEST_F(HistoryDetailViewTest, FilesNamesAndPathsAreCutInTheMiddle)
{
    const QString folder = QStringLiteral("/srv/") + QStringLiteral("a-folder-with-a-long-name/").repeated(12);
    const QString name = QStringLiteral("the-report-of-the-year-") + QStringLiteral("with-many-words-").repeated(12) + QStringLiteral("final.pdf");
    QStringList urls;
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        paths << folder + QString::number(i) + u'-' + name;
        urls << QUrl::fromLocalFile(paths.back()).toString();
    }
    addFiles(urls, 1);
    open();
    view->resize(760, 480);
    view->show();
    settle();
    ASSERT_EQ(pane().preview(), Preview::files);
    saveForReview(view->grab().toImage(), QStringLiteral("history-files"));

    std::vector<const MiddleCutLabel*> shown;
    for (const MiddleCutLabel* label : pane().findChildren<MiddleCutLabel*>()) {
        if (label->isVisible()) {
            shown.push_back(label);
        }
    }
    std::sort(shown.begin(), shown.end(), [](auto a, auto b) { return a->y() < b->y(); });
    ASSERT_EQ(shown.size(), 4u);
    const struct {
        QString whole;
        int lines;
    } expected[] = { { u"0-"_qs + name, 2 }, { paths[0], 3 }, { paths[1], 1 }, { paths[2], 1 } };
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const QStringList lines = shown[i]->text().split(u'\n');
        const QString joined = lines.join(QString());
        EXPECT_EQ(lines.size(), expected[i].lines) << shown[i]->text().toStdString();
        ASSERT_TRUE(joined.contains(QChar(0x2026))) << joined.toStdString();
        const QString head = joined.section(QChar(0x2026), 0, 0);
        const QString tail = joined.section(QChar(0x2026), 1);
        EXPECT_GT(head.size(), 3);
        EXPECT_TRUE(expected[i].whole.startsWith(head)) << joined.toStdString();
        EXPECT_TRUE(expected[i].whole.endsWith(tail)) << joined.toStdString();
        EXPECT_NEAR(double(head.size()), double(tail.size()), 1.0);
        for (const QString& line : lines) {
            EXPECT_LE(QFontMetricsF(shown[i]->font()).horizontalAdvance(line), shown[i]->contentsRect().width() + 0.5)
                << line.toStdString();
        }
    }
}

// Cut in the middle only where the text needs more lines than it may take; wrapped at spaces
// where it can.
TEST(MiddleCutLabelTest, LinesWrapAndCutOnlyPastTheirLimit)
{
    const QFont font = Theme::codeSmallFont().font();
    const double em = QFontMetricsF(font).horizontalAdvance(u'm');
    const struct {
        const char* name;
        QString text;
        double widthInEms;
        int maximumLines;
        QStringList lines; // empty: cut, ends kept
    } cases[] = {
        { "fits", u"short"_qs, 20, 1, { u"short"_qs } },
        { "wrapsAtSpaces", u"alpha beta gamma"_qs, 11, 2, { u"alpha beta"_qs, u"gamma"_qs } },
        { "wrapsAnywhere", u"abcdefghij"_qs, 5, 2, { u"abcde"_qs, u"fghij"_qs } },
        { "cutOnOneLine", u"abcdefghijklmnopqrstuvwxyz"_qs, 9, 1, {} },
        { "cutOnTwoLines", u"abcdefghijklmnopqrstuvwxyz"_qs, 6, 2, {} },
        { "empty", QString(), 5, 1, { QString() } },
    };
    for (const auto& c : cases) {
        const QStringList lines = MiddleCutLabel::lines(c.text, font, c.widthInEms * em + 0.5, c.maximumLines);
        if (!c.lines.isEmpty()) {
            EXPECT_EQ(lines, c.lines) << c.name;
            continue;
        }
        EXPECT_EQ(lines.size(), c.maximumLines) << c.name;
        const QString joined = lines.join(QString());
        EXPECT_EQ(joined.size(), int(c.widthInEms) * c.maximumLines) << c.name << ": " << joined.toStdString();
        EXPECT_EQ(joined.front(), u'a') << c.name;
        EXPECT_EQ(joined.back(), u'z') << c.name;
        EXPECT_EQ(joined.count(QChar(0x2026)), 1) << c.name;
    }
}

// The exact text lies in a well with rounded corners: its corner pixels are the pane's, its
// edges the well's.
TEST_F(HistoryDetailViewTest, TheExactTextWellHasRoundedCorners)
{
    addFrom(QStringLiteral("Firefox"), QStringLiteral("Release notes"), QStringLiteral("quoted words"), true, 50);
    open();
    view->show();
    settle();
    model->setShowsExactText(true);
    advance(1); // past the switch's fade
    settle();
    ASSERT_EQ(pane().preview(), Preview::exactText);
    QScrollArea* well = nullptr;
    for (QScrollArea* each : pane().findChildren<QScrollArea*>()) {
        if (each->accessibleName() == QLatin1String("Exact text")) {
            well = each;
        }
    }
    ASSERT_TRUE(well);
    const QImage shown = view->grab(QRect(well->mapTo(view.get(), QPoint(0, 0)), well->size())).toImage();
    saveForReview(view->grab().toImage(), QStringLiteral("history-exact-text"));
    const QColor wellColour = Theme::well().color(*well);
    const int right = shown.width() - 1;
    const int bottom = shown.height() - 1;
    for (const QPoint corner : { QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom) }) {
        EXPECT_FALSE(near(shown.pixelColor(corner), wellColour, 2)) << corner.x() << "," << corner.y();
    }
    for (const QPoint edge : { QPoint(shown.width() / 2, 0), QPoint(0, shown.height() / 2),
             QPoint(shown.width() / 2, bottom) }) {
        EXPECT_TRUE(near(shown.pixelColor(edge), wellColour, 2)) << edge.x() << "," << edge.y();
    }
}

// The source header's icon is 18 points square; without an application's icon, the kind's
// symbol sits on a faint square with rounded corners.
TEST_F(HistoryDetailViewTest, TheSourceIconIsTheKindsSymbolOnAFaintSquareWithoutAnApplication)
{
    add(QStringLiteral("from nowhere"), now.addingSeconds(-5));
    open();
    view->show();
    settle();
    const QPixmap icon = pane().headerIconShown();
    ASSERT_EQ(icon.deviceIndependentSize(), QSizeF(18, 18));
    // On white, as a faint fill is seen: over what lies below it.
    QImage image(icon.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter(&image).drawImage(0, 0, icon.toImage());
    QImage fillOnWhite(1, 1, QImage::Format_ARGB32);
    fillOnWhite.fill(Qt::white);
    QPainter(&fillOnWhite).fillRect(0, 0, 1, 1, Theme::faintFill().color(pane()));
    const double scale = icon.devicePixelRatio();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white)) << "the square's corner is not rounded";
    EXPECT_TRUE(near(image.pixelColor(int(9 * scale), int(1 * scale)), fillOnWhite.pixelColor(0, 0), 2))
        << "no faint square";
    EXPECT_GT(pixelsNear(image, Theme::inkSecondary().color(pane()), 60), 4) << "no kind symbol";
    saveForReview(view->grab(QRect(0, 0, view->width(), 60)).toImage(), QStringLiteral("history-source-icon"));
}

// The search bar's magnifier and prompt are in the faint ink.
TEST_F(HistoryDetailViewTest, TheSearchBarsMagnifierAndPromptAreFaint)
{
    open();
    view->show();
    settle();
    const QColor faint = Theme::inkTertiary().color(*view);
    EXPECT_EQ(view->searchField()->palette().color(QPalette::PlaceholderText), faint);
    const QImage glass = view->magnifier()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    int inked = 0;
    int faintInk = 0;
    for (int y = 0; y < glass.height(); ++y) {
        for (int x = 0; x < glass.width(); ++x) {
            const QColor seen = glass.pixelColor(x, y);
            if (seen.alpha() > 200) {
                ++inked;
                faintInk += near(QColor(seen.red(), seen.green(), seen.blue()),
                                QColor(faint.red(), faint.green(), faint.blue()), 6)
                    ? 1
                    : 0;
            }
        }
    }
    ASSERT_GT(inked, 6);
    EXPECT_EQ(faintInk, inked);
    saveForReview(view->grab(QRect(0, 0, view->width(), 60)).toImage(), QStringLiteral("history-search-bar"));
}

TEST_F(HistoryDetailViewTest, ThePictureIsNeverThePreviousClips)
{
    env->thumbnails().setAssetStore(&env->assetStore()); // as the services' start does
    const auto red = addPicture(Qt::red, 1);
    const auto blue = addPicture(Qt::blue, 2);
    open(); // blue, the newest
    settle();
    ASSERT_EQ(pane().preview(), Preview::image);
    ImagePreview& preview = *pane().imagePreview();
    EXPECT_EQ(colourOf(preview), QRgb(0x0000FF));
    EXPECT_TRUE(preview.showsOriginal());

    model->setSelectedID(red);
    EXPECT_FALSE(colourOf(preview)) << "the previous clip's picture stayed while the next one loads";
    settle();
    EXPECT_EQ(colourOf(preview), QRgb(0xFF0000));

    // Back and forth faster than the pictures load: only the last one is ever shown.
    model->setSelectedID(blue);
    model->setSelectedID(red);
    model->setSelectedID(blue);
    std::vector<QRgb> shown;
    for (int step = 0; step < 20; ++step) {
        advance(0.001);
        if (const auto colour = colourOf(preview)) {
            shown.push_back(*colour);
        }
    }
    ASSERT_FALSE(shown.empty());
    for (const QRgb colour : shown) {
        EXPECT_EQ(colour, QRgb(0x0000FF));
    }
}

TEST_F(HistoryDetailViewTest, TheSendRowRunsTheItemsActions)
{
    add(QStringLiteral("send me"), now.addingSeconds(-5));
    int pasted = 0;
    model->onPaste = [&pasted](const Clip&, const QList<ClipAsset>&, const PasteboardWriter::ImageText&, Delivery) {
        ++pasted;
    };
    open();
    const QStringList titles = pane().actionTitles();
    ASSERT_FALSE(titles.isEmpty());
    pane().clickAction(0);
    settle();
    EXPECT_EQ(pasted, 1) << titles.join(u',').toStdString();
    const int pin = int(titles.indexOf(QStringLiteral("Pin")));
    ASSERT_GE(pin, 0) << titles.join(u',').toStdString();
    pane().clickAction(pin);
    settle();
    EXPECT_TRUE(env->repository().clip(*model->selectedID())->isPinned);
    EXPECT_TRUE(pane().actionTitles().contains(QStringLiteral("Unpin")));
}

} // namespace
} // namespace plim::test

namespace plim::test {
namespace {

QIcon colouredIcon(Qt::GlobalColor colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// The icon of a file comes from the desktop for the file's type, falls back to that of plain
// data, and is never missing.
TEST_F(HistoryDetailViewTest, AFilesIconIsTheDesktopsIconOfItsType)
{
    auto& workspace = fixture.sim->workspace();
    const QIcon pdf = colouredIcon(Qt::red);
    const QIcon data = colouredIcon(Qt::blue);
    EXPECT_FALSE(fileIcon(QStringLiteral("report.pdf"), workspace).isNull()) << "no picture without a theme icon";
    workspace.setIconForContentType(QStringLiteral("application/pdf"), pdf);
    workspace.setIconForContentType(QStringLiteral("application/octet-stream"), data);
    EXPECT_EQ(fileIcon(QStringLiteral("report.pdf"), workspace).cacheKey(), pdf.cacheKey());
    EXPECT_EQ(fileIcon(QStringLiteral("README"), workspace).cacheKey(), data.cacheKey());
    // A known type the theme draws nothing for.
    EXPECT_EQ(fileIcon(QStringLiteral("photo.png"), workspace).cacheKey(), data.cacheKey());

    // The files preview shows the icon of its first file.
    addFiles({ QStringLiteral("file:///tmp/report.pdf"), QStringLiteral("file:///tmp/README") }, 5);
    open();
    ASSERT_EQ(pane().preview(), Preview::files);
    // The first file's name, then each file's path.
    EXPECT_EQ(pane().previewText(), QStringLiteral("report.pdf\n/tmp/report.pdf\n/tmp/README"));
    EXPECT_EQ(pane().filesIcon().cacheKey(), pdf.cacheKey());
}

// The header shows the icon of the application the clip came from when the desktop knows it, and
// reads as one element to a screen reader.
TEST_F(HistoryDetailViewTest, TheHeaderShowsTheSourceApplicationsIcon)
{
    auto& workspace = fixture.sim->workspace();
    const QString desktopFile = QStringLiteral("/usr/share/applications/org.gnome.TextEditor.desktop");
    const QIcon editor = colouredIcon(Qt::green);
    add(QStringLiteral("from the editor"), now.addingSeconds(-5));
    open();
    ASSERT_TRUE(model->selectedSummary());
    EXPECT_NE(pane().headerIcon().cacheKey(), editor.cacheKey());

    workspace.install(StartupFixture::editorBundle, desktopFile);
    workspace.setIconForFile(desktopFile, editor);
    open();
    EXPECT_EQ(pane().headerIcon().cacheKey(), editor.cacheKey());
    // Without a source the title is the kind's, and there is nothing to say where it came from.
    EXPECT_EQ(pane().headerTitle(), QStringLiteral("Text"));
    EXPECT_EQ(pane().headerAccessibleName(), QString());

    addFrom(QStringLiteral("Firefox"), QStringLiteral("Release notes"), QStringLiteral("quoted words"), false, 1);
    open();
    EXPECT_EQ(pane().headerAccessibleName(), QStringLiteral("From Firefox, Release notes"));
}

} // namespace
} // namespace plim::test

namespace plim::test {
namespace {

// What the previews say: quotes trimmed inside their marks with the ellipsis outside, "Empty
// text" for white space, a link's host without "www.", files' paths from the home folder as "~"
// and what lies past six as "+N more".
TEST(DetailPreviewTextTest, QuotesTextsLinksAndFiles)
{
    using namespace DetailPreviewText;
    EXPECT_EQ(quote(QStringLiteral("  word \n"), true), QStringLiteral("\u201Cword\u201D \u2026"));
    EXPECT_EQ(quote(QString(), false), QStringLiteral("\u201C\u201D"));

    const std::vector<std::tuple<QString, bool, Plain>> texts = {
        { QStringLiteral(" \n\t "), true, Plain { QStringLiteral("Empty text"), true } },
        { QStringLiteral("\n  a line \n"), false, Plain { QStringLiteral("a line"), false } },
        { QStringLiteral("cut"), true, Plain { QStringLiteral("cut \u2026"), false } },
    };
    for (const auto& [text, truncated, expected] : texts) {
        EXPECT_EQ(plain(text, truncated), expected) << text.toStdString();
    }

    const std::vector<std::pair<QString, std::optional<QString>>> links = {
        { QStringLiteral(" https://www.example.org/page "), QStringLiteral("example.org") },
        { QStringLiteral("https://docs.example.org"), QStringLiteral("docs.example.org") },
        { QStringLiteral("not a link at all"), std::nullopt },
        { QStringLiteral("mailto:someone@example.org"), std::nullopt },
    };
    for (const auto& [raw, host] : links) {
        EXPECT_EQ(linkHost(raw), host) << raw.toStdString();
    }

    const QString home = QStringLiteral("/home/ann");
    const auto urls = [](int count) {
        QList<QUrl> out;
        for (int i = 1; i <= count; ++i) {
            out << QUrl::fromLocalFile(QStringLiteral("/home/ann/f%1.txt").arg(i));
        }
        return out;
    };
    struct FilesCase {
        int count;
        qsizetype lines;
        std::optional<QString> more;
    };
    for (const FilesCase& c : { FilesCase { 8, 6, QStringLiteral("+2 more") }, FilesCase { 7, 6, QStringLiteral("+1 more") },
             FilesCase { 6, 6, std::nullopt }, FilesCase { 1, 1, std::nullopt } }) {
        const Files shown = files(urls(c.count), QStringLiteral("Fallback"), home);
        EXPECT_EQ(shown.name, QStringLiteral("f1.txt")) << c.count;
        EXPECT_EQ(shown.paths.size(), c.lines) << c.count;
        EXPECT_EQ(shown.paths.front(), QStringLiteral("~/f1.txt")) << c.count;
        EXPECT_EQ(shown.more, c.more) << c.count;
    }
    EXPECT_EQ(files({}, QStringLiteral("Fallback.pdf"), home), (Files { QStringLiteral("Fallback.pdf"), {}, std::nullopt }));
    EXPECT_EQ(files({ QUrl::fromLocalFile(QStringLiteral("/home/annex/x")) }, QString(), home).paths,
        QStringList { QStringLiteral("/home/annex/x") });
}

// Each button's symbol: the paste button's follows where the paste goes, the pin's whether the
// item is pinned.
TEST(HistoryDetailSymbolTest, ButtonsShowTheSymbolOfWhatTheyDo)
{
    struct Case {
        HistoryAction action;
        bool pinned;
        bool canAutoPaste;
        const char* symbol;
    };
    const std::vector<Case> cases = {
        { HistoryAction::paste, false, true, "arrow.down.to.line" },
        { HistoryAction::paste, false, false, "doc.on.doc" },
        { HistoryAction::togglePin, false, true, "pin" },
        { HistoryAction::togglePin, true, true, "pin.slash" },
        { HistoryAction::pasteTextOnly, true, true, "textformat" },
        { HistoryAction::delete_, true, false, "trash" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HistoryDetailView::symbolFor(c.action, c.pinned, c.canAutoPaste), QString::fromLatin1(c.symbol))
            << toRaw(c.action).toStdString() << (c.pinned ? " pinned" : "");
    }
}

// The send row: paste and "Text only" on the first line, the tools on the second with delete at
// its right end; the keyboard's focus stop rings exactly its button; a hovered tool button takes
// the second fill.
TEST_F(HistoryDetailViewTest, TheSendRowSetsItsButtonsByRoleAndRingsTheFocusStop)
{
    add(QStringLiteral("send me"), now.addingSeconds(-5));
    open();
    // Laid out as in the window.
    view->resize(760, 480);
    view->show();
    QCoreApplication::processEvents();
    const QList<SendButton*>& buttons = pane().actionButtons();
    ASSERT_GE(buttons.size(), 3);
    EXPECT_EQ(buttons.front()->action(), HistoryAction::paste);
    EXPECT_EQ(buttons.front()->role(), SendButton::Role::primary);
    EXPECT_EQ(buttons.back()->action(), HistoryAction::delete_);
    EXPECT_EQ(buttons.back()->role(), SendButton::Role::destructive);
    const SendButton* paste = buttons.front();
    const SendButton* remove = buttons.back();
    SendButton* pin = nullptr;
    for (SendButton* button : buttons) {
        if (button->action() == HistoryAction::togglePin) {
            pin = button;
        }
    }
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->role(), SendButton::Role::tool);
    EXPECT_EQ(pin->accessibleName(), QStringLiteral("Pin"));
    EXPECT_EQ(pin->toolTip(), QStringLiteral("Pin  Ctrl+."));
    EXPECT_EQ(pin->sizeHint().width(), pin->sizeHint().height()) << "a tool button is square";
    // The labelled button says "Text only"; its title in full goes to the tooltip and the bus.
    const SendButton* textOnly = nullptr;
    for (const SendButton* button : buttons) {
        if (button->action() == HistoryAction::pasteTextOnly) {
            textOnly = button;
        }
    }
    ASSERT_NE(textOnly, nullptr);
    EXPECT_EQ(textOnly->text(), QStringLiteral("Text only"));
    EXPECT_EQ(textOnly->accessibleName(),
        title(HistoryAction::pasteTextOnly, false, model->targetAppName(), model->canAutoPaste()));
    EXPECT_EQ(pin->size(), pin->sizeHint());
    // Lines: the tools sit below paste; delete is the rightmost, at least 12 from the pin.
    EXPECT_GT(pin->y(), paste->y());
    EXPECT_EQ(remove->y(), pin->y());
    EXPECT_GE(remove->x() - (pin->x() + pin->width()) + 2 * SendButton::ringRoom, 12);

    for (const SendButton* button : buttons) {
        EXPECT_FALSE(button->isFocusStop());
    }
    model->toggleActionFocus();
    for (const SendButton* button : buttons) {
        EXPECT_EQ(button->isFocusStop(), button == paste) << toRaw(button->action()).toStdString();
    }
    model->moveFocus(+1);
    const auto stop = model->focusedStop();
    ASSERT_TRUE(stop && stop->action);
    for (const SendButton* button : buttons) {
        EXPECT_EQ(button->isFocusStop(), button->action() == *stop->action) << toRaw(button->action()).toStdString();
    }

    const QColor resting = pin->faceFill();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(pin, &enter);
    EXPECT_TRUE(pin->isHovered());
    EXPECT_NE(pin->faceFill(), resting);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(pin, &leave);
    EXPECT_EQ(pin->faceFill(), resting);
}

} // namespace
} // namespace plim::test

namespace plim::test {
namespace {

// The paste button shows the icon of the application the paste goes to: the one in front when
// the window opened, its icon found by its desktop entry. Without an installed entry it falls
// back to the paste symbol; without automatic paste it is a copy button with the copy symbol.
struct PasteIconCase {
    const char* name;
    bool installed;
    bool autoPaste;
    bool showsAppIcon;
    const char* title;
};

class PasteIconTest : public HistoryDetailViewTest, public ::testing::WithParamInterface<PasteIconCase> { };

TEST_P(PasteIconTest, ShowsTheTargetApplicationsIconWhenItHasOne)
{
    const PasteIconCase& test = GetParam();
    auto& workspace = fixture.sim->workspace();
    const QString desktopFile = QStringLiteral("/usr/share/applications/org.gnome.Calculator.desktop");
    const QIcon calculator = colouredIcon(Qt::magenta);
    const RunningApplication target { 777, QStringLiteral("org.gnome.Calculator"), QStringLiteral("Calculator") };
    workspace.launch(target);
    if (test.installed) {
        workspace.install(*target.bundleIdentifier, desktopFile);
        workspace.setIconForFile(desktopFile, calculator);
    }
    env->settings().setAutoPaste(test.autoPaste);
    add(QStringLiteral("to paste"), now.addingSeconds(-5));
    model->prepare(target);
    settle();
    const QList<SendButton*>& buttons = pane().actionButtons();
    ASSERT_FALSE(buttons.isEmpty());
    const SendButton& paste = *buttons.front();
    ASSERT_EQ(paste.action(), HistoryAction::paste);
    EXPECT_EQ(paste.text(), QString::fromUtf8(test.title));
    EXPECT_EQ(paste.iconKind() == SendButton::IconKind::application, test.showsAppIcon);
    EXPECT_EQ(paste.applicationIcon().cacheKey() == calculator.cacheKey(), test.showsAppIcon);
    // The icon is drawn, not announced: the button is named by its title alone.
    EXPECT_EQ(paste.accessibleName(), paste.text());

    // Opened again for another application without an icon, the button drops the old one.
    model->prepare(RunningApplication { 778, QStringLiteral("no.such.app"), QStringLiteral("Other") });
    settle();
    EXPECT_EQ(pane().actionButtons().front()->iconKind(), SendButton::IconKind::symbol);
}

INSTANTIATE_TEST_SUITE_P(Targets, PasteIconTest,
    ::testing::Values(PasteIconCase { "Installed", true, true, true, "Paste to Calculator" },
        PasteIconCase { "NotInstalled", false, true, false, "Paste to Calculator" },
        PasteIconCase { "NoAutoPaste", true, false, false, "Copy" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace plim::test

namespace plim::test {
namespace {

// The field switches of the exact text: each row shows its label, its value and a small switch;
// a field left out reads faint and struck through; the row the keys rest on is tinted and
// outlined; a click on the row (not on its end margins) flips the field; the list shows five
// rows and scrolls to the focused one beyond that.
// A text copied from a web page with its context: application, window, document, a long
// address, the element and the visible text.
std::int64_t addWebQuote(AppEnvironment& env, Date copiedAt)
{
    NewClip clip;
    clip.uuid = QUuid::createUuid();
    clip.kind = ClipKind::text;
    clip.textContent = QStringLiteral("quoted words");
    clip.selectedText = QStringLiteral("quoted words");
    clip.contentHash = QStringLiteral("fields");
    clip.copiedAt = copiedAt;
    ClipStructuredPayload payload;
    SourceContext context;
    context.kind = SourceContext::Kind::webElement;
    context.appName = QStringLiteral("Firefox");
    context.windowTitle = QStringLiteral("Release notes");
    context.documentTitle = QStringLiteral("Release notes for the spring version, with every change listed");
    context.url = QUrl(QStringLiteral("https://example.org/a/very/long/path/that/cannot/fit/in/the/row/at/all/")
        + QString(u'x').repeated(200) + QStringLiteral("/end"));
    context.elementSelector = QStringLiteral("main > article > p:nth-child(3)");
    context.visibleText = QStringLiteral("quoted words");
    payload.context = context;
    clip.structured = payload;
    return env.repository().insert(clip).id;
}

TEST_F(HistoryDetailViewTest, FieldRowsShowWhatPasteKeepsAndWhereTheKeysRest)
{
    addWebQuote(*env, now.addingSeconds(-50));
    open();
    model->setShowsExactText(true);
    settle();
    view->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(pane().preview(), Preview::exactText);
    const QList<SourceField> fields = pane().fieldSwitches();
    ASSERT_GE(fields.size(), 3);

    const FieldSwitchRow& source = *pane().fieldRow(SourceField::source);
    EXPECT_EQ(source.height(), int(FieldSwitchRow::rowHeight));
    EXPECT_TRUE(source.isOn());
    EXPECT_EQ(source.valueColour(), Theme::ink().color(source));
    EXPECT_FALSE(source.valueStruckThrough());
    EXPECT_EQ(source.background(), QColor(Qt::transparent));
    EXPECT_EQ(source.toolTip(), source.value());
    EXPECT_EQ(source.accessibleDescription().name, label(SourceField::source) + QStringLiteral(": ") + source.value());
    EXPECT_EQ(source.accessibleDescription().value, QStringLiteral("Included"));
    EXPECT_EQ(source.accessibleDescription().role, QAccessible::CheckBox);
    // The switch sits at the right end, 8 points in.
    EXPECT_EQ(source.switchTrack().right(), source.width() - FieldSwitchRow::margin);
    EXPECT_EQ(source.switchTrack().size(), SmallSwitchStyle::trackSize);
    EXPECT_GT(SmallSwitchStyle::knobRect(source.switchTrack(), true).left(),
        SmallSwitchStyle::knobRect(source.switchTrack(), false).left());

    // A click in the end margin changes nothing; one on the label flips the field off.
    FieldSwitchRow& row = const_cast<FieldSwitchRow&>(source);
    clickAt(row, QPoint(3, row.height() / 2));
    EXPECT_TRUE(model->currentDetail()->includedFields.contains(SourceField::source));
    clickAt(row, QPoint(int(FieldSwitchRow::margin) + 10, row.height() / 2));
    EXPECT_FALSE(model->currentDetail()->includedFields.contains(SourceField::source));
    const FieldSwitchRow& off = *pane().fieldRow(SourceField::source);
    EXPECT_FALSE(off.isOn());
    EXPECT_EQ(off.valueColour(), Theme::inkTertiary().color(off));
    EXPECT_TRUE(off.valueStruckThrough());
    EXPECT_EQ(off.accessibleDescription().value, QStringLiteral("Left out"));
    EXPECT_FALSE(off.accessibleDescription().checked);

    // A value too long for the row loses its middle; the tooltip keeps it whole.
    const FieldSwitchRow& address = *pane().fieldRow(SourceField::url);
    EXPECT_NE(address.shownValue(), address.value());
    EXPECT_TRUE(address.shownValue().contains(QChar(0x2026)));
    EXPECT_TRUE(address.shownValue().startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(address.shownValue().endsWith(QStringLiteral("/end")));

    // The keys resting on a field ring exactly that row.
    model->setFocusedStop(ActionStop::forField(SourceField::url));
    for (const SourceField field : pane().fieldSwitches()) {
        const FieldSwitchRow& each = *pane().fieldRow(field);
        EXPECT_EQ(each.isFocused(), field == SourceField::url) << toRaw(field).toStdString();
        EXPECT_EQ(each.background(),
            field == SourceField::url ? Theme::accentSoft().color(each) : QColor(Qt::transparent));
    }
    advance(0.3); // the exact text and the footer's hints have faded in
    saveForReview(view->grab().toImage(), QStringLiteral("history-field-rows"));
    model->setFocusedStop(std::nullopt);
    EXPECT_FALSE(pane().fieldRow(SourceField::url)->isFocused());
}

// From the keyboard: the stops run from the exact-text switch over the field switches to the
// send row; Return on the exact-text stop shows the exact text, Return on a field stop flips it,
// and the footer says what the field does now.
TEST_F(HistoryDetailViewTest, TheKeysReachTheExactTextAndEveryFieldSwitch)
{
    addWebQuote(*env, now.addingSeconds(-50));
    open();
    settle();
    ASSERT_TRUE(model->currentDetail());
    EXPECT_EQ(model->focusStops().front(), ActionStop::exactText());
    EXPECT_FALSE(model->focusStops().contains(ActionStop::forField(SourceField::source)))
        << "field switches are stops only while the exact text shows";

    model->toggleActionFocus(); // the paste button
    model->moveFocus(-1);
    ASSERT_EQ(model->focusedStop(), ActionStop::exactText());
    EXPECT_EQ(model->stopLabel(ActionStop::exactText()), QStringLiteral("Show the exact text"));
    model->activatePrimary();
    EXPECT_TRUE(model->showsExactText());
    EXPECT_EQ(pane().preview(), Preview::exactText);

    const QList<ActionStop> stops = model->focusStops();
    const QList<SourceField> fields = pane().fieldSwitches();
    ASSERT_FALSE(fields.isEmpty());
    for (qsizetype i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(stops[i + 1], ActionStop::forField(fields[i])) << "fields follow the exact-text stop in row order";
    }
    model->moveFocus(+1);
    const SourceField first = fields.front();
    ASSERT_EQ(model->focusedStop(), ActionStop::forField(first));
    EXPECT_TRUE(pane().fieldRow(first)->isFocused());
    EXPECT_EQ(model->stopLabel(*model->focusedStop()), label(first) + QStringLiteral(" — included"));
    model->activatePrimary();
    EXPECT_FALSE(pane().fieldRow(first)->isOn());
    EXPECT_EQ(model->stopLabel(*model->focusedStop()), label(first) + QStringLiteral(" — left out"));
    model->activatePrimary();
    EXPECT_TRUE(pane().fieldRow(first)->isOn());

    // Leaving the exact text takes the focus off the field switches it hides.
    model->setShowsExactText(false);
    EXPECT_EQ(model->focusedStop(), ActionStop::exactText());
}

// The keys resting on the exact-text switch ring it as they ring a send button: an accent stroke
// just outside the chips' bar, which itself is drawn as before; the ring goes when the stop moves.
TEST_F(HistoryDetailViewTest, TheExactTextStopRingsTheSwitch)
{
    addWebQuote(*env, now.addingSeconds(-50));
    open();
    view->resize(760, 480);
    view->show();
    QCoreApplication::processEvents();
    ExactTextSwitch& exact = const_cast<ExactTextSwitch&>(pane().exactTextSwitch());
    ASSERT_TRUE(exact.isVisible());
    ASSERT_TRUE(exact.isEnabled());
    EXPECT_FALSE(exact.isFocusStop());
    // Small chips, 20 high, on a bar padded 2 points all round.
    EXPECT_EQ(exact.barRect().height(), 24);
    const QImage resting = exact.grab().toImage().convertToFormat(QImage::Format_ARGB32);

    model->setFocusedStop(ActionStop::exactText());
    EXPECT_TRUE(exact.isFocusStop());
    const QImage focused = exact.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    saveForReview(focused, QStringLiteral("history-exact-text-focused"));
    ASSERT_EQ(focused.size(), resting.size());

    const QRect bar = exact.barRect().toRect();
    const QColor accent = Theme::accent().color(exact);
    const auto isAccent = [&](const QColor& colour) {
        return std::abs(colour.red() - accent.red()) < 24 && std::abs(colour.green() - accent.green()) < 24
            && std::abs(colour.blue() - accent.blue()) < 24;
    };
    // Two points outside each edge, half way along it: on the ring when focused, never before.
    const QPoint outside[] = { { bar.left() - 2, bar.center().y() }, { bar.right() + 2, bar.center().y() },
        { bar.center().x(), bar.top() - 2 }, { bar.center().x(), bar.bottom() + 2 } };
    for (const QPoint& point : outside) {
        EXPECT_TRUE(isAccent(focused.pixelColor(point))) << point.x() << ", " << point.y();
        EXPECT_FALSE(isAccent(resting.pixelColor(point))) << point.x() << ", " << point.y();
    }
    // The bar is drawn as before: the ring's curve only cuts the corners of its bounding box.
    const QRect inside = bar.adjusted(3, 3, -3, -3);
    EXPECT_EQ(focused.copy(inside), resting.copy(inside)) << "the ring lies over the bar";

    model->setFocusedStop(std::nullopt);
    EXPECT_FALSE(exact.isFocusStop());
    EXPECT_EQ(exact.grab().toImage().convertToFormat(QImage::Format_ARGB32), resting);
}

// The window's state changes ease in over 0.18 s: the other view of the same item after the
// exact-text switch, the footer's left part when the keys go into the detail pane and when an
// item is deleted. With less motion each shows at once.
TEST_F(HistoryDetailViewTest, StateChangesFadeInUnlessLessMotionIsAsked)
{
    addWebQuote(*env, now.addingSeconds(-50));
    for (int i = 0; i < 4; ++i) {
        add(QStringLiteral("note %1").arg(i), now.addingSeconds(-40 + i));
    }
    struct Change {
        const char* name;
        std::function<void()> make;
        std::function<void()> undo;
        std::function<const OverlayFade&()> fade;
    };
    const auto footer = [&]() -> const OverlayFade& { return view->footer()->leftFade(); };
    const Change changes[] = {
        { "exact text", [&] { model->setShowsExactText(true); }, [&] { model->setShowsExactText(false); },
            [&]() -> const OverlayFade& { return pane().previewFade(); } },
        { "keys into the pane", [&] { model->toggleActionFocus(); }, [&] { model->escape(); }, footer },
        { "item deleted", [&] { model->perform(HistoryAction::delete_); }, [&] { model->undoDelete(); }, footer },
    };
    open();
    view->show();
    for (const bool reduceMotion : { false, true }) {
        fixture.sim->workspace().setReduceMotion(reduceMotion);
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(change.name) + (reduceMotion ? ", less motion" : ""));
            model->setSelectedID(model->orderedIDs().back());
            settle();
            advance(0.3);
            ASSERT_DOUBLE_EQ(change.fade().opacity(), 1);
            change.make();
            settle();
            EXPECT_EQ(change.fade().opacity() < 1, !reduceMotion);
            advance(0.3);
            EXPECT_DOUBLE_EQ(change.fade().opacity(), 1);
            change.undo();
            settle();
            advance(0.3);
        }
    }
    fixture.sim->workspace().setReduceMotion(false);
}

TEST(SmallSwitchStyleTest, KnobSitsTwoPointsInsideTheEndItIsOn)
{
    const QRectF track(QPointF(100, 5), SmallSwitchStyle::trackSize);
    const QRectF on = SmallSwitchStyle::knobRect(track, true);
    const QRectF off = SmallSwitchStyle::knobRect(track, false);
    EXPECT_EQ(on.size(), QSizeF(10, 10));
    EXPECT_DOUBLE_EQ(track.right() - on.right(), 2);
    EXPECT_DOUBLE_EQ(off.left() - track.left(), 2);
    EXPECT_DOUBLE_EQ(on.top() - track.top(), 2);
    EXPECT_DOUBLE_EQ(off.top(), on.top());
}

} // namespace
} // namespace plim::test

namespace plim::test {
namespace {

// Items passed over quickly never have their large originals decoded: the original is asked for
// only once the item's thumbnail is shown. A picture decoded before shows again at once.
TEST_F(HistoryDetailViewTest, PassedOverPicturesNeverDecodeTheirOriginals)
{
    ThumbnailLoader& loader = env->thumbnails();
    loader.setAssetStore(&env->assetStore());
    const auto red = addPicture(Qt::red, 1);
    const auto green = addPicture(Qt::green, 2);
    const auto blue = addPicture(Qt::blue, 3);
    open(); // blue, the newest
    settle();
    ImagePreview& preview = *pane().imagePreview();
    ASSERT_TRUE(preview.showsOriginal());
    const auto originalOf = [this](std::int64_t id) {
        const auto assets = env->repository().assets(id);
        for (const ClipAsset& asset : assets) {
            if (asset.role == ClipAsset::Role::original) {
                return asset.relativePath;
            }
        }
        return QString();
    };

    // Down, down: green is passed over before anything of it arrives.
    model->setSelectedID(green);
    model->setSelectedID(red);
    settle();
    EXPECT_EQ(colourOf(preview), QRgb(0xFF0000));
    EXPECT_TRUE(preview.showsOriginal());
    EXPECT_FALSE(loader.cachedImage(originalOf(green), ImagePreview::originalPixels))
        << "the original of an item passed over was decoded";

    // Back to green: its thumbnail, decoded as it was passed, shows at once; the original follows.
    model->setSelectedID(green);
    EXPECT_EQ(colourOf(preview), QRgb(0x00FF00));
    EXPECT_FALSE(preview.showsOriginal());
    settle();
    EXPECT_EQ(colourOf(preview), QRgb(0x00FF00));
    EXPECT_TRUE(preview.showsOriginal());

    // Back to blue, shown before: its picture is there at once, before any turn of the loop.
    model->setSelectedID(blue);
    EXPECT_EQ(colourOf(preview), QRgb(0x0000FF));
    settle();
    EXPECT_TRUE(preview.showsOriginal());
    EXPECT_EQ(colourOf(preview), QRgb(0x0000FF));
}

} // namespace
} // namespace plim::test

