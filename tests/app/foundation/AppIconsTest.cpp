/*
 * Tests the path from an application identifier or a stored picture to what a ClipIconView draws:
 * the lookup of desktop entries, the provider that remembers names and icons, the thumbnail loader
 * with its cache, and the view that picks between them. The provider is tested against a fake
 * directory that counts its calls, while the desktop lookup and the loader work on real files in a
 * temporary directory. Loads and list lookups finish on a simulated scheduler, so results appear
 * only once a test turns it. The view tests build on the loader's fixture and add the fake
 * directory, so a view and a test can share one cache.
 */
#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/AppIconProvider.h"
#include "app/foundation/ApplicationDirectory.h"
#include "app/foundation/ClipIconView.h"
#include "app/foundation/DesktopApplicationDirectory.h"
#include "app/foundation/ThumbnailLoader.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimScheduler.h"
#include "storage/AssetStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace plim {
namespace {

// An application directory the tests fill, counting what it is asked.
class FakeApplicationDirectory final : public ApplicationDirectory {
public:
    std::optional<QString> urlForApplication(const QString& bundleIdentifier) const override
    {
        // Misses are counted as well, which lets a test prove that an unknown identifier is not
        // looked up twice.
        ++lookups;
        const auto found = apps.find(bundleIdentifier);
        return found == apps.end() ? std::nullopt : std::optional<QString>(found->second);
    }
    QString displayName(const QString& url) const override
    {
        ++nameReads;
        // The name is made from the url, so an expected name also shows that the provider passed
        // on the url it got from the lookup.
        return u"Name of "_s + url;
    }
    QIcon icon(const QString&) const override
    {
        ++iconReads;
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::red);
        return QIcon(pixmap);
    }

    std::map<QString, QString> apps;
    // The counters are mutable because the interface's methods are const.
    mutable int lookups = 0;
    mutable int nameReads = 0;
    mutable int iconReads = 0;
};

// Gives a PNG of one solid blue, so a test can recognise the picture by a single pixel after it
// was scaled or painted.
QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(AppIconProviderTest, UnknownApplicationsAreRememberedAndNotAskedAgain)
{
    FakeApplicationDirectory directory;
    sim::SimClock clock;
    sim::SimScheduler scheduler(clock);
    AppIconProvider provider(directory, scheduler);

    EXPECT_EQ(provider.displayName(u"com.example.gone"_s, u"Fallback"_s), u"Fallback"_s);
    EXPECT_TRUE(provider.isUnknown(u"com.example.gone"_s));
    // Only the miss is remembered, not the fallback: the second call returns its own fallback text
    // and the lookup count stays at 1.
    EXPECT_EQ(provider.displayName(u"com.example.gone"_s, u"Other"_s), u"Other"_s);
    EXPECT_EQ(provider.icon(u"com.example.gone"_s), std::nullopt);
    EXPECT_EQ(directory.lookups, 1);

    // An application installed later stays unknown until the program starts again.
    directory.apps[u"com.example.gone"_s] = u"/apps/gone.desktop"_s;
    EXPECT_EQ(provider.icon(u"com.example.gone"_s), std::nullopt);
    EXPECT_EQ(directory.lookups, 1);

    // Without an identifier there is nothing to look up, so the directory is not asked at all.
    EXPECT_EQ(provider.displayName(std::nullopt, u"None"_s), u"None"_s);
    EXPECT_EQ(provider.icon(std::nullopt), std::nullopt);
    EXPECT_EQ(directory.lookups, 1);
}

TEST(AppIconProviderTest, NamesAndIconsAreLookedUpOnce)
{
    FakeApplicationDirectory directory;
    directory.apps[u"org.gnome.TextEditor"_s] = u"/apps/editor.desktop"_s;
    sim::SimClock clock;
    sim::SimScheduler scheduler(clock);
    AppIconProvider provider(directory, scheduler);

    EXPECT_EQ(provider.displayName(u"org.gnome.TextEditor"_s, u"x"_s), u"Name of /apps/editor.desktop"_s);
    EXPECT_EQ(provider.displayName(u"org.gnome.TextEditor"_s, u"x"_s), u"Name of /apps/editor.desktop"_s);
    ASSERT_TRUE(provider.icon(u"org.gnome.TextEditor"_s).has_value());
    ASSERT_TRUE(provider.icon(u"org.gnome.TextEditor"_s).has_value());
    EXPECT_EQ(directory.nameReads, 1);
    EXPECT_EQ(directory.iconReads, 1);
    EXPECT_EQ(directory.lookups, 2); // once for the name, once for the icon
}

TEST(AppIconProviderTest, NameAndIconSpreadsAListOverTurnsOfTheMainQueue)
{
    FakeApplicationDirectory directory;
    directory.apps[u"a"_s] = u"/apps/a.desktop"_s;
    directory.apps[u"b"_s] = u"/apps/b.desktop"_s;
    sim::SimClock clock;
    sim::SimScheduler scheduler(clock);
    AppIconProvider provider(directory, scheduler);

    bool done = false;
    // Of the three identifiers two are known, so the list ends with 2 icon reads and 2 name reads,
    // and the one in the middle must not stop the rest.
    provider.nameAndIcon({ u"a"_s, u"missing"_s, u"b"_s }, [&done] { done = true; });
    EXPECT_EQ(directory.iconReads, 1); // the first now, the others on later turns
    EXPECT_FALSE(done);
    scheduler.runUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_EQ(directory.iconReads, 2);
    EXPECT_EQ(directory.nameReads, 2);
    EXPECT_TRUE(provider.isUnknown(u"missing"_s));

    // After the list is done, names and icons come from memory, so the number of lookups must not
    // move any more.
    const int lookups = directory.lookups;
    EXPECT_EQ(provider.displayName(u"b"_s, u""_s), u"Name of /apps/b.desktop"_s);
    EXPECT_TRUE(provider.icon(u"a"_s).has_value());
    EXPECT_EQ(directory.lookups, lookups);

    bool emptyDone = false;
    // An empty list still calls back, and on a later turn as well, so a caller sees the same order
    // of events for a list of any length.
    provider.nameAndIcon({}, [&emptyDone] { emptyDone = true; });
    EXPECT_FALSE(emptyDone);
    scheduler.runUntilIdle();
    EXPECT_TRUE(emptyDone);
}

// Two data roots inside one temporary directory stand for the user's and the system's
// applications. Tests write their entries first and then ask directory() for an object that reads
// them.
class DesktopApplicationDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    QString userData() const { return root.path() + u"/user"_s; }
    QString systemData() const { return root.path() + u"/system"_s; }

    // An ASSERT that fails in here leaves only this helper: the test is marked as failed but runs
    // on. The file is closed, and so written out, when the helper returns.
    void write(const QString& path, const QByteArray& contents)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    DesktopApplicationDirectory directory() const
    {
        // The order carries meaning: the user's root comes first, and its entries win over system
        // entries with the same id.
        return DesktopApplicationDirectory({ userData(), systemData() });
    }

    QTemporaryDir root;
};

TEST_F(DesktopApplicationDirectoryTest, FindsApplicationsByDesktopFileIdWindowClassAndLetterCase)
{
    write(systemData() + u"/applications/org.example.Editor.desktop"_s,
        "[Desktop Entry]\nType=Application\nName=Editor\nName[de]=Bearbeiter\nExec=editor\n");
    // An entry in a subfolder gets an id with the folder joined by a dash, so kde/viewer.desktop
    // is found as kde-viewer.
    write(systemData() + u"/applications/kde/viewer.desktop"_s,
        "[Desktop Entry]\nType=Application\nName=Viewer\n");
    // The window class differs from the file name here, so finding Navigator proves the match on
    // StartupWMClass.
    write(systemData() + u"/applications/browser.desktop"_s,
        "[Desktop Entry]\nType=Application\nName=Browser\nStartupWMClass=Navigator\n");
    write(
        systemData() + u"/applications/masked.desktop"_s, "[Desktop Entry]\nType=Application\nName=Masked\n");
    // The user's file has neither a name nor a type; Hidden=true is enough to make the system's
    // entry with the same id disappear.
    write(userData() + u"/applications/masked.desktop"_s, "[Desktop Entry]\nHidden=true\n");
    write(systemData() + u"/applications/site.desktop"_s,
        "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.com\n");
    write(systemData() + u"/applications/broken.desktop"_s, "no group at all\n");
    const DesktopApplicationDirectory apps = directory();

    EXPECT_EQ(apps.urlForApplication(u"org.example.Editor"_s),
        systemData() + u"/applications/org.example.Editor.desktop"_s);
    EXPECT_EQ(apps.urlForApplication(u"kde-viewer"_s), systemData() + u"/applications/kde/viewer.desktop"_s);
    EXPECT_EQ(apps.urlForApplication(u"Navigator"_s), systemData() + u"/applications/browser.desktop"_s);
    // Differs from the file's id in letter case only, and must still lead to the path as it is
    // written on disk.
    EXPECT_EQ(apps.urlForApplication(u"ORG.example.editor"_s),
        systemData() + u"/applications/org.example.Editor.desktop"_s);
    EXPECT_EQ(apps.urlForApplication(u"masked"_s), std::nullopt); // hidden by the user's entry
    EXPECT_EQ(apps.urlForApplication(u"site"_s), std::nullopt); // not an application
    EXPECT_EQ(apps.urlForApplication(u"broken"_s), std::nullopt);
    EXPECT_EQ(apps.urlForApplication(u"org.example.Missing"_s), std::nullopt);
    EXPECT_EQ(apps.urlForApplication(u""_s), std::nullopt);
}

TEST_F(DesktopApplicationDirectoryTest, ListsWhatAMenuWouldOfferByIdOnce)
{
    write(systemData() + u"/applications/org.example.Editor.desktop"_s,
        "[Desktop Entry]\nType=Application\nName=Editor\nName[de]=Bearbeiter\n");
    write(systemData() + u"/applications/kde/viewer.desktop"_s, "[Desktop Entry]\nType=Application\nName=Viewer\n");
    write(systemData() + u"/applications/helper.desktop"_s,
        "[Desktop Entry]\nType=Application\nName=Helper\nNoDisplay=true\n");
    write(systemData() + u"/applications/masked.desktop"_s, "[Desktop Entry]\nType=Application\nName=Masked\n");
    write(userData() + u"/applications/masked.desktop"_s, "[Desktop Entry]\nHidden=true\n");
    write(systemData() + u"/applications/tool.desktop"_s, "[Desktop Entry]\nType=Application\nName=System Tool\n");
    write(userData() + u"/applications/tool.desktop"_s, "[Desktop Entry]\nType=Application\nName=My Tool\n");
    write(systemData() + u"/applications/site.desktop"_s, "[Desktop Entry]\nType=Link\nName=Site\n");
    // A name of nothing but a space counts as no name, so the list below shows the id in its
    // place.
    write(systemData() + u"/applications/nameless.desktop"_s, "[Desktop Entry]\nType=Application\nName= \n");
    write(systemData() + u"/applications/broken.desktop"_s, "no group at all\n");

    using Installed = DesktopApplicationDirectory::Installed;
    // The user's entry comes first, then the system's in the order of their ids. The tool entry
    // appears once, under the user's name; the helper, masked, site and broken entries are left
    // out. The locale de_DE picks the Name[de] key, so the editor is called Bearbeiter.
    EXPECT_EQ(directory().installedApplications(u"de_DE"_s),
        (std::vector<Installed> { { u"tool"_s, u"My Tool"_s }, { u"kde-viewer"_s, u"Viewer"_s },
            { u"nameless"_s, u"nameless"_s }, { u"org.example.Editor"_s, u"Bearbeiter"_s } }));
    // There is no key for English, so the plain Name is used. The editor is still last, because
    // the order does not depend on the translated name.
    EXPECT_EQ(directory().installedApplications(u"en_GB"_s).back(), (Installed { u"org.example.Editor"_s, u"Editor"_s }));
}

TEST_F(DesktopApplicationDirectoryTest, UserEntriesComeFirst)
{
    write(systemData() + u"/applications/tool.desktop"_s,
        "[Desktop Entry]\nType=Application\nName=System Tool\n");
    write(userData() + u"/applications/tool.desktop"_s, "[Desktop Entry]\nType=Application\nName=My Tool\n");
    const DesktopApplicationDirectory apps = directory();
    const std::optional<QString> url = apps.urlForApplication(u"tool"_s);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(apps.displayName(*url), u"My Tool"_s);
}

TEST_F(DesktopApplicationDirectoryTest, NameIsTheEntrysNameWithoutChanges)
{
    write(systemData() + u"/applications/a.desktop"_s,
        "[Desktop Entry]\nType=Application\nName=Notes.app Pro\n");
    write(systemData() + u"/applications/nameless.desktop"_s, "[Desktop Entry]\nType=Application\n");
    const DesktopApplicationDirectory apps = directory();
    // The text .app inside a name is kept; nothing is cut from it as if it were a file ending.
    EXPECT_EQ(apps.displayName(systemData() + u"/applications/a.desktop"_s), u"Notes.app Pro"_s);
    // With no Name key the file's base name stands in, so a caller does not get an empty text.
    EXPECT_EQ(apps.displayName(systemData() + u"/applications/nameless.desktop"_s), u"nameless"_s);
}

TEST_F(DesktopApplicationDirectoryTest, IconFromAFileOrNoneForTheViewToStandIn)
{
    const QString iconPath = root.path() + u"/icon.png"_s;
    write(iconPath, pngBytes(48, 48));
    // The icon is given as an absolute path, so the result does not depend on the icon theme of
    // the machine that runs the test.
    write(systemData() + u"/applications/painted.desktop"_s,
        "[Desktop Entry]\nType=Application\nName=P\nIcon=" + iconPath.toUtf8() + "\n");
    write(systemData() + u"/applications/plain.desktop"_s,
        "[Desktop Entry]\nType=Application\nName=Q\nIcon=no-such-icon-anywhere\n");
    const DesktopApplicationDirectory apps = directory();

    const QIcon painted = apps.icon(systemData() + u"/applications/painted.desktop"_s);
    EXPECT_EQ(painted.pixmap(48).toImage().pixelColor(24, 24), QColor(Qt::blue));
    EXPECT_TRUE(apps.icon(systemData() + u"/applications/plain.desktop"_s).isNull())
        << "no empty square: the row draws its kind's symbol instead";
}

// Sets up a loader over a real asset store holding one picture of 400 by 200 pixels. The loader is
// declared after the scheduler and the store, so it is destroyed before both.
class ThumbnailLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // The store is made here and not as a plain member, so that the temporary directory is
        // checked before anything is written to it.
        store = std::make_unique<AssetStore>(root.path(), clock);
        picture = store->storeOriginal(pngBytes(400, 200), u"png"_s).relativePath;
        loader.setAssetStore(store.get());
    }

    // Loads one picture and waits for the answer. The callback writes to local variables, so the
    // scheduler has to run until idle before this returns. The check in between holds for each
    // load, cached ones included: the answer never comes inside the call.
    std::optional<QImage> load(const QString& path, int maxPixel)
    {
        std::optional<QImage> result;
        bool answered = false;
        loader.image(path, maxPixel, [&](std::optional<QImage> image) {
            result = std::move(image);
            answered = true;
        });
        EXPECT_FALSE(answered) << "answered inside the call";
        scheduler.runUntilIdle();
        EXPECT_TRUE(answered);
        return result;
    }

    QTemporaryDir root;
    sim::SimClock clock;
    sim::SimScheduler scheduler { clock };
    std::unique_ptr<AssetStore> store;
    ThumbnailLoader loader { scheduler };
    QString picture;
};

TEST_F(ThumbnailLoaderTest, DecodesReducedPicturesAndCachesThemBySizeAndPath)
{
    const std::optional<QImage> small = load(picture, 52);
    ASSERT_TRUE(small.has_value());
    // The longer side is brought to the limit and the shape is kept: 400 becomes 52, and 200 * 52
    // / 400 gives 26.
    EXPECT_EQ(small->size(), QSize(52, 26));
    EXPECT_EQ(small->devicePixelRatio(), 1.0);
    EXPECT_EQ(ThumbnailLoader::cacheKey(picture, 52), u"52|"_s + picture);
    EXPECT_EQ(loader.cachedCount(), 1);

    // Another size of the same picture is an entry of its own, so the count goes to 2 although the
    // path is the same.
    const std::optional<QImage> large = load(picture, 1000);
    ASSERT_TRUE(large.has_value());
    EXPECT_EQ(large->size(), QSize(400, 200)); // never enlarged
    EXPECT_EQ(loader.cachedCount(), 2);

    // Cached: answered without the file.
    store->remove(picture);
    const std::optional<QImage> again = load(picture, 52);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->size(), QSize(52, 26));
    EXPECT_EQ(loader.cachedImage(picture, 52)->size(), QSize(52, 26));
    // Asking the cache does not start a load; a size that was never loaded gives nothing.
    EXPECT_EQ(loader.cachedImage(picture, 720), std::nullopt);
}

TEST_F(ThumbnailLoaderTest, RefusedMissingOrUnreadableGivesNothingAndCachesNothing)
{
    EXPECT_EQ(load(u"../outside.png"_s, 52), std::nullopt);
    EXPECT_EQ(load(u"/etc/passwd"_s, 52), std::nullopt);
    EXPECT_EQ(load(u"media/originals/ab/missing.png"_s, 52), std::nullopt);
    // The file exists and has the right ending, but its bytes are no picture, so this case gets as
    // far as decoding and fails there.
    const QString text = store->storeOriginal("not a picture", u"png"_s).relativePath;
    EXPECT_EQ(load(text, 52), std::nullopt);
    // Failures are not remembered, so a later request for the same path is tried again.
    EXPECT_EQ(loader.cachedCount(), 0);

    // A loader that was given no store still answers, with nothing, so a view may ask before the
    // store is ready.
    ThumbnailLoader beforeServices(scheduler);
    bool answered = false;
    beforeServices.image(picture, 52, [&](std::optional<QImage> image) {
        answered = true;
        EXPECT_EQ(image, std::nullopt);
    });
    scheduler.runUntilIdle();
    EXPECT_TRUE(answered);
}

TEST_F(ThumbnailLoaderTest, CacheHoldsAtMostThreeHundredPictures)
{
    // The size is part of the cache key, so a single file gives a new entry on each pass, five
    // more than the cache may hold.
    for (int size = 1; size <= ThumbnailLoader::cacheLimit + 5; ++size) {
        // An empty callback is allowed: the picture is still loaded and cached.
        loader.image(picture, size, {});
    }
    scheduler.runUntilIdle();
    EXPECT_EQ(loader.cachedCount(), ThumbnailLoader::cacheLimit);
}

TEST_F(ThumbnailLoaderTest, LoaderGoneBeforeTheDecodeEndsAnswersNobody)
{
    // A loader of its own, because the fixture's one cannot be destroyed in the middle of a test.
    // It goes away after the request and before the scheduler turns, so the load is still open at
    // that moment.
    auto shortLived = std::make_unique<ThumbnailLoader>(scheduler);
    shortLived->setAssetStore(store.get());
    bool answered = false;
    shortLived->image(picture, 52, [&](std::optional<QImage>) { answered = true; });
    shortLived.reset();
    scheduler.runUntilIdle();
    EXPECT_FALSE(answered);
}

class ClipIconViewTest : public ThumbnailLoaderTest {
protected:
    void SetUp() override
    {
        // This override replaces the base fixture's SetUp, so it has to call it; without that
        // there would be no store and no picture.
        ThumbnailLoaderTest::SetUp();
        directory.apps[u"org.example.Editor"_s] = u"/apps/editor.desktop"_s;
    }

    // Has to stand before the provider, which is built from it.
    FakeApplicationDirectory directory;
    AppIconProvider icons { directory, scheduler };
};

TEST_F(ClipIconViewTest, ThumbnailElseApplicationIconElseSymbol)
{
    ClipIconView view(loader, icons, picture, u"org.example.Editor"_s, u"doc.text"_s, 26);
    EXPECT_TRUE(isHiddenFromAccessibility(view));
    EXPECT_EQ(view.sizeHint(), QSize(26, 26));
    // The view asks for twice its side in pixels: 26 gives 52, and this is also the size in the
    // cache key checked below.
    EXPECT_EQ(view.thumbnailPixelSize(), 52);
    EXPECT_EQ(view.content(), ClipIconView::Content::applicationIcon); // until the thumbnail loads
    scheduler.runUntilIdle();
    EXPECT_EQ(view.content(), ClipIconView::Content::thumbnail);
    EXPECT_EQ(view.thumbnail()->size(), QSize(52, 26));
    EXPECT_TRUE(loader.cachedImage(picture, 52).has_value());

    ClipIconView noPicture(loader, icons, std::nullopt, u"org.example.Editor"_s, u"doc.text"_s, 26);
    EXPECT_EQ(noPicture.content(), ClipIconView::Content::applicationIcon);
    // Both better sources fail here, the file is missing and the application is unknown, so only
    // the symbol is left.
    ClipIconView nothing(
        loader, icons, u"media/originals/zz/gone.png"_s, u"org.example.Gone"_s, u"photo"_s, 26);
    scheduler.runUntilIdle();
    EXPECT_EQ(nothing.content(), ClipIconView::Content::symbol);
}

TEST_F(ClipIconViewTest, ChangingThePathShowsACachedPictureAtOnceAndDropsAStaleLoad)
{
    // Fills the shared cache at 52 pixels. The view below has the same side of 26, so it asks for
    // the same key and finds the picture.
    ClipIconView warmUp(loader, icons, picture, std::nullopt, u"photo"_s, 26);
    scheduler.runUntilIdle();

    ClipIconView view(loader, icons, std::nullopt, std::nullopt, u"photo"_s, 26);
    EXPECT_EQ(view.content(), ClipIconView::Content::symbol);
    view.setThumbnailPath(picture);
    EXPECT_EQ(view.content(), ClipIconView::Content::thumbnail); // from the cache, no turn needed

    // A load started for one path and then left for another never lands.
    const QString other = store->storeOriginal(pngBytes(10, 10), u"png"_s).relativePath;
    view.setThumbnailPath(other);
    // Clearing the path while the load is still open must make the view ignore the result when it
    // arrives.
    view.setThumbnailPath(std::nullopt);
    scheduler.runUntilIdle();
    EXPECT_EQ(view.thumbnail(), std::nullopt);

    auto leaving = std::make_unique<ClipIconView>(loader, icons, other, std::nullopt, u"photo"_s, 40);
    leaving.reset();
    scheduler.runUntilIdle(); // the load of a view that is gone lands nowhere
    // Only the view is gone, not the loader, so the load finishes and is cached. A side of 40
    // gives the key size 80, although the picture itself is only 10 by 10.
    EXPECT_TRUE(loader.cachedImage(other, 80).has_value());
}

TEST_F(ClipIconViewTest, PaintsTheThumbnailInsideRoundedCorners)
{
    ClipIconView view(loader, icons, picture, std::nullopt, u"photo"_s, 26);
    scheduler.runUntilIdle();
    // The view is never shown, so it gets its size by hand to fill the image exactly.
    view.resize(26, 26);
    QImage image(26, 26, QImage::Format_ARGB32_Premultiplied);
    // Starting from full transparency means that alpha 0 in the corner proves the view painted
    // nothing there.
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren); // no window background
    EXPECT_EQ(image.pixelColor(13, 13), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0); // the corner is cut
}

} // namespace
} // namespace plim
