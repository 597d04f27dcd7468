#pragma once

#include "app/kit/KitAccessibleControl.h"

#include <QAbstractButton>

namespace plim {

// The clickable face of a shortcut recorder: whatever content it is given (the key caps, or the
// waiting text), the whole of it clickable, with no chrome of its own. Read as a button named
// "<name>: <value>" whose value is the keys ("Recording" while it waits for a key). A click does
// not take the focus, so the window keeps the keys the recorder is waiting for. Main thread.
class RecorderButton final : public QAbstractButton, public KitAccessibleControl {
    Q_OBJECT
public:
    explicit RecorderButton(QWidget* parent = nullptr);

    // Replaces what the button shows; the old content is deleted.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    void setAccessibleText(const QString& name, const QString& value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    Description accessibleDescription() const override;
    void accessiblePress() override { click(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_content = nullptr;
    QString m_name;
    QString m_value;
};

} // namespace plim
