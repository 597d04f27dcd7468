#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace plim {

class BarButton;
class CountButton;
class SessionBarModel;

// The session bar's one row: the count (which opens the comments panel), the keys that start a
// comment, Copy, Export and End; after End, "End session?" with End and Cancel. It shows the
// model and sends every press to it. Main thread; the model must outlive the view.
class SessionBarView final : public QWidget {
public:
    explicit SessionBarView(SessionBarModel& model, QWidget* parent = nullptr);

    CountButton& countButton() { return *m_count; }
    BarButton& copyButton() { return *m_copy; }
    BarButton& exportButton() { return *m_export; }
    BarButton& endButton() { return *m_end; }
    QPushButton& confirmButton() { return *m_confirm; }
    QPushButton& cancelButton() { return *m_cancel; }
    QLabel& hint() { return *m_hint; }

    void update();

private:
    SessionBarModel& m_model;
    QWidget* m_normal = nullptr;
    QWidget* m_confirming = nullptr;
    CountButton* m_count = nullptr;
    QLabel* m_hint = nullptr;
    BarButton* m_copy = nullptr;
    BarButton* m_export = nullptr;
    BarButton* m_end = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace plim
