#include "HistoryWindowFixture.h"

#include "app/history/ClipboardView.h"
#include "app/history/HistoryDetailView.h"
#include "app/history/FileIcon.h"
#include "app/history/ImagePreview.h"
#include "app/history/SendButton.h"
#include "app/history/LooksLikeCode.h"
#include "model/ClipStructuredPayload.h"
#include "app/foundation/ThumbnailLoader.h"
#include "storage/AssetStore.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPixmap>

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

    static std::optional<QRgb> colourOf(const ImagePreview& preview)
    {
        return preview.image() ? std::optional<QRgb>(preview.image()->pixel(0, 0) & 0xFFFFFF) : std::nullopt;
    }

    std::unique_ptr<ClipboardView> view;
};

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

TEST_F(HistoryDetailViewTest, ThePaneIsBlankWithoutASelection)
{
    open();
    EXPECT_FALSE(model->selectedID());
    EXPECT_TRUE(pane().actionTitles().isEmpty());
    EXPECT_TRUE(pane().headerTitle().isEmpty());
}

TEST_F(HistoryDetailViewTest, AnItemWithContextSwitchesToItsExactTextOnceItsDetailIsThere)
{
    NewClip clip;
    clip.uuid = QUuid::createUuid();
    clip.kind = ClipKind::text;
    clip.textContent = QStringLiteral("quoted words");
    clip.selectedText = QStringLiteral("quoted words");
    clip.contentHash = QStringLiteral("quoted");
    clip.copiedAt = now.addingSeconds(-50);
    ClipStructuredPayload payload;
    SourceContext context;
    context.kind = SourceContext::Kind::element;
    context.appName = QStringLiteral("Firefox");
    context.windowTitle = QStringLiteral("Release notes");
    context.visibleText = QStringLiteral("quoted words");
    payload.context = context;
    clip.structured = payload;
    const auto quoted = env->repository().insert(clip).id;
    add(QStringLiteral("plain words"), now.addingSeconds(-5));
    open();
    EXPECT_EQ(pane().preview(), Preview::text);
    EXPECT_FALSE(pane().hasContextTag());
    EXPECT_TRUE(pane().actionTitles().contains(QStringLiteral("Copy"))) << pane().actionTitles().join(u',').toStdString();

    model->setSelectedID(quoted);
    // Still loading: a quotation of what the list knows, and the switch not yet usable.
    EXPECT_EQ(pane().preview(), Preview::quote);
    EXPECT_TRUE(pane().hasContextTag());
    EXPECT_FALSE(pane().exactTextSwitchEnabled());
    settle();
    EXPECT_TRUE(pane().exactTextSwitchEnabled());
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
    NewClip clip;
    clip.uuid = QUuid::createUuid();
    clip.kind = ClipKind::file;
    clip.contentHash = QStringLiteral("files");
    clip.copiedAt = now.addingSeconds(-5);
    ClipStructuredPayload payload;
    payload.fileURLs = QStringList { QStringLiteral("file:///tmp/report.pdf"), QStringLiteral("file:///tmp/README") };
    payload.fileNames = QStringList { QStringLiteral("report.pdf"), QStringLiteral("README") };
    clip.structured = payload;
    env->repository().insert(clip);
    open();
    ASSERT_EQ(pane().preview(), Preview::files);
    EXPECT_EQ(pane().previewText(), QStringLiteral("report.pdf\nREADME"));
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

    NewClip clip;
    clip.uuid = QUuid::createUuid();
    clip.kind = ClipKind::text;
    clip.textContent = QStringLiteral("quoted words");
    clip.contentHash = QStringLiteral("quoted");
    clip.copiedAt = now.addingSeconds(-1);
    ClipStructuredPayload payload;
    SourceContext context;
    context.kind = SourceContext::Kind::element;
    context.appName = QStringLiteral("Firefox");
    context.windowTitle = QStringLiteral("Release notes");
    context.visibleText = QStringLiteral("quoted words");
    payload.context = context;
    clip.structured = payload;
    env->repository().insert(clip);
    open();
    EXPECT_EQ(pane().headerAccessibleName(), QStringLiteral("From Firefox, Release notes"));
}

} // namespace
} // namespace plim::test

namespace plim::test {
namespace {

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
    EXPECT_EQ(pin->toolTip(), QStringLiteral("Pin  ") + shortcutKeys(HistoryAction::togglePin).join(QString()));
    EXPECT_EQ(pin->sizeHint().width(), pin->sizeHint().height()) << "a tool button is square";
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
