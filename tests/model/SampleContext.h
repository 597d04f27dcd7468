/*
 * Builds one fixed source context with no optional field left absent, so that losing a field in a
 * round trip or comparison shows up. The function is inline so that several test sources can
 * include the header.
 */
#pragma once

#include "model/SourceContext.h"

#include <QUrl>

namespace plim::testing {

// A context with all 28 fields present, for round trips and field-by-field comparisons.
inline SourceContext fullSourceContext()
{
    // Designated initializers must follow the declaration order of SourceContext. The values are
    // also written out in the golden JSON of the context tests, so a change here needs the same
    // change there. Several exercise encoding: a percent escape, a dash outside ASCII, quotes with
    // a line feed, and a negative and a fractional number in the bounds.
    SourceContext context {
        .kind = SourceContext::Kind::webElement,
        .contentType = ContentType::link,
        .contentFormat = QStringLiteral("PDF"),
        .fileURL = QUrl(QStringLiteral("file:///tmp/report%20final.pdf")),
        .appName = QStringLiteral("Safari"),
        .bundleIdentifier = QStringLiteral("org.example.Browser"),
        .windowTitle = QStringLiteral("Report \u2014 Q3"),
        .documentTitle = QStringLiteral("Report"),
        .documentURL = QUrl(QStringLiteral("https://example.com/report.pdf")),
        .fileName = QStringLiteral("report.pdf"),
        .url = QUrl(QStringLiteral("https://example.com/page?q=1#top")),
        .elementSelector = QStringLiteral("main > p:nth-child(2)"),
        .linkURL = QUrl(QStringLiteral("https://example.com/next")),
        .imageURL = QUrl(QStringLiteral("https://example.com/i.png")),
        .imageAlt = QStringLiteral("Chart"),
        .visibleText = QStringLiteral("Revenue \"grew\"\n"),
        .mediaTitle = QStringLiteral("Talk"),
        .mediaTime = QStringLiteral("1:02"),
        .timestampURL = QUrl(QStringLiteral("https://youtu.be/x?t=62")),
        .htmlSnippet = QStringLiteral("<p>Revenue</p>"),
        .pdfPage = 3,
        .pdfPageCount = 12,
        .pdfSection = QStringLiteral("Results"),
        .sectionOrigin = SourceContext::SectionOrigin::pdfOutline,
        .abstract = QStringLiteral("We study"),
        .regionBounds = Rect(0, -12, 300.5, 40),
        .screenshotPath = QStringLiteral("/tmp/shot.png"),
        .selection = QStringLiteral("Revenue grew"),
    };
    return context;
}

} // namespace plim::testing
