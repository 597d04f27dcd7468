// A small window of known widgets for the desktop tests of the accessibility backend: a label, a
// text view with two paragraphs (one holding a character outside the basic plane), a password
// field with a secret typed in, and a list of three items. The window sits at a fixed place so
// that tests can aim at its widgets; "ready" on standard output says it is shown. With
// "--labels N" a grid of N numbered labels follows (a window of a known size for benchmarks).
// With "--rows N" the list holds N rows "Row 01", "Row 02", ... in place of the three fruits, more
// than it shows, and the sample says where the list's rows are before "ready":
// "rows X Y WIDTH HEIGHT ROWHEIGHT", the visible part of the list in screen pixels; at every
// scroll of the list "scrolled VALUE of MAXIMUM" follows (in rows: the list scrolls by rows).
// With "--copy N" the sample puts a text of N letters on the clipboard before "ready", and serves
// it as the toolkit does (a large one in an incremental transfer that announces its size).
// With "--second" a line on standard input shows another window over the first, in its place,
// titled "Plim Qt Sample Second", whose whole area is one label "Second label".
#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Plim Qt Sample"));
    auto* layout = new QVBoxLayout(&window);

    auto* label = new QLabel(QStringLiteral("Sample label"));
    label->setObjectName(QStringLiteral("label"));
    layout->addWidget(label);

    auto* text = new QPlainTextEdit;
    text->setAccessibleName(QStringLiteral("Notes"));
    text->setPlainText(QStringLiteral("First line of notes\nSecond \U0001F600 line"));
    layout->addWidget(text);

    auto* password = new QLineEdit;
    password->setAccessibleName(QStringLiteral("Password"));
    password->setEchoMode(QLineEdit::Password);
    password->setText(QStringLiteral("hunter2"));
    layout->addWidget(password);

    const QStringList arguments = app.arguments();
    auto* list = new QListWidget;
    list->setAccessibleName(QStringLiteral("Fruits"));
    const qsizetype rowsAt = arguments.indexOf(QStringLiteral("--rows"));
    const int rows = rowsAt >= 0 && rowsAt + 1 < arguments.size() ? arguments[rowsAt + 1].toInt() : 0;
    if (rows > 0) {
        // Two digits at least, so that no row's text is a part of another's.
        for (int i = 1; i <= rows; ++i) {
            list->addItem(QStringLiteral("Row %1").arg(i, 2, 10, QLatin1Char('0')));
        }
        QObject::connect(list->verticalScrollBar(), &QScrollBar::valueChanged, list, [list](int value) {
            std::printf("scrolled %d of %d\n", value, list->verticalScrollBar()->maximum());
            std::fflush(stdout);
        });
    } else {
        list->addItems({ QStringLiteral("Apple"), QStringLiteral("Banana"), QStringLiteral("Cherry") });
    }
    layout->addWidget(list);

    const qsizetype labelsAt = arguments.indexOf(QStringLiteral("--labels"));
    const int labels = labelsAt >= 0 && labelsAt + 1 < arguments.size() ? arguments[labelsAt + 1].toInt() : 0;
    if (labels > 0) {
        auto* grid = new QGridLayout;
        for (int i = 0; i < labels; ++i) {
            grid->addWidget(new QLabel(QStringLiteral("L%1").arg(i)), i / 20, i % 20);
        }
        layout->addLayout(grid);
    }

    const qsizetype copyAt = arguments.indexOf(QStringLiteral("--copy"));
    if (copyAt >= 0 && copyAt + 1 < arguments.size()) {
        QApplication::clipboard()->setText(QString(arguments[copyAt + 1].toLongLong(), u'q'));
    }

    window.setGeometry(100, 100, labels > 0 ? 1000 : 500, labels > 0 ? 800 : 400);
    window.show();

    QWidget second;
    second.setWindowTitle(QStringLiteral("Plim Qt Sample Second"));
    auto* secondLayout = new QVBoxLayout(&second);
    secondLayout->addWidget(new QLabel(QStringLiteral("Second label")));
    second.setGeometry(window.geometry());
    QSocketNotifier input(0, QSocketNotifier::Read);
    input.setEnabled(arguments.contains(QStringLiteral("--second")));
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64];
        if (std::fgets(line, sizeof line, stdin) == nullptr) {
            input.setEnabled(false);
            return;
        }
        second.show();
    });
    QTimer::singleShot(300, [list, rows] {
        if (rows > 0) {
            const QWidget* viewport = list->viewport();
            const QPoint origin = viewport->mapToGlobal(QPoint(0, 0));
            std::printf("rows %d %d %d %d %d\n", origin.x(), origin.y(), viewport->width(),
                viewport->height(), list->visualItemRect(list->item(0)).height());
        }
        std::puts("ready");
        std::fflush(stdout);
    });
    return app.exec();
}
