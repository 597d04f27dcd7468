// The look of the comments panel and the session bar: the colours and symbols of each state,
// the hover toolbar and the bar's question fading on the program's clock (at once with reduced
// motion), and pictures of both in the light and the dark look. Set PLIM_REVIEW_PNG_DIR to a
// folder outside the source tree to keep the pictures for review.
#include "app/commenting/BarButton.h"
#include "app/commenting/CommentGlyphView.h"
#include "app/commenting/CommentRowView.h"
#include "app/commenting/CommentSourceLine.h"
#include "app/commenting/CommentStatusToggle.h"
#include "app/commenting/CommentThumbnailCache.h"
#include "app/commenting/CommentsPanel.h"
#include "app/commenting/CommentsPanelModel.h"
#include "app/commenting/CommentsPanelView.h"
#include "app/commenting/ConfirmButton.h"
#include "app/commenting/ConfirmButtonStyle.h"
#include "app/commenting/CountBadge.h"
#include "app/commenting/CountButton.h"
#include "app/commenting/ElidedLabel.h"
#include "app/commenting/HeaderButton.h"
#include "app/commenting/PastSessionRow.h"
#include "app/commenting/PinNumber.h"
#include "app/commenting/RowIcon.h"
#include "app/commenting/SessionBarModel.h"
#include "app/commenting/SessionBarView.h"
#include "app/kit/WindowCorners.h"
#include "app/foundation/ApplicationIcon.h"
#include "app/foundation/Theme.h"
#include "app/kit/KitTestSupport.h"
#include "comments/CommentStore.h"
#include "platform/sim/SimPlatform.h"

#include <QApplication>
#include <QBuffer>
#include <QEnterEvent>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>

namespace plim::test {
namespace {

    // Sends the enter or leave event straight to the widget, so no real pointer moves. sendEvent
    // delivers before it returns, so a test can check the widget's state on the very next line.
    void hover(QWidget& widget, bool inside)
    {
        if (inside) {
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QApplication::sendEvent(&widget, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(&widget, &leave);
        }
    }

    // Builds a comment in memory only; nothing goes into a store. The id follows the number, so 3
    // gives "c3". The target has an application name but no bundleID, and every call gives the
    // same target, so rows made from it differ only in number, text and status.
    Comment comment(std::int64_t number, const QString& text, CommentStatus status)
    {
        Comment made;
        made.id = QStringLiteral("c%1").arg(number);
        made.number = number;
        made.text = text;
        made.status = status;
        made.target.app = QStringLiteral("Editor");
        made.target.role = QStringLiteral("AXButton");
        made.target.label = QStringLiteral("Save");
        return made;
    }

    TEST(ConfirmButtonStyleTest, EachButtonAndStateHasItsColours)
    {
        struct Case {
            const char* name;
            bool destructive;
            bool pressed;
            Appearance look;
            QColor fill;
            std::optional<QColor> border;
            QColor title;
        };
        // Taken from the light look on purpose: the "End in the dark" case expects this same red,
        // so the fill of a destructive button does not change with the look, while Cancel's three
        // colours do.
        const QColor red = Theme::danger().color(Appearance::light);
        const Case cases[] = {
            { "End", true, false, Appearance::light, red, std::nullopt, Qt::white },
            { "End in the dark", true, false, Appearance::dark, red, std::nullopt, Qt::white },
            { "End pressed", true, true, Appearance::light, ConfirmButtonStyle::darkened(red), std::nullopt,
                ConfirmButtonStyle::darkened(Qt::white) },
            { "Cancel", false, false, Appearance::light, Theme::well().color(Appearance::light),
                Theme::line().color(Appearance::light), Theme::ink().color(Appearance::light) },
            { "Cancel in the dark", false, false, Appearance::dark, Theme::well().color(Appearance::dark),
                Theme::line().color(Appearance::dark), Theme::ink().color(Appearance::dark) },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const ConfirmButtonStyle::Look look = ConfirmButtonStyle { c.destructive }.look(c.pressed, c.look);
            EXPECT_EQ(look.fill, c.fill);
            EXPECT_EQ(look.border, c.border);
            EXPECT_EQ(look.title, c.title);
            EXPECT_EQ(look.font.size, 12);
            EXPECT_EQ(look.font.weight, ThemeFont::Weight::semibold);
        }
        // Darkening takes 0.06 off each component and never goes below black.
        const QColor darker = ConfirmButtonStyle::darkened(QColor::fromRgbF(0.5f, 0.03f, 1.0f, 0.5f));
        // Worked through: red 0.5 - 0.06 = 0.44, green 0.03 - 0.06 would be negative and stops at
        // 0, blue 1.0 - 0.06 = 0.94. Alpha is left alone at 0.5. The tolerance leaves room for
        // QColor storing its components as integers.
        EXPECT_NEAR(darker.redF(), 0.44, 0.005);
        EXPECT_NEAR(darker.greenF(), 0.0, 0.005);
        EXPECT_NEAR(darker.blueF(), 0.94, 0.005);
        EXPECT_NEAR(darker.alphaF(), 0.5, 0.005);

        ConfirmButton end(QStringLiteral("End"), true);
        ConfirmButton cancel(QStringLiteral("Cancel"), false);
        EXPECT_EQ(end.sizeHint().height(), 26);
        EXPECT_GT(cancel.sizeHint().width(), end.sizeHint().width()) << "the title sets the width";
        // A button that nobody has touched must look exactly as the style says for "not pressed,
        // light", which ties the widget to the table checked above.
        EXPECT_EQ(end.look(), ConfirmButtonStyle { true }.look(false, Appearance::light));
    }

    TEST(PinNumberTest, NumbersShrinkToFitButNotBelowALimit)
    {
        struct Case {
            const char* text;
            double expected;
        };
        // A digit 0.6 of the size wide, in a 20-point badge: 10.4 points wanted, 16 points of room.
        const Case cases[] = {
            { "7", 10.4 },
            { "42", 10.4 },
            { "123", 16.0 / (0.6 * 3) },
            { "12345", 0.6 * 10.4 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            EXPECT_NEAR(PinNumber::fontSize(QString::fromLatin1(c.text), 20, 0.6), c.expected, 0.01);
        }
    }

    TEST(PastSessionRowTest, TodayShowsTheTimeOtherDaysTheMonthAndDay)
    {
        // All three moments are built in local time, because "today" is a question about the local
        // calendar day. Fixed moments also keep the result independent of the day the test runs
        // on.
        const QDateTime noon(QDate(2026, 12, 3), QTime(12, 0), Qt::LocalTime);
        const Date now = Date::fromQDateTime(noon);
        const Date morning = Date::fromQDateTime(QDateTime(QDate(2026, 12, 3), QTime(9, 5), Qt::LocalTime));
        const Date earlier = Date::fromQDateTime(QDateTime(QDate(2026, 11, 28), QTime(23, 59), Qt::LocalTime));
        const QLocale locale;
        // The expected texts are built from the same default locale the test runs under, so the
        // test does not depend on one language. For other days only the month's name comes from
        // the locale; the order, month and then day, is fixed.
        EXPECT_EQ(PastSessionRow::dateText(morning, now), locale.toString(QTime(9, 5), QLocale::ShortFormat));
        EXPECT_EQ(PastSessionRow::dateText(earlier, now), locale.monthName(11, QLocale::ShortFormat) + QStringLiteral(" 28"));
    }

    TEST(WindowCornersTest, WithoutACompositorTheWindowIsCutToItsRoundedShape)
    {
        struct Case {
            const char* name;
            std::function<bool()> composites;
            bool cut;
        };
        const Case cases[] = {
            { "compositing", [] { return true; }, false },
            { "no compositor", [] { return false; }, true },
            { "not known", {}, false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            QWidget window;
            window.resize(200, 40);
            WindowCorners::apply(window, 14, c.composites);
            if (!c.cut) {
                // An empty mask is how Qt reports that none is set, so this means the window was
                // left uncut.
                EXPECT_TRUE(window.mask().isEmpty());
                continue;
            }
            // The window is 200 by 40, so (0, 0) and (199, 39) are its first and last pixels. An
            // empty region contains no point either, so these two checks alone would also pass
            // with no mask at all; the check of the centre below is what proves that a mask was
            // set.
            EXPECT_FALSE(window.mask().contains(QPoint(0, 0))) << "the corner is cut";
            EXPECT_FALSE(window.mask().contains(QPoint(199, 39)));
            EXPECT_TRUE(window.mask().contains(QPoint(100, 20)));
            EXPECT_TRUE(window.mask().contains(QPoint(100, 1))) << "the straight edges are kept";
            // The compositor starting later: the whole rectangle again.
            WindowCorners::apply(window, 14, [] { return true; });
            EXPECT_TRUE(window.mask().isEmpty());
        }
    }

    // A real store and both models on the simulated platform; the models' actions go straight to
    // the store, as the controller would, and come back as reloads.
    class CommentsViewsTest : public ::testing::Test {
    protected:
        // Encodes a 160 by 90 picture of a single colour as PNG, in memory. One flat colour lets
        // the picture test find the thumbnails again simply by counting pixels near that colour.
        static QByteArray png(QColor color)
        {
            QImage image(160, 90, QImage::Format_ARGB32);
            image.fill(color);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return bytes;
        }

        // Starts a session with three comments and marks the second done, so the tests can rely on
        // "2 of 3 open". It writes to the store directly, behind the models' backs, and therefore
        // ends by telling both of them to read it again.
        void fill()
        {
            store.newSession(QStringLiteral("Checkout page review"));
            const struct {
                const char* text;
                const char* bundle;
            } made[] = {
                { "The Save button is hard to see against the background", "org.gnome.TextEditor" },
                { "Typo in the heading", nullptr },
                { "Totals do not add up when a coupon is applied twice; check the rounding of each line "
                  "and of the sum, and say which one is kept in the receipt that goes out by mail",
                    "firefox" },
            };
            for (const auto& item : made) {
                CommentTarget target;
                target.app = QStringLiteral("Editor");
                target.role = QStringLiteral("AXButton");
                target.label = QStringLiteral("Save");
                // The second comment keeps its bundleID unset. The icon test depends on this for
                // its row without an application.
                if (item.bundle) {
                    target.bundleID = QString::fromLatin1(item.bundle);
                }
                store.addComment(QString::fromUtf8(item.text), target, png(Qt::darkCyan));
            }
            store.setStatus(store.session()->comments[1].id, CommentStatus::done);
            panel.reload();
            bar.refresh();
        }

        // Members are built from top to bottom and destroyed in reverse, so the order matters: the
        // motion, the thumbnails, the store and the models all use the platform, the store writes
        // inside the temporary folder, and the models use the store. Moving a member above
        // something it uses would hand it an object that is not yet built.
        QTemporaryDir temp;
        sim::SimPlatform platform;
        test::KitPreferences preferences;
        // Runs on the simulated clock and scheduler, so a fade moves only when a test advances the
        // scheduler. The tests change preferences.reduceMotion after this object exists, and the
        // views made afterwards follow the new value.
        KitMotion motion { platform.clock(), platform.scheduler().main(), preferences };
        CommentThumbnailCache thumbnails { platform.scheduler() };
        CommentStore store { temp.path() + QStringLiteral("/comments/"), platform.clock() };
        // Collects the ids the panel asks to focus, in order, so a test can tell one request from
        // two.
        std::vector<QString> focused;
        // The actions are matched by position: the second is the request to focus a comment and
        // the third the change of status. The rest stay empty. The status action has to reload
        // after writing, since the rows take their state from the model and not from the click.
        CommentsPanelModel panel { CommentsPanelModel::Services { store, platform.defaults(), platform.workspace(), {} },
            CommentsPanelModel::Actions { {}, [this](const QString& id) { focused.push_back(id); },
                [this](const QString& id, CommentStatus status) {
                    store.setStatus(id, status);
                    panel.reload();
                },
                {}, {}, {}, {}, {} } };
        SessionBarModel bar { SessionBarModel::Services { store, platform.defaults(), platform.workspace(),
                                  platform.scheduler().main(), {}, std::nullopt },
            SessionBarModel::Actions {} };
    };

    TEST_F(CommentsViewsTest, ARowShowsWhetherItsCommentIsOpenOrDone)
    {
        struct Case {
            const char* name;
            CommentStatus status;
            QString symbol;
            QColor symbolColor;
            QColor badgeFill;
            QColor badgeText;
            QColor textColor;
            bool struck;
            QString tooltip;
            QString value;
        };
        // KitWindow is made without a look here, so every expected colour is resolved for the
        // light appearance.
        const auto light = [](const ThemeColor& color) { return color.color(Appearance::light); };
        const Case cases[] = {
            { "open", CommentStatus::open, QStringLiteral("circle"), light(Theme::inkTertiary()), light(Theme::accent()),
                light(Theme::onAccent()), light(Theme::ink()), false, QStringLiteral("Mark done"), QStringLiteral("Open") },
            { "done", CommentStatus::done, QStringLiteral("checkmark.circle.fill"), light(Theme::accent()),
                light(Theme::fillSubtle()), light(Theme::inkSecondary()), light(Theme::inkSecondary()), true,
                QStringLiteral("Mark open"), QStringLiteral("Done") },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            KitWindow window;
            auto* row = new CommentRowView(comment(3, QStringLiteral("Look here"), c.status), std::nullopt, thumbnails, motion);
            window.add(row);
            window.showAt(360);
            EXPECT_EQ(row->statusButton().symbol(), c.symbol);
            EXPECT_EQ(row->statusButton().symbolColor(), c.symbolColor);
            EXPECT_EQ(row->statusButton().toolTip(), c.tooltip);
            EXPECT_EQ(row->statusButton().isChecked(), c.status == CommentStatus::done);
            EXPECT_EQ(row->badge().fillColor(), c.badgeFill);
            EXPECT_EQ(row->badge().textColor(), c.badgeText);
            // QLabel paints its text with the WindowText role of its palette, so reading that role
            // gives the colour that ends up on screen.
            EXPECT_EQ(row->textLabel().palette().color(QPalette::WindowText), c.textColor);
            EXPECT_EQ(row->textLabel().font().strikeOut(), c.struck);
            // The status is spoken as the description and the number with the text as the name, so
            // assistive tools can tell an open comment from a done one without seeing colour or
            // strike-through.
            EXPECT_EQ(row->accessibleDescription(), c.value);
            EXPECT_EQ(row->accessibleName(), QStringLiteral("Comment 3: Look here"));
            // No picture: no thumbnail box, and the source line is the app's name and element.
            EXPECT_EQ(row->thumbnail(), nullptr);
            // The stored role "AXButton" is turned into words for the reader: application, kind of
            // element and label, joined by middle dots.
            EXPECT_EQ(row->sourceLine().text(), QStringLiteral("Editor · Push button · Save"));
        }
    }

    TEST_F(CommentsViewsTest, ALongSourceLineLosesItsMiddleAndAnUnknownAppIsATertiaryDot)
    {
        CommentSourceLine line(
            QStringLiteral("Files · the very long name of a folder somewhere deep · Rename button"), std::nullopt);
        // With room for only 160 the text is cut in the middle, marked by U+2026. The start names
        // the application and the end names the element, and those are the two parts a reader
        // needs to find the place again.
        const QString shown = line.shownText(160);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Files"))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("button"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QChar(0x2026)));
        EXPECT_EQ(line.dotColor(), Theme::inkTertiary().color(Appearance::light));
        CommentSourceLine known(QStringLiteral("Web"), QStringLiteral("firefox"));
        // With a bundle given, the dot takes the tint belonging to that bundle and not the
        // tertiary ink used for std::nullopt.
        EXPECT_EQ(known.dotColor(), Theme::appTint(QStringLiteral("firefox")).color(Appearance::light));
    }

    // A row's source line shows the icon of the application the comment was made in, found by
    // its desktop entry, and the application's dot when there is none; each application is
    // looked up once however often the panel is rebuilt.
    TEST_F(CommentsViewsTest, ASourceLineShowsItsApplicationsIconOrItsDot)
    {
        const QString desktopFile = QStringLiteral("/usr/share/applications/org.gnome.TextEditor.desktop");
        QPixmap pixmap(12, 12);
        pixmap.fill(Qt::darkMagenta);
        const QIcon editor(pixmap);
        // Only the text editor is installed, and the desktop file is the link between the two
        // calls: the bundle leads to the file and the file to the icon. "firefox" is left out on
        // purpose, to give a row whose application is named but not found.
        platform.workspace().install(QStringLiteral("org.gnome.TextEditor"), desktopFile);
        platform.workspace().setIconForFile(desktopFile, editor);
        fill();
        KitWindow window;
        auto* view = new CommentsPanelView(panel, thumbnails, motion);
        std::map<QString, int> lookups;
        // Counts the calls for each bundle before passing them on to the real lookup, so the test
        // can tell a remembered icon from one that was looked up again.
        view->setAppIconLookup([this, &lookups](const QString& bundle) {
            ++lookups[bundle];
            return applicationIcon(platform.workspace(), bundle);
        });
        window.add(view);
        window.showAt(380);
        ASSERT_EQ(view->rows().size(), 3u);
        CommentSourceLine& installed = view->rows()[0]->sourceLine();
        ASSERT_TRUE(installed.icon());
        // Copies of a QIcon share their cache key, so equal keys mean the row holds this very icon
        // and not one that merely looks like it.
        EXPECT_EQ(installed.icon()->cacheKey(), editor.cacheKey());
        EXPECT_FALSE(view->rows()[1]->sourceLine().icon()) << "no application: the dot";
        EXPECT_FALSE(view->rows()[2]->sourceLine().icon()) << "not installed: the dot";
        // The icon stands where the dot would: the text starts at the same place on every row.
        const QImage picture = installed.grab().toImage();
        // The icon's source is 12 by 12, 144 pixels of one colour. Asking for more than 50 leaves
        // room for scaling and smoothed edges, yet still fails if only a dot is drawn.
        EXPECT_GT(test::pixelsNear(picture, QColor(Qt::darkMagenta), 8), 50);
        test::saveForReview(window.grab().toImage(), QStringLiteral("comments-source-icons"));

        // Two more rebuilds must not add lookups. The count for "firefox" staying at 1 shows that
        // a failed lookup is remembered too, and not tried again with every rebuild.
        view->rebuild();
        view->rebuild();
        EXPECT_EQ(lookups[QStringLiteral("org.gnome.TextEditor")], 1);
        EXPECT_EQ(lookups[QStringLiteral("firefox")], 1);
        // Uses count and not the index operator, which would insert the missing key. A lookup made
        // with an empty bundle would have left an entry here.
        EXPECT_EQ(lookups.count(QString()), 0u) << "a comment without an application is never looked up";
    }

    TEST_F(CommentsViewsTest, TheToolbarFadesInOverTheHoveredRowAndTheQuestionGoesWithThePointer)
    {
        for (const bool reduce : { false, true }) {
            SCOPED_TRACE(reduce ? "reduced motion" : "motion");
            // Set before the row is made and shown. Both rounds share the fixture's motion object,
            // and only this preference differs between them.
            preferences.reduceMotion = reduce;
            KitWindow window;
            auto* row = new CommentRowView(comment(1, QStringLiteral("Hi"), CommentStatus::open), std::nullopt, thumbnails, motion);
            bool removed = false;
            // Only a confirmed delete may call this. The flag is checked at the end of the round,
            // after the question was asked and then dropped, to show that neither step removes
            // anything.
            row->remove = [&] { removed = true; };
            window.add(row);
            window.showAt(360);
            EXPECT_EQ(row->toolbarOpacity(), 0);
            EXPECT_EQ(row->elevation(), PaperCard::Elevation::resting);

            hover(*row, true);
            EXPECT_EQ(row->elevation(), PaperCard::Elevation::plimmed);
            const OuterLayer::Shadow raised = PaperCard::shadowFor(PaperCard::Elevation::plimmed);
            const OuterLayer::Shadow resting = PaperCard::shadowFor(PaperCard::Elevation::resting);
            if (reduce) {
                EXPECT_EQ(row->toolbarOpacity(), 1) << "no fade with reduced motion";
                EXPECT_EQ(row->currentShadow(), raised) << "the card rises at once with reduced motion";
            } else {
                // The elevation has already changed, but the drawn opacity and shadow have not,
                // because the simulated clock has not moved since the pointer came in.
                EXPECT_EQ(row->toolbarOpacity(), 0);
                EXPECT_EQ(row->currentShadow(), resting);
                // 0.09 seconds lands inside the fade, where both values must lie strictly between
                // their ends. The further 0.1 below brings the total to 0.19, by which time the
                // fade must be complete.
                platform.scheduler().advance(0.09);
                EXPECT_GT(row->toolbarOpacity(), 0.3);
                EXPECT_LT(row->toolbarOpacity(), 1);
                EXPECT_GT(row->currentShadow().blur, resting.blur) << "the card rises with the toolbar";
                EXPECT_LT(row->currentShadow().blur, raised.blur);
                platform.scheduler().advance(0.1);
                EXPECT_EQ(row->toolbarOpacity(), 1);
                EXPECT_EQ(row->currentShadow(), raised);
            }
            EXPECT_TRUE(row->showPinButton().isVisibleTo(row));
            // QRect::right() is the last column inside the rectangle, not the one after it. In a
            // row 300 wide, a gap of 5 covers columns 295 to 299, so the toolbar ends at 294,
            // which is the width minus 6.
            EXPECT_EQ(row->toolbar().geometry().right(), row->width() - 6) << "5 points in from the trailing edge";
            EXPECT_EQ(row->toolbar().geometry().top(), 5);

            // Delete… asks in place; the red Delete carries the danger tone.
            row->deleteButton().click();
            EXPECT_TRUE(row->isConfirmingDelete());
            EXPECT_FALSE(row->showPinButton().isVisibleTo(row));
            EXPECT_TRUE(row->confirmDeleteButton().isVisibleTo(row));
            EXPECT_EQ(row->confirmDeleteButton().symbolColor(), Theme::danger().color(Appearance::light));
            EXPECT_EQ(row->keepButton().accessibleName(), QStringLiteral("Keep comment"));

            // The pointer leaving drops the question and fades the toolbar away.
            hover(*row, false);
            EXPECT_FALSE(row->isConfirmingDelete());
            EXPECT_EQ(row->elevation(), PaperCard::Elevation::resting);
            // Longer than the fade out. Once the toolbar is fully transparent it must also be
            // hidden, as the last check of this step shows, so it cannot take clicks while unseen.
            platform.scheduler().advance(0.2);
            EXPECT_EQ(row->toolbarOpacity(), 0);
            EXPECT_EQ(row->currentShadow(), resting) << "the card settles when the pointer leaves";
            EXPECT_FALSE(row->toolbar().isVisible());

            // Back again: the three buttons, not the question.
            hover(*row, true);
            platform.scheduler().advance(0.2);
            EXPECT_TRUE(row->deleteButton().isVisibleTo(row));
            EXPECT_FALSE(row->confirmDeleteButton().isVisibleTo(row));
            EXPECT_FALSE(removed);
        }
    }

    TEST_F(CommentsViewsTest, AClickOnTheCardShowsThePinAndTheToggleTicks)
    {
        fill();
        CommentsPanel window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The view is a child of the window, so it is destroyed with the window at the end of the
        // test and needs no delete of its own.
        auto* view = new CommentsPanelView(panel, thumbnails, motion, &window);
        layout->addWidget(view);
        window.show();
        QApplication::processEvents();
        ASSERT_EQ(view->rows().size(), 3u);
        CommentRowView* first = view->rows()[0];
        // Three pixels above the card's lower edge and halfway across, to hit the card itself and
        // not one of its buttons.
        clickAt(*first, QPoint(first->width() / 2, first->height() - 3));
        // Comparing the whole list also checks that one click asks for the pin exactly once.
        EXPECT_EQ(focused, std::vector<QString> { store.session()->comments[0].id });

        first->statusButton().click();
        EXPECT_EQ(store.session()->comments[0].status, CommentStatus::done);
        ASSERT_EQ(view->rows().size(), 3u);
        // The row is fetched again and not reached through first: the click reloaded the panel,
        // which may have replaced its rows.
        EXPECT_TRUE(view->rows()[0]->statusButton().isDone());
    }

    TEST_F(CommentsViewsTest, TheHeaderFollowsTheSession)
    {
        CommentsPanelView view(panel, thumbnails, motion);
        view.resize(380, 460);
        view.show();

        // No session: only Past sessions works, the bubble is tertiary.
        EXPECT_FALSE(view.title().isVisibleTo(&view));
        EXPECT_FALSE(view.badge().isVisibleTo(&view));
        for (HeaderButton* off : { &view.copyButton(), &view.revealButton(), &view.exportButton(), &view.endButton() }) {
            EXPECT_FALSE(off->isEnabled()) << off->accessibleName().toStdString();
        }
        EXPECT_TRUE(view.pastButton().isEnabled());
        EXPECT_EQ(view.emptySymbol().color(), Theme::inkTertiary().color(Appearance::light));

        // A session without comments: Reveal and End work, the bubble takes the accent.
        store.newSession(QStringLiteral("A title long enough that it cannot fit beside the badge and the five buttons"));
        // The store was changed directly, so the model must be told. The view needs no call of its
        // own; it follows the model's reload.
        panel.reload();
        EXPECT_TRUE(view.revealButton().isEnabled());
        EXPECT_TRUE(view.endButton().isEnabled());
        EXPECT_FALSE(view.copyButton().isEnabled());
        EXPECT_EQ(view.currentContent(), &view.emptyState());
        EXPECT_EQ(view.emptySymbol().color(), Theme::accent().color(Appearance::light));
        // Lets the pending layout run first. Until the title has its final width, the text it
        // shows says nothing about where it would be cut.
        QApplication::processEvents();
        EXPECT_TRUE(view.title().shownText().endsWith(QChar(0x2026))) << "a long title is cut at its end";
        EXPECT_EQ(view.title().accessibleName(), store.session()->title);
        // The long title must give way, not the buttons. The full title remains available as the
        // accessible name checked above.
        for (HeaderButton* button : { &view.copyButton(), &view.endButton() }) {
            EXPECT_EQ(button->size(), QSize(28, 26)) << "the buttons keep their size";
        }

        // Comments, some done: the badge counts the open ones of all.
        store.closeSession();
        fill();
        EXPECT_EQ(view.badge().text(), QStringLiteral("2/3"));
        EXPECT_EQ(view.badge().toolTip(), QStringLiteral("2 open of 3"));
        QApplication::processEvents();
        EXPECT_EQ(view.title().shownText(), QStringLiteral("Checkout page review"));

        // Past sessions: the button draws on the accent while its list shows.
        EXPECT_FALSE(view.pastButton().boxColor());
        view.pastButton().click();
        EXPECT_TRUE(view.pastButton().isOn());
        EXPECT_EQ(view.pastButton().boxColor(), Theme::accent().color(Appearance::light));
        EXPECT_EQ(view.pastButton().symbolColor(), Theme::onAccent().color(Appearance::light));
        ASSERT_EQ(view.pastRows().size(), 1u);
        // This reference is good only until the panel reloads, which builds the list anew. It is
        // not used after the reload at the end of the test.
        PastSessionRow& past = *view.pastRows()[0];
        EXPECT_EQ(past.accessibleName(), QStringLiteral("A title long enough that it cannot fit beside the badge and the five buttons"));
        // The date is taken from the row itself, since its wording depends on the locale and the
        // local time zone. The rest of the sentence is fixed.
        EXPECT_EQ(past.accessibleDescription(),
            QStringLiteral("0 open of 0, ") + past.shownDate() + QStringLiteral(". Opens this session again"));
        EXPECT_EQ(past.height(), 34);
        // Under the pointer the date gives way to the accent arrow and the card gets an accent edge.
        const QColor accent = Theme::accent().color(Appearance::light);
        // Draws the row afresh on each call and counts the pixels close to the accent, so the same
        // lambda measures the row before and after the pointer arrives.
        const auto accentPixels = [&] {
            const QImage picture = past.grab().toImage();
            int count = 0;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    count += near(picture.pixelColor(x, y), accent, 24) ? 1 : 0;
                }
            }
            return count;
        };
        EXPECT_EQ(accentPixels(), 0);
        hover(past, true);
        // The count was zero without the pointer, so all of it comes from hovering. Top and bottom
        // edges alone give about twice the row's width; going beyond that takes the sides and the
        // arrow as well.
        EXPECT_GT(accentPixels(), 2 * past.width());
        store.closeSession();
        panel.reload();
        // The session made by fill has now joined the earlier one, and the open list shows both
        // after the reload without being toggled again.
        EXPECT_EQ(view.pastRows().size(), 2u);
    }

    TEST_F(CommentsViewsTest, TheBarTurnsGreenOnCopyAndFadesInItsQuestion)
    {
        // Filled once for both rounds, which share one bar model. Each round must therefore leave
        // the bar as it found it, with the "Copied" label expired and the question cancelled, or
        // the next round would start in the wrong state.
        fill();
        for (const bool reduce : { false, true }) {
            SCOPED_TRACE(reduce ? "reduced motion" : "motion");
            preferences.reduceMotion = reduce;
            SessionBarView view(bar, motion);
            view.show();
            EXPECT_EQ(view.countButton().text(), QStringLiteral("2 of 3 open"));
            EXPECT_EQ(view.height(), 40);
            EXPECT_FALSE(view.hint().isVisibleTo(&view)) << "no keys known yet";

            // Called on the model and not by clicking the button, to show that the view follows
            // the model however the copy was started.
            bar.copyAll();
            EXPECT_EQ(view.copyButton().text(), QStringLiteral("Copied"));
            EXPECT_EQ(view.copyButton().symbol(), QStringLiteral("checkmark"));
            const QColor green = Theme::ok().color(Appearance::light);
            if (!reduce) {
                EXPECT_NE(view.copyButton().titleColor(), green) << "the green blends in";
                platform.scheduler().advance(0.2);
            }
            EXPECT_EQ(view.copyButton().titleColor(), green);
            // With motion this makes 1.6 seconds since the copy, with reduced motion 1.4. By
            // either time the label must be back to "Copy"; the colour is given another 0.2
            // seconds to blend back.
            platform.scheduler().advance(1.4);
            EXPECT_EQ(view.copyButton().text(), QStringLiteral("Copy"));
            platform.scheduler().advance(0.2);
            EXPECT_EQ(view.copyButton().symbolColor(), Theme::accent().color(Appearance::light));

            view.endButton().click();
            // The normal items leave at once, even with motion. Only the question fades, so the
            // two are never drawn over each other.
            EXPECT_FALSE(view.normalItems().isVisibleTo(&view));
            EXPECT_TRUE(view.confirmationItems().isVisibleTo(&view));
            if (reduce) {
                EXPECT_EQ(view.confirmationOpacity(), 1);
            } else {
                EXPECT_EQ(view.confirmationOpacity(), 0);
                platform.scheduler().advance(0.2);
                EXPECT_EQ(view.confirmationOpacity(), 1);
            }
            EXPECT_TRUE(view.confirmButton().confirmStyle().destructive);
            EXPECT_FALSE(view.cancelButton().confirmStyle().destructive);
            view.cancelButton().click();
            platform.scheduler().advance(0.2);
            EXPECT_TRUE(view.normalItems().isVisibleTo(&view));
        }

        // Keys known: the hint, read as one sentence.
        SessionBarView view(bar, motion);
        // The view already exists when the keys become known, so this also checks that the hint
        // appears in a bar that is on screen without building it again.
        bar.setAimKeycaps({ QStringLiteral("Alt"), QStringLiteral("N") });
        EXPECT_TRUE(view.hint().isVisibleTo(&view));
        EXPECT_EQ(view.hint().accessibleName(),
            QStringLiteral("Press Alt+N, then point to comment with a screenshot"));
        // The tooltip differs from the spoken sentence by "and pause", so the two texts have to be
        // kept up to date separately.
        EXPECT_EQ(view.hint().toolTip(),
            QStringLiteral("Press Alt+N, then point and pause to comment with a screenshot"));
    }

    // Pictures of the panel and the bar in each look, as the user sees them.
    class CommentsReviewPictureTest : public CommentsViewsTest, public ::testing::WithParamInterface<Appearance> { };

    TEST_P(CommentsReviewPictureTest, PanelAndBarAreDrawnInTheirLook)
    {
        const Appearance look = GetParam();
        const QString name = look == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
        const QPalette palette = paletteFor(look);
        // The desktop behind the panel, so its translucent fill reads as it would on screen.
        KitWindow desk(look, 24);
        CommentsPanel* window = new CommentsPanel;
        window->setParent(&desk);
        // Clears the flags that make the panel a window of its own, so that it is laid out and
        // drawn inside desk. Having desk as its parent also means desk deletes it.
        window->setWindowFlags(Qt::Widget);
        window->setPalette(palette);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new CommentsPanelView(panel, thumbnails, motion, window);
        layout->addWidget(view);
        desk.add(window);
        bar.setAimKeycaps({ QStringLiteral("Alt"), QStringLiteral("N") });
        panel.setAimKeycaps({ QStringLiteral("Alt"), QStringLiteral("N") });
        fill();
        auto* barView = new SessionBarView(bar, motion);
        barView->setPalette(palette);
        desk.add(barView, Qt::AlignHCenter);
        // The 48 added is twice the 24 that desk was given, one for each side, so that the panel
        // is shown at its own width.
        desk.showAt(CommentsPanel::width + 48);
        // The thumbnails are prepared through the scheduler and not while the rows are built.
        // Without this step the count of dark cyan pixels below would find none.
        platform.scheduler().runUntilIdle(); // the thumbnails
        ASSERT_EQ(view->rows().size(), 3u);
        hover(*view->rows()[0], true);
        platform.scheduler().advance(0.3);
        QApplication::processEvents();

        // RGB32 carries no alpha, so the counts below compare plain colours.
        const QImage panelPicture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage barPicture = barView->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Saved before the checks, so that a failing run still leaves its picture to look at.
        saveForReview(desk.grab().toImage(), QStringLiteral("comments-") + name);
        ASSERT_FALSE(panelPicture.isNull());
        ASSERT_FALSE(barPicture.isNull());

        for (const QImage* picture : { &panelPicture, &barPicture }) {
            const double lightness = meanLightness(*picture, 3);
            // The band from 0.4 to 0.6 belongs to neither look, so a view that mixes the two
            // palettes is likely to fail here.
            if (look == Appearance::dark) {
                EXPECT_LT(lightness, 0.4) << "a dark view is mostly dark";
            } else {
                EXPECT_GT(lightness, 0.6) << "a light view is mostly light";
            }
        }
        // The open rows' badges, the ticked toggle and the bar's symbols carry the accent; the
        // cards are drawn in the card colour; the thumbnails show their pictures.
        const QColor accent = Theme::accent().color(look);
        EXPECT_GT(pixelsNear(panelPicture, accent, 16), 150) << "too little of the accent in the panel";
        EXPECT_GT(pixelsNear(barPicture, accent, 16), 20) << "too little of the accent in the bar";
        EXPECT_GT(pixelsNear(panelPicture, Theme::card().color(look), 3), 3000) << "no cards";
        // Three comments, each with a picture, and at least 500 pixels wanted per thumbnail. The
        // colour is the one fill passes to png.
        EXPECT_GT(pixelsNear(panelPicture, QColor(Qt::darkCyan), 8), 3 * 500) << "no thumbnails";

        // The bar's question: the red End and the stop sign.
        bar.setConfirmingEnd(true);
        platform.scheduler().advance(0.3);
        QApplication::processEvents();
        const QImage question = barView->grab().toImage().convertToFormat(QImage::Format_RGB32);
        saveForReview(question, QStringLiteral("comments-bar-question-") + name);
        EXPECT_GT(pixelsNear(question, Theme::danger().color(look), 16), 300) << "no red End";

        // The past sessions, one of them under the pointer.
        store.closeSession();
        // Moves the simulated clock on by a minute, so the new session begins clearly later than
        // the one just closed. Without it both would carry the same time.
        platform.clock().advance(60);
        store.newSession(QStringLiteral("Settings pane"));
        panel.reload();
        panel.togglePastSessions();
        ASSERT_EQ(view->pastRows().size(), 1u);
        hover(*view->pastRows()[0], true);
        QApplication::processEvents();
        const QImage past = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        saveForReview(past, QStringLiteral("comments-past-") + name);
        // The accent now comes from two places: the box behind the Past sessions button while its
        // list shows, and the edge and arrow of the row under the pointer.
        EXPECT_GT(pixelsNear(past, accent, 16), 300) << "the past list's button and hovered row carry the accent";
    }

    // Runs the picture test once for each look. The names become part of the test's name, where
    // GoogleTest wants them unique and made of plain letters and digits.
    INSTANTIATE_TEST_SUITE_P(Looks, CommentsReviewPictureTest, ::testing::Values(Appearance::light, Appearance::dark),
        [](const ::testing::TestParamInfo<Appearance>& info) {
            return std::string(info.param == Appearance::dark ? "dark" : "light");
        });

} // namespace
} // namespace plim::test
