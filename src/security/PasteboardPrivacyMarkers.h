#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace plim {

// The pasteboard type identifiers by which other applications flag a copy as secret,
// short-lived or generated, and the type by which the program marks its own writes. Types are
// compared as exact, case-sensitive strings. Everything here is immutable after its first use
// and safe from any thread.
class PasteboardPrivacyMarkers {
public:
    PasteboardPrivacyMarkers() = delete;

    // Reads the data of one type of the pasteboard content being checked; absent when there is
    // none.
    using DataReader = std::function<std::optional<QByteArray>(const QString& type)>;

    // The four marker types: concealed, transient, auto-generated, and the private type of a
    // password manager.
    static const QSet<QString>& all();

    // Put on the first item of every write the program makes. Not a member of all(): the
    // pasteboard monitor tests it on its own, before the privacy markers.
    static const QString& selfWrite();

    // The type by which the password managers of the Linux desktops flag their copies; the
    // copy is concealed only when the type's data is passwordManagerHintSecret().
    static const QString& passwordManagerHint();
    static const QByteArray& passwordManagerHintSecret();

    // True when any of `types` is in all().
    static bool containsMarker(const QStringList& types);

    // containsMarker(types), or `types` holds passwordManagerHint() and `readData` gives
    // exactly passwordManagerHintSecret() for it. `readData` is called only for that type.
    static bool containsMarker(const QStringList& types, const DataReader& readData);
};

} // namespace plim
