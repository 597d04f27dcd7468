#include "platform/linux/GSettingsDesktopScrollSettings.h"

#include <QFile>

// GIO names a member "signals", which Qt defines as a keyword; the backend header is opt-in.
#undef signals
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

namespace plim {

namespace {

std::size_t index(DesktopScrollSettings::Device device)
{
    return device == DesktopScrollSettings::Device::mouse ? 0 : 1;
}

} // namespace

GSettingsDesktopScrollSettings::GSettingsDesktopScrollSettings()
{
    // Not owned: GLib keeps the default source for the whole process; it is null without any
    // installed schema.
    open(g_settings_schema_source_get_default(), Store::desktop);
}

GSettingsDesktopScrollSettings::GSettingsDesktopScrollSettings(const QString& schemaDirectory, Store store)
{
    GSettingsSchemaSource* source = g_settings_schema_source_new_from_directory(
        QFile::encodeName(schemaDirectory).constData(), nullptr, FALSE, nullptr);
    open(source, store);
    if (source != nullptr) {
        g_settings_schema_source_unref(source);
    }
}

GSettingsDesktopScrollSettings::~GSettingsDesktopScrollSettings()
{
    for (void* settings : m_settings) {
        if (settings != nullptr) {
            g_object_unref(settings);
        }
    }
}

void GSettingsDesktopScrollSettings::open(void* schemaSource, Store store)
{
    auto* source = static_cast<GSettingsSchemaSource*>(schemaSource);
    if (source == nullptr) {
        return;
    }
    for (const Device device : { Device::mouse, Device::touchpad }) {
        // Looked up without a fallback to the installed schemas when a folder was given: a
        // test's folder stands for the whole desktop.
        GSettingsSchema* schema = g_settings_schema_source_lookup(
            source, device == Device::mouse ? mouseSchema : touchpadSchema, TRUE);
        if (schema == nullptr) {
            continue;
        }
        // g_settings_get_boolean aborts on a key that is missing or of another type: make sure first.
        bool usable = false;
        // A schema without a path of its own cannot be opened without one (GLib aborts).
        if (g_settings_schema_get_path(schema) != nullptr && g_settings_schema_has_key(schema, naturalScrollKey)) {
            GSettingsSchemaKey* key = g_settings_schema_get_key(schema, naturalScrollKey);
            usable = g_variant_type_equal(g_settings_schema_key_get_value_type(key), G_VARIANT_TYPE_BOOLEAN);
            g_settings_schema_key_unref(key);
        }
        if (usable) {
            GSettingsBackend* backend = store == Store::memory ? g_memory_settings_backend_new() : nullptr;
            m_settings[index(device)] = g_settings_new_full(schema, backend, nullptr);
            if (backend != nullptr) {
                g_object_unref(backend);
            }
        }
        g_settings_schema_unref(schema);
    }
}

std::optional<bool> GSettingsDesktopScrollSettings::naturalScrolling(Device device) const
{
    auto* settings = static_cast<GSettings*>(m_settings[index(device)]);
    if (settings == nullptr) {
        return std::nullopt;
    }
    return g_settings_get_boolean(settings, naturalScrollKey) != FALSE;
}

} // namespace plim
