/*
 * Shows a row of modifier keycaps around a space bar and animates them between raised and pressed.
 * setHeld() notes where each key stands, stores the new set and starts a single transition, whose
 * callback apply() moves the keys towards their targets.
 */
#include "app/settings/ModifierRow.h"

#include "app/foundation/DesktopWords.h"
#include "app/kit/BigKeycap.h"
#include "effects/Animation.h"

#include <QHBoxLayout>

#include <optional>

namespace plim {

namespace {

std::size_t indexOf(ModifierRow::Key key)
{
    // The enumerator's number is the index into m_keys and m_from, so the values of Key must stay
    // within both arrays.
    return std::size_t(key);
}

} // namespace

ModifierRow::ModifierRow(std::set<Key> held, const KitMotion& motion, QWidget* parent)
    : QWidget(parent)
    , m_motion(motion)
    , m_transition(motion)
    , m_held(std::move(held))
{
    const auto keycap = [](const QString& glyph) {
        return new BigKeycap(DesktopWords::text(glyph), std::nullopt, 38, BigKeycap::Highlight::none,
            BigKeycap::State::raised);
    };
    m_keys[indexOf(Key::leftCommand)] = keycap(QStringLiteral("\u2318"));
    m_keys[indexOf(Key::control)] = keycap(QStringLiteral("\u2303"));
    m_keys[indexOf(Key::leftOption)] = keycap(QStringLiteral("\u2325"));
    // The space bar is kept outside m_keys, so apply() never presses it.
    m_space = new BigKeycap(
        QString(), std::nullopt, 38, BigKeycap::Highlight::none, BigKeycap::State::raised, 170.0);
    m_keys[indexOf(Key::rightOption)] = keycap(QStringLiteral("\u2325"));
    m_keys[indexOf(Key::rightCommand)] = keycap(QStringLiteral("\u2318"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addStretch(1);
    for (BigKeycap* key :
        { m_keys[indexOf(Key::leftCommand)], m_keys[indexOf(Key::control)], m_keys[indexOf(Key::leftOption)],
            m_space, m_keys[indexOf(Key::rightOption)], m_keys[indexOf(Key::rightCommand)] }) {
        row->addWidget(key);
    }
    row->addStretch(1);
    for (const Key key : allKeys) {
        // Start and target are equal at first, so apply(1) shows the initial keys without
        // movement.
        m_from[indexOf(key)] = m_held.contains(key) ? 1 : 0;
    }
    apply(1);
}

BigKeycap* ModifierRow::keycap(Key key) const
{
    return m_keys[indexOf(key)];
}

void ModifierRow::setHeld(std::set<Key> held)
{
    if (held == m_held) {
        return;
    }
    // A change during a change starts from where the keys are now.
    for (const Key key : allKeys) {
        m_from[indexOf(key)] = keycap(key)->pressAmount();
    }
    m_held = std::move(held);
    const double duration = m_motion.reduceMotion() ? 0 : changeDuration;
    m_transition.start(duration, TimingFunction::easeOut, [this](double progress) { apply(progress); });
}

void ModifierRow::apply(double progress)
{
    for (const Key key : allKeys) {
        const double from = m_from[indexOf(key)];
        const double to = m_held.contains(key) ? 1 : 0;
        // A key released while half pressed has from 0.5 and to 0, so at progress 0.5 it stands at
        // 0.25 instead of jumping to fully pressed first.
        const double amount = from + (to - from) * progress;
        keycap(key)->setPressAmount(amount);
        keycap(key)->setHighlightAmount(amount);
    }
}

} // namespace plim
