/*
 * Lays out a row of key caps followed by a label, and prepares one string that describes both for
 * accessibility. The constructor sends the same glyphs two ways: through caps() to keyGroup() for
 * what is seen, and through text() for what is read out.
 */
#include "app/history/KeyHint.h"

#include "app/foundation/DesktopWords.h"
#include "app/foundation/KeycapView.h"
#include "app/foundation/Theme.h"
#include "app/kit/KitLabel.h"

#include <QHBoxLayout>

namespace plim {

KeyHint::KeyHint(const QStringList& keys, const QString& label, QWidget* parent)
    : QWidget(parent)
    , m_text(text(keys, label))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addWidget(keyGroup(caps(keys), this));
    auto* words = new KitLabel(label, ThemeFont { 11.5 }, Theme::inkSecondary(), this);
    // The words carry the whole hint as their accessible name, so the keys are read with them and
    // not the label alone.
    words->setAccessibleName(m_text);
    row->addWidget(words);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_text);
}

QString KeyHint::text(const QStringList& keys, const QString& label)
{
    // The keys are joined before translation, so DesktopWords gets the combination as a whole,
    // while caps() hands it one key at a time.
    return DesktopWords::text(keys.join(QString())) + QLatin1Char(' ') + label;
}

QStringList KeyHint::caps(const QStringList& keys)
{
    QStringList named;
    for (const QString& key : keys) {
        named << DesktopWords::text(key);
    }
    return named;
}

QWidget* KeyHint::keyGroup(const QStringList& caps, QWidget* parent)
{
    auto* group = new QWidget(parent);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    for (const QString& cap : caps) {
        row->addWidget(new KeycapView(cap, false, group));
    }
    group->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return group;
}

} // namespace plim
