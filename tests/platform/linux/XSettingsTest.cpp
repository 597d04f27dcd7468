/*
 * Checks how XSettings::parse reads a binary settings property, using a small builder that writes
 * such properties byte by byte in either byte order. A test chains integer, string and color calls
 * on a Property and ends with finish, which hands out the bytes with the entry count filled in.
 * The parsed settings are then looked up by name, or counted when the input was damaged on
 * purpose. Damage is made by cutting a finished property short, claiming too many entries or
 * overwriting a length.
 */
#include "platform/linux/XSettings.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace plim {
namespace {

// Builds an _XSETTINGS_SETTINGS property the way a settings manager writes it.
class Property {
public:
    explicit Property(bool bigEndian)
        : m_big(bigEndian)
    {
        // The first byte tells the reader the byte order of the numbers that follow, so it must
        // agree with m_big. Three zero bytes pad it to the next multiple of four.
        m_data.append(char(bigEndian ? 1 : 0));
        m_data.append(3, '\0');
        u32(7); // serial
        u32(0); // count, set by finish()
    }

    Property& integer(const QByteArray& name, std::int32_t value)
    {
        header(0, name);
        u32(std::uint32_t(value));
        ++m_count;
        return *this;
    }
    Property& string(const QByteArray& name, const QByteArray& value)
    {
        header(1, name);
        u32(std::uint32_t(value.size()));
        padded(value);
        ++m_count;
        return *this;
    }
    Property& color(const QByteArray& name)
    {
        header(2, name);
        // A colour value is four 16-bit channels, 8 bytes in all. Equal bytes read the same in
        // either order, so m_big plays no part here.
        m_data.append(8, '\x7f');
        ++m_count;
        return *this;
    }
    QByteArray finish(std::optional<std::uint32_t> count = std::nullopt)
    {
        // Works on a copy, so the count in m_data stays 0 and the builder can still be extended or
        // finished again.
        QByteArray data = m_data;
        const std::uint32_t n = count.value_or(m_count);
        for (int index = 0; index < 4; ++index) {
            // The count sits at offset 8, behind the 4 bytes of byte order and padding and the 4
            // bytes of serial.
            data[8 + index] = char(m_big ? (n >> (24 - 8 * index)) & 0xff : (n >> (8 * index)) & 0xff);
        }
        return data;
    }

private:
    void header(char type, const QByteArray& name)
    {
        m_data.append(type);
        m_data.append('\0');
        const auto length = std::uint16_t(name.size());
        m_data.append(char(m_big ? length >> 8 : length & 0xff));
        m_data.append(char(m_big ? length & 0xff : length >> 8));
        padded(name);
        u32(1); // serial of the last change
    }
    void padded(const QByteArray& bytes)
    {
        m_data.append(bytes);
        // The outer % 4 turns a padding of 4 into 0 when the size is already a multiple of four.
        // "A/One" has 5 bytes and gets 3 more; "abcd" gets none.
        m_data.append((4 - bytes.size() % 4) % 4, '\0');
    }
    void u32(std::uint32_t value)
    {
        for (int index = 0; index < 4; ++index) {
            m_data.append(char(m_big ? (value >> (24 - 8 * index)) & 0xff : (value >> (8 * index)) & 0xff));
        }
    }

    bool m_big;
    QByteArray m_data;
    std::uint32_t m_count = 0;
};

TEST(XSettingsTest, ReadsIntegersAndStringsInEitherByteOrderAndSkipsColours)
{
    for (const bool big : { false, true }) {
        const XSettings::Settings settings = XSettings::parse(Property(big)
                                                                  .integer("Gtk/EnableAnimations", 0)
                                                                  .color("Gtk/Color")
                                                                  .string("Net/ThemeName", "Adwaita-dark")
                                                                  .integer("Xft/DPI", -1)
                                                                  .finish());
        EXPECT_EQ(XSettings::integer(settings, "Gtk/EnableAnimations"), 0) << big;
        EXPECT_EQ(XSettings::string(settings, "Net/ThemeName"), QByteArray("Adwaita-dark")) << big;
        EXPECT_EQ(XSettings::integer(settings, "Xft/DPI"), -1) << big;
        // The colour stands between other settings, so the later lookups succeed only if the
        // parser steps over exactly its 8 bytes.
        EXPECT_FALSE(XSettings::integer(settings, "Gtk/Color")) << big;
        // A setting asked for as the other kind is absent.
        EXPECT_FALSE(XSettings::string(settings, "Xft/DPI")) << big;
    }
}

TEST(XSettingsTest, DamagedPropertiesGiveWhatWasReadBeforeTheDamage)
{
    // The value "two" is padded to 4 bytes, so dropping the last 2 bytes takes the padding and the
    // final "o" with it.
    const QByteArray whole = Property(false).integer("A/One", 1).string("B/Two", "two").finish();
    struct Case {
        const char* what;
        QByteArray data;
        std::size_t settings;
    };
    const Case cases[] = {
        { "empty", QByteArray(), 0 },
        { "header only", whole.left(12), 0 },
        { "cut inside the second name", whole.left(12 + 16 + 6), 1 },
        { "cut inside the string value", whole.left(whole.size() - 2), 1 },
        { "count larger than the settings", Property(false).integer("A/One", 1).finish(1000), 1 },
        // A string length beyond the property must not be believed.
        { "string longer than the data", [] {
              QByteArray data = Property(false).string("S", "abcd").finish();
              // Offset 24 is the value length: 12 bytes of header, 4 of type and name length, 4 of
              // padded name, 4 of serial. Setting its lowest and highest bytes turns 4 into
              // 0x7f0000ff, which is still positive as a signed 32-bit number.
              data[12 + 4 + 4 + 4] = char(0xff);
              data[12 + 4 + 4 + 4 + 3] = char(0x7f);
              return data;
          }(),
            0 },
    };
    for (const Case& test : cases) {
        EXPECT_EQ(XSettings::parse(test.data).size(), test.settings) << test.what;
    }
}

} // namespace
} // namespace plim
