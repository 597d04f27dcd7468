/*
 * Checks what natural scrolling setting is read for the mouse and the touchpad from GSettings
 * schemas. Each case writes its schemas as XML into a temporary folder, has glib-compile-schemas
 * compile them, then opens the settings on that folder and compares both devices' answers. A
 * missing schema, a missing key or a key of another type must give no answer rather than false.
 * Without the compiler installed the cases are skipped.
 */
#include "platform/linux/GSettingsDesktopScrollSettings.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace plim {
namespace {

using Device = DesktopScrollSettings::Device;

// One schema of the compiled folder: its id and, when it has one, the natural-scroll key's type
// and default.
struct SchemaDraft {
    QString id;
    QString keyType; // empty: no natural-scroll key
    // Written in GVariant text form, so a string default carries its own quotes, as in 'yes'.
    QString keyDefault;
};

struct DesktopCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    std::string name;
    std::vector<SchemaDraft> schemas;
    // The expected answers; nullopt means the desktop keeps no usable key for that device.
    std::optional<bool> mouse;
    std::optional<bool> touchpad;
};

class GSettingsDesktopScrollSettingsTest : public testing::TestWithParam<DesktopCase> { };

// Compiles the schemas into `folder` as a desktop would install them.
bool compileSchemas(const QTemporaryDir& folder, const std::vector<SchemaDraft>& schemas)
{
    QString xml = QStringLiteral("<schemalist>\n");
    for (const SchemaDraft& schema : schemas) {
        // The path is the id with its dots turned to slashes, so a.b gives /a/b/. The id is copied
        // first because replace changes the string it is called on.
        xml += QStringLiteral("  <schema id=\"%1\" path=\"/%2/\">\n").arg(schema.id, QString(schema.id).replace(u'.', u'/'));
        // Present in every schema, so one without the natural-scroll key is still a schema with
        // something in it.
        xml += QStringLiteral("    <key name=\"speed\" type=\"d\"><default>0.0</default></key>\n");
        if (!schema.keyType.isEmpty()) {
            xml += QStringLiteral("    <key name=\"natural-scroll\" type=\"%1\"><default>%2</default></key>\n")
                       .arg(schema.keyType, schema.keyDefault);
        }
        xml += QStringLiteral("  </schema>\n");
    }
    xml += QStringLiteral("</schemalist>\n");
    // The compiler picks up only files whose names end in .gschema.xml.
    QFile file(folder.filePath(QStringLiteral("test.gschema.xml")));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(xml.toUtf8());
    // Closing flushes the XML to disk before the compiler, a separate process, reads it.
    file.close();
    QProcess compiler;
    compiler.start(QStringLiteral("glib-compile-schemas"), { folder.path() });
    return compiler.waitForFinished(30000) && compiler.exitStatus() == QProcess::NormalExit && compiler.exitCode() == 0;
}

TEST_P(GSettingsDesktopScrollSettingsTest, ReadsEachDevicesKeyOnlyWhereTheDesktopKeepsOne)
{
    if (QStandardPaths::findExecutable(QStringLiteral("glib-compile-schemas")).isEmpty()) {
        GTEST_SKIP() << "glib-compile-schemas is not installed (scripts/setup installs libglib2.0-bin)";
    }
    const DesktopCase& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // With no schemas nothing is compiled, so the folder stays empty.
    if (!c.schemas.empty()) {
        ASSERT_TRUE(compileSchemas(folder, c.schemas));
    }
    // Nothing is written to the settings, so the values expected are the schema defaults.
    const GSettingsDesktopScrollSettings settings(folder.path(), GSettingsDesktopScrollSettings::Store::memory);
    EXPECT_EQ(settings.naturalScrolling(Device::mouse), c.mouse);
    EXPECT_EQ(settings.naturalScrolling(Device::touchpad), c.touchpad);
}

// The ids come from the class under test, so the drafted schemas are the ones it looks up.
const QString mouse = QString::fromLatin1(GSettingsDesktopScrollSettings::mouseSchema);
const QString touchpad = QString::fromLatin1(GSettingsDesktopScrollSettings::touchpadSchema);

INSTANTIATE_TEST_SUITE_P(Table, GSettingsDesktopScrollSettingsTest,
    testing::Values(DesktopCase { "gnome_defaults", { { mouse, "b", "false" }, { touchpad, "b", "true" } }, false, true },
        DesktopCase { "each_device_its_own", { { mouse, "b", "true" }, { touchpad, "b", "false" } }, true, false },
        DesktopCase { "no_schemas_at_all", {}, std::nullopt, std::nullopt },
        DesktopCase { "only_a_touchpad_schema", { { touchpad, "b", "true" } }, std::nullopt, true },
        DesktopCase { "schema_without_the_key", { { mouse, "", "" }, { touchpad, "b", "true" } }, std::nullopt, true },
        DesktopCase { "key_of_another_type", { { mouse, "i", "1" }, { touchpad, "s", "'yes'" } }, std::nullopt,
            std::nullopt }),
    [](const testing::TestParamInfo<DesktopCase>& info) { return info.param.name; });

} // namespace
} // namespace plim
