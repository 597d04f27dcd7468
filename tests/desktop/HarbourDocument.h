#pragma once

// The document the word processors' desktop tests open: three paragraphs a test points at, then
// enough of the harbour's log to fill several pages.
#include <QString>
#include <QStringList>

namespace plim::test::harbour {

inline const QString morning = QStringLiteral("The harbour wakes before dawn when the first boats slip past the breakwater.");
inline const QString noon = QStringLiteral("By noon the fish market has sold its catch and the gulls fight over the rest.");
inline const QString evening = QStringLiteral("Evening brings the ferry back with tourists sunburnt from the islands.");

inline QStringList paragraphs()
{
    QStringList all { morning, noon, evening };
    for (int n = 1; n <= 60; ++n) {
        all << QStringLiteral("Log entry %1 records the tide, the wind and the boats that came in.")
                   .arg(n, 2, 10, QLatin1Char('0'));
    }
    return all;
}

} // namespace plim::test::harbour
