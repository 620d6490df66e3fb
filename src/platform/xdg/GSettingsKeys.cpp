// GSettings through GIO itself, so that values go back exactly as they were read (their
// GVariant text) and whichever backend the desktop uses (dconf) stores them.
#include "platform/xdg/XdgDesktopKeys.h"

#include <QJsonArray>

#undef signals // GIO names a field so
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
// Restores Qt's signals keyword after the GIO headers, so Qt code after this point still compiles.
#define signals Q_SIGNALS

#include <memory>

namespace kaleidra::platform::xdg {

namespace {

// Deleter that lets unique_ptr hold a GObject reference.
struct Unref {
    void operator()(gpointer p) const { g_object_unref(p); }
};
struct VariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// Type annotations are printed (TRUE) so the text can be parsed back into the same value;
// giveBackGSettings also compares these texts to detect later changes.
QString printed(GVariant* value) {
    gchar* text = g_variant_print(value, TRUE);
    QString s = QString::fromUtf8(text);
    g_free(text);
    return s;
}

/// The value without Alt+Tab and Alt+Shift+Tab; null when it binds neither.
Variant withoutAltTab(GVariant* value) {
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
        // MATE keeps one binding per key, "disabled" for none.
        if (gtkAltTab(QString::fromUtf8(g_variant_get_string(value, nullptr))) == AltTab::None)
            return nullptr;
        // ref_sink takes ownership of the floating new string, so the Variant's unref balances it.
        return Variant(g_variant_ref_sink(g_variant_new_string("disabled")));
    }
    if (!g_variant_is_of_type(value, G_VARIANT_TYPE_STRING_ARRAY))
        return nullptr;
    GVariantBuilder rest;
    g_variant_builder_init(&rest, G_VARIANT_TYPE_STRING_ARRAY);
    bool removed = false;
    const gsize n = g_variant_n_children(value);
    for (gsize i = 0; i < n; ++i) {
        const gchar* accelerator = nullptr;
        g_variant_get_child(value, i, "&s", &accelerator);
        if (gtkAltTab(QString::fromUtf8(accelerator)) != AltTab::None)
            removed = true;
        else
            g_variant_builder_add(&rest, "s", accelerator);
    }
    // The builder's result is floating and is sunk here. It is freed again when nothing was
    // removed, so keys without Alt+Tab are never written.
    Variant result(g_variant_ref_sink(g_variant_builder_end(&rest)));
    return removed ? std::move(result) : nullptr;
}

/// The schema's settings, or the reason there are none to change.
std::unique_ptr<GSettings, Unref> open(const QString& schema, QString* error) {
    // The default source is null when no schemas are installed at all. The lookup searches parent
    // sources too (TRUE).
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* found =
        source ? g_settings_schema_source_lookup(source, schema.toUtf8().constData(), TRUE)
               : nullptr;
    if (!found) {
        *error = QStringLiteral("the settings schema %1 is not installed").arg(schema);
        return nullptr;
    }
    // The lookup only proves the schema exists; g_settings_new aborts the process for an
    // uninstalled schema, so the check must come first.
    g_settings_schema_unref(found);
    // Without a backend that keeps them (dconf), GIO keeps settings in memory, unseen by the
    // window manager.
    GSettingsBackend* backend = g_settings_backend_get_default();
    const bool inMemory =
        QLatin1String(G_OBJECT_TYPE_NAME(backend)) == QLatin1String("GMemorySettingsBackend");
    g_object_unref(backend);
    if (inMemory) {
        *error = QStringLiteral("the desktop's settings cannot be stored from here (GSettings "
                                "has no dconf)");
        return nullptr;
    }
    return std::unique_ptr<GSettings, Unref>(g_settings_new(schema.toUtf8().constData()));
}

} // namespace

// Removes Alt+Tab bindings from every key of the schema and returns a record of each change: the
// key, its value before and its value after, as printed GVariant text. A failing write stops the
// loop, but the keys already changed stay in the record.
Outcome takeGSettings(const QString& schema) {
    QString error;
    auto settings = open(schema, &error);
    if (!settings)
        return {{}, error};
    GSettingsSchema* described = nullptr;
    // The property getter hands out a reference, released below with g_settings_schema_unref.
    g_object_get(settings.get(), "settings-schema", &described, nullptr);
    gchar** keys = g_settings_schema_list_keys(described);
    QJsonArray taken;
    for (gchar** key = keys; key && *key; ++key) {
        Variant before(g_settings_get_value(settings.get(), *key));
        Variant after = withoutAltTab(before.get());
        if (!after)
            continue;
        if (!g_settings_set_value(settings.get(), *key, after.get())) {
            error = QStringLiteral("%1 %2 cannot be changed").arg(schema, QString::fromUtf8(*key));
            break;
        }
        taken.append(QJsonObject{{QStringLiteral("key"), QString::fromUtf8(*key)},
                                 {QStringLiteral("before"), printed(before.get())},
                                 {QStringLiteral("after"), printed(after.get())}});
    }
    g_strfreev(keys);
    g_settings_schema_unref(described);
    // Waits until the writes reach the backend before returning.
    g_settings_sync();
    // An empty record means nothing changed: the message is either the write error or that no key
    // held Alt+Tab.
    if (taken.isEmpty())
        return {{},
                error.isEmpty() ? QStringLiteral("%1 binds nothing to Alt+Tab.").arg(schema)
                                : error};
    return {QJsonObject{{QStringLiteral("schema"), schema}, {QStringLiteral("keys"), taken}}, {}};
}

// Puts recorded values back, key by key, from a record made by takeGSettings. It returns the last
// error met, or an empty string when every key went back.
QString giveBackGSettings(const QJsonObject& record) {
    const QString schema = record.value(QStringLiteral("schema")).toString();
    static const QStringList kSchemas{QStringLiteral("org.gnome.desktop.wm.keybindings"),
                                      QStringLiteral("org.cinnamon.desktop.keybindings.wm"),
                                      QStringLiteral("org.mate.Marco.global-keybindings")};
    // The record comes from outside, so only the three known key-binding schemas are opened.
    if (!kSchemas.contains(schema))
        return QStringLiteral("the record of what was changed cannot be read");
    QString error;
    auto settings = open(schema, &error);
    if (!settings)
        return error;
    GSettingsSchema* described = nullptr;
    g_object_get(settings.get(), "settings-schema", &described, nullptr);
    for (const QJsonValue& v : record.value(QStringLiteral("keys")).toArray()) {
        const QByteArray key = v[QStringLiteral("key")].toString().toUtf8();
        // Keys the installed schema no longer has are skipped, because reading an unknown key is a
        // programmer error in GIO.
        if (!g_settings_schema_has_key(described, key.constData()))
            continue;
        Variant now(g_settings_get_value(settings.get(), key.constData()));
        if (printed(now.get()) != v[QStringLiteral("after")].toString())
            continue; // set again since: the user's
        const QByteArray text = v[QStringLiteral("before")].toString().toUtf8();
        // The text is parsed as the key's current type, so a recorded value of another type fails
        // instead of being stored.
        Variant before(g_variant_parse(g_variant_get_type(now.get()), text.constData(), nullptr,
                                       nullptr, nullptr));
        if (!before) {
            error = QStringLiteral("the record of %1 cannot be read").arg(QString::fromUtf8(key));
            // One unreadable key does not stop the others; only the last such message is returned.
            continue;
        }
        if (!g_settings_set_value(settings.get(), key.constData(), before.get()))
            error = QStringLiteral("%1 %2 cannot be changed").arg(schema, QString::fromUtf8(key));
    }
    g_settings_schema_unref(described);
    g_settings_sync();
    return error;
}

} // namespace kaleidra::platform::xdg
