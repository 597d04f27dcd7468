/*
 * Maps each settings tab to its fixed texts: title, subtitle, raw value and symbol name. Each
 * mapping is a switch without a default, so a compiler that checks enum switches can point out a
 * tab that was forgotten. The way back from a raw value has no table of its own: it searches the
 * list of tabs through the forward mapping, so the two directions cannot drift apart. Nothing here
 * keeps state.
 */
#include "app/kit/SettingsTab.h"

#include "app/foundation/DesktopWords.h"

namespace plim {

QString settingsTabTitle(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::plimming:
        return QStringLiteral("Plimming");
    case SettingsTab::keys:
        return QStringLiteral("Aim & Keys");
    case SettingsTab::comments:
        return QStringLiteral("Comments");
    case SettingsTab::history:
        return QStringLiteral("History");
    case SettingsTab::scrolling:
        return QStringLiteral("Scrolling");
    case SettingsTab::privacy:
        return QStringLiteral("Privacy");
    case SettingsTab::about:
        return QStringLiteral("About");
    }
    // Reached only by a value outside the enum, which gives an empty string; the raw value and
    // symbol lookups end the same way.
    return {};
}

// Picks the text first and returns at one place, so that every subtitle passes through
// DesktopWords on its way out.
QString settingsTabSubtitle(SettingsTab tab)
{
    QString text;
    switch (tab) {
    case SettingsTab::plimming:
        text = QStringLiteral("What lands on your clipboard when you plim, and how Plim tells you it did.");
        break;
    case SettingsTab::keys:
        text = QStringLiteral("Hold a key to aim at anything on screen, then press a letter to plim it.");
        break;
    case SettingsTab::comments:
        // The gesture is a shortcut and then pointing, not a click: the shortcut is the user's own.
        text = QStringLiteral(
            "Press the comment shortcut, then point at anything to leave a note on it; sessions "
            "become a checklist an agent can work through.");
        break;
    case SettingsTab::history:
        text = QStringLiteral("Everything you copy, kept in a local database on this Mac.");
        break;
    case SettingsTab::scrolling:
        text = QStringLiteral("Flip the scroll direction per device \u2014 applied instantly.");
        break;
    case SettingsTab::privacy:
        text = QStringLiteral("What Plim may see on your screen, and where your data lives.");
        break;
    case SettingsTab::about:
        text = QStringLiteral(
            "The version you're running, help to get started, and how Plim starts with your Mac.");
        break;
    }
    return DesktopWords::text(text);
}

// These strings must differ from one another, since the reverse lookup returns the first tab that
// matches. They are separate from the titles: the keys tab is "keys" here but "Aim & Keys" on
// screen.
QString settingsTabRawValue(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::plimming:
        return QStringLiteral("plimming");
    case SettingsTab::keys:
        return QStringLiteral("keys");
    case SettingsTab::comments:
        return QStringLiteral("comments");
    case SettingsTab::history:
        return QStringLiteral("history");
    case SettingsTab::scrolling:
        return QStringLiteral("scrolling");
    case SettingsTab::privacy:
        return QStringLiteral("privacy");
    case SettingsTab::about:
        return QStringLiteral("about");
    }
    return {};
}

// Compares exactly, with case: "keys" finds its tab, while "Keys" or an empty string gives none.
// Only tabs listed in allSettingsTabs can be found, so a new tab must be added there as well as to
// the enum.
std::optional<SettingsTab> settingsTabFromRawValue(QStringView raw)
{
    for (const SettingsTab tab : allSettingsTabs) {
        if (settingsTabRawValue(tab) == raw) {
            return tab;
        }
    }
    return std::nullopt;
}

QString settingsTabSymbol(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::plimming:
        return QStringLiteral("arrow.up.doc");
    case SettingsTab::keys:
        return QStringLiteral("keyboard");
    case SettingsTab::comments:
        return QStringLiteral("text.bubble");
    case SettingsTab::history:
        return QStringLiteral("tray.full");
    case SettingsTab::scrolling:
        return QStringLiteral("arrow.up.and.down.text.horizontal");
    case SettingsTab::privacy:
        return QStringLiteral("hand.raised");
    case SettingsTab::about:
        return QStringLiteral("info.circle");
    }
    return {};
}

} // namespace plim
