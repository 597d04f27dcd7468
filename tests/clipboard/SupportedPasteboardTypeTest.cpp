/*
 * Pins how pasteboard type identifiers map to file extensions and MIME types, and the exact order
 * of the text and image type lists. The mapping is driven by a table, one test for each row.
 */
#include "clipboard/SupportedPasteboardType.h"

#include "ClipboardTestSupport.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

struct ImageNameCase {
    QString type;
    QString extension;
    QString mime;
};

class ImageNames : public ::testing::TestWithParam<ImageNameCase> { };

TEST_P(ImageNames, ExtensionAndMimeTypeFollowTheIdentifierExactly)
{
    const ImageNameCase& c = GetParam();
    EXPECT_EQ(SupportedPasteboardType::fileExtension(c.type), c.extension);
    EXPECT_EQ(SupportedPasteboardType::mimeType(c.type), c.mime);
}

// Matching is exact: `public.PNG` differs from `public.png` only in case, yet gets `bin` and
// `application/octet-stream`. A text type gets the same fallback, so the mapping covers pictures
// only.
INSTANTIATE_TEST_SUITE_P(Table, ImageNames,
    ::testing::Values(ImageNameCase { "public.png", "png", "image/png" },
        ImageNameCase { "public.jpeg", "jpg", "image/jpeg" },
        ImageNameCase { "public.heic", "heic", "image/heic" },
        ImageNameCase { "public.tiff", "tiff", "image/tiff" },
        ImageNameCase { "public.PNG", "bin", "application/octet-stream" },
        ImageNameCase { "com.compuserve.gif", "bin", "application/octet-stream" },
        ImageNameCase { "public.utf8-plain-text", "bin", "application/octet-stream" },
        ImageNameCase { "", "bin", "application/octet-stream" }));

// List equality compares length and position as well as content, so adding, dropping or moving a
// type fails here.
TEST(SupportedPasteboardType, ListsKeepTheirOrderOfPreference)
{
    EXPECT_EQ(SupportedPasteboardType::textTypes,
        QStringList({ "public.file-url", "public.url", "public.html", "public.utf8-plain-text" }));
    // HEIC comes before JPEG: it is the better of the two when an item offers both.
    EXPECT_EQ(SupportedPasteboardType::imageTypes,
        QStringList({ "public.png", "public.heic", "public.jpeg", "public.tiff" }));
}

} // namespace
} // namespace plim
