#pragma once

// What a user does in comment mode, from outside the program: gtk3-demo's button boxes in front,
// a comment written on a widget aimed at, and the program's own windows (session bar, panel,
// pins) read through the accessibility bus. Mixed into a fixture that runs the program.
#include "PlimProgramFixture.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <memory>

namespace plim::test {

template <class Base>
class CommentDriving : public Base {
protected:
    using Base::Base;
    using Base::accessibility;
    using Base::launch;
    using Base::shownWindowWith;
    using Base::m_program;
    using Base::m_root;

    static inline const QString demoTitle = QStringLiteral("Button Boxes");

    QString commentsRoot() const { return m_root.plimDataRoot() + QStringLiteral("/comments"); }

    // The one session folder, once there is one.
    std::optional<QString> sessionFolder() const
    {
        const QStringList folders = QDir(commentsRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (folders.size() != 1) {
            return std::nullopt;
        }
        return commentsRoot() + QLatin1Char('/') + folders.front() + QLatin1Char('/');
    }

    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QStringList demoWindow()
    {
        return { QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
            QLatin1Char('^') + demoTitle + QLatin1Char('$') };
    }

    // gtk3-demo's button boxes at (600, 100), in front.
    void startDemo()
    {
        m_demo = std::make_unique<atspitest::RunningApplication>(
            QStandardPaths::findExecutable(QStringLiteral("gtk3-demo")), QStringList { QStringLiteral("--run=button_box") });
        ASSERT_TRUE(xdotool(
            demoWindow() + QStringList { QStringLiteral("windowmove"), QStringLiteral("600"), QStringLiteral("100") }));
        ASSERT_TRUE(waitFor([&] {
            xdotool(demoWindow() + QStringList { QStringLiteral("windowactivate") });
            return activeWindowName() == demoTitle;
        }));
    }

    // The demo, then the program.
    void startDemoAndProgram()
    {
        ASSERT_NO_FATAL_FAILURE(startDemo());
        launch();
    }

    // The frame of the demo's first button named `label`, once it is on the bus and placed.
    std::optional<Rect> demoButton(const QString& label)
    {
        std::optional<Rect> frame;
        waitFor([&] {
            const AXUIElement application = accessibility().createApplication(m_demo->pid());
            const auto button = atspitest::findElement(accessibility(), application,
                atspitest::withRole(accessibility(), QStringLiteral("AXButton"), label));
            frame = button ? atspitest::frameOf(accessibility(), *button) : std::nullopt;
            return frame && frame->minX() >= 600 && frame->width() > 10;
        });
        return frame;
    }

    // The user aims at the button, anchors on it with the region key (a region not dragged open
    // is the element), presses the comment key, types and saves with Ctrl+Return.
    void commentOn(const Rect& frame, const QString& text)
    {
        const QString x = QString::number(int(frame.midX()));
        const QString y = QString::number(int(frame.midY()));
        const auto gesture = [&] {
            return xdotool({ QStringLiteral("mousemove"), x, y, QStringLiteral("sleep"), QStringLiteral("0.3"),
                QStringLiteral("keydown"), QStringLiteral("Alt_L"), QStringLiteral("sleep"), QStringLiteral("0.8"),
                QStringLiteral("key"), QStringLiteral("r"), QStringLiteral("sleep"), QStringLiteral("0.3"),
                QStringLiteral("key"), QStringLiteral("n"), QStringLiteral("sleep"), QStringLiteral("0.2"),
                QStringLiteral("keyup"), QStringLiteral("Alt_L") });
        };
        const auto editorShown = [&] {
            return waitFor([&] { return shownWindowWith(QStringLiteral("New comment")).has_value(); }, 10000);
        };
        ASSERT_TRUE(gesture());
        // A demo that has only just started can leave the first read of it unanswered ("Nothing
        // to comment on there."); the user tries once more, as anyone would.
        if (!editorShown()) {
            ASSERT_TRUE(gesture());
            ASSERT_TRUE(editorShown()) << "the comment editor did not open";
        }
        ASSERT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("New comment"); }))
            << "the editor did not take the keyboard; active: " << activeWindowName().toStdString();
        ASSERT_TRUE(xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text }));
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+Return") }));
        ASSERT_TRUE(waitFor([&] {
            const auto folder = sessionFolder();
            return folder && contents(*folder + QStringLiteral("comments.md")).contains(text.toUtf8());
        })) << "the comment was not written";
    }

    // An element of the program's shown windows with this name or text (and role, when given),
    // as a screen reader finds it; its frame.
    std::optional<Rect> ownElement(const QString& name, const std::optional<QString>& role = std::nullopt)
    {
        Accessibility& accessibility = this->accessibility();
        const AXUIElement application = accessibility.createApplication(ProcessId(m_program.processId()));
        const auto found = atspitest::findElement(
            accessibility, application,
            [&](const AXUIElement& element) {
                return (atspitest::stringOf(accessibility, element, QStringLiteral("AXTitle")) == name
                           || atspitest::stringOf(accessibility, element, QStringLiteral("AXValue")) == name)
                    && (!role || atspitest::stringOf(accessibility, element, QStringLiteral("AXRole")) == *role);
            },
            600);
        return found ? atspitest::frameOf(accessibility, *found) : std::nullopt;
    }

    // The pin of a comment as a screen reader finds it among the program's windows.
    std::optional<Rect> pinFrame(const QString& name) { return ownElement(name, QStringLiteral("AXButton")); }

    static bool click(const Rect& frame)
    {
        return xdotool({ QStringLiteral("mousemove"), QString::number(int(frame.midX())),
            QString::number(int(frame.midY())), QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("click"),
            QStringLiteral("1") });
    }

    std::unique_ptr<atspitest::RunningApplication> m_demo;
};

} // namespace plim::test
