#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

namespace plim {

// One hint of the history window's footer: the key caps (each written in the design's glyphs and
// shown in the desktop's words: "⌘" reads "Ctrl") and what they do, never squeezed. Read as one
// element: the keys and the label.
class KeyHint final : public QWidget {
    Q_OBJECT
public:
    KeyHint(const QStringList& keys, const QString& label, QWidget* parent = nullptr);

    // "Ctrl+P type": the keys as the desktop writes a combination, then the label.
    static QString text(const QStringList& keys, const QString& label);
    // The caps of one key list, in the desktop's words.
    static QStringList caps(const QStringList& keys);
    // A row of caps, 2 apart; hidden from accessibility like the caps themselves.
    static QWidget* keyGroup(const QStringList& caps, QWidget* parent);

    QString text() const { return m_text; }

private:
    QString m_text;
};

} // namespace plim
