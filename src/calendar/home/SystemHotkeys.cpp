// GIO's headers use `signals` as a name, which Qt defines as a keyword: they come first, alone.
#if TESSEL_HAVE_GIO
#include <gio/gio.h>
#endif

#include "calendar/home/SystemHotkeys.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QVariantList>

namespace tessel::calendar::SystemHotkeys {

namespace {

// Modifier masks of the hot-key records: the sets' modifier (Alt here) holds `controlOnly`'s bit.
constexpr int hotkeyShiftMask = 131072;
// Any modifier not named in hotkeyMaskOf() lands on this bit, which is enough to make the mask
// differ from `controlOnly`.
constexpr int hotkeyOtherMask = 524288;    // Super and the like
constexpr int hotkeyCommandMask = 1048576; // Ctrl
// Fills the first parameter of the records built here; takenControlDigits() does not read that
// position.
constexpr int hotkeyNoCharacter = 65535;
// Kept out of digitKeyCodes(), so a binding on 0 becomes a valid record but never yields a taken
// digit.
constexpr int hotkeyZeroCode = 29;

// The two levels mean different things: an empty outer value is no override, so the desktop is
// read, while a set outer value with an empty inner one overrides the desktop with "no records".
std::optional<std::optional<QVariantMap>> &hotkeyRecordsOverride()
{
    static std::optional<std::optional<QVariantMap>> records;
    return records;
}

// While this holds no function, openKeyboardShortcuts() starts the program itself.
std::function<void(const QString &, const QStringList &)> &hotkeyStarter()
{
    static std::function<void(const QString &, const QStringList &)> starter;
    return starter;
}

// Looks the table up backwards, from digit to code: "2" gives 19. A name of more than one
// character, such as "F2", gives none.
std::optional<int> hotkeyCodeOfDigit(const QString &key)
{
    if (key.size() != 1 || !key.at(0).isDigit()) return std::nullopt;
    const int digit = key.at(0).digitValue();
    if (digit == 0) return hotkeyZeroCode;
    for (auto it = digitKeyCodes().cbegin(); it != digitKeyCodes().cend(); ++it)
        if (it.value() == digit) return it.key();
    return std::nullopt;
}

// Builds the nested shape that takenControlDigits() takes apart, so the two must change together.
// Code 19 with Alt alone gives the parameters [65535, 19, 262144].
QVariantMap hotkeyRecord(int code, int mask)
{
    return QVariantMap{{QStringLiteral("enabled"), true},
                       {QStringLiteral("value"), QVariantMap{{QStringLiteral("parameters"),
                                                              QVariantList{hotkeyNoCharacter, code, mask}}}}};
}

// Takes the spellings of both desktops, in any letter case. Bits are combined with OR, so a
// repeated modifier changes nothing: Alt and Shift give 262144 + 131072 = 393216, which no longer
// equals `controlOnly`.
int hotkeyMaskOf(const QStringList &modifiers)
{
    int mask = 0;
    for (const QString &raw : modifiers) {
        const QString m = raw.trimmed().toLower();
        if (m == u"alt" || m == u"mod1")
            mask |= controlOnly;
        else if (m == u"control" || m == u"ctrl" || m == u"primary")
            mask |= hotkeyCommandMask;
        else if (m == u"shift")
            mask |= hotkeyShiftMask;
        else if (!m.isEmpty())
            mask |= hotkeyOtherMask;
    }
    return mask;
}

// The variable holds a colon-separated list, so "ubuntu:GNOME" counts as GNOME. When it is unset,
// no name matches.
bool hotkeyDesktopIs(const char *name)
{
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'));
    for (const QString &desktop : desktops)
        if (desktop.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
    return false;
}

#if TESSEL_HAVE_GIO
// The string values of a GNOME keybinding schema's keys, when the schema is installed.
QVariantMap gnomeSchemaRecords(const char *id)
{
    QVariantMap records;
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    if (!source) return records;
    // Looked up first because GSettings aborts the process when asked to open a schema that is not
    // installed. TRUE also searches the parent sources.
    GSettingsSchema *schema = g_settings_schema_source_lookup(source, id, TRUE);
    if (!schema) return records;
    GSettings *settings = g_settings_new_full(schema, nullptr, nullptr);
    gchar **keys = g_settings_schema_list_keys(schema);
    for (gchar **key = keys; key && *key; ++key) {
        GVariant *value = g_settings_get_value(settings, *key);
        // Stays empty for a key of any other type, which then adds no record.
        QStringList accelerators;
        if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING_ARRAY)) {
            gsize count = 0;
            const gchar **strings = g_variant_get_strv(value, &count);
            for (gsize i = 0; i < count; ++i)
                accelerators.append(QString::fromUtf8(strings[i]));
            // Frees only the array: the strings in it belong to `value`, so they are copied above
            // and `value` is released only afterwards.
            g_free(strings);
        } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
            accelerators.append(QString::fromUtf8(g_variant_get_string(value, nullptr)));
        }
        g_variant_unref(value);
        // The index ends the identifier so that several accelerators of one key do not overwrite
        // each other in the map.
        for (int i = 0; i < accelerators.size(); ++i)
            if (const std::optional<QVariantMap> record = gnomeRecord(accelerators.at(i)))
                records.insert(
                    QStringLiteral("gnome:%1/%2#%3").arg(QLatin1String(id), QString::fromUtf8(*key)).arg(i),
                    *record);
    }
    g_strfreev(keys);
    g_object_unref(settings);
    g_settings_schema_unref(schema);
    return records;
}
#endif

// Built without GIO this returns an empty map rather than none; takenControlDigits() finds no
// digits either way.
QVariantMap gnomeRecords()
{
    QVariantMap records;
#if TESSEL_HAVE_GIO
    static constexpr const char *schemas[] = {
        "org.gnome.desktop.wm.keybindings", "org.gnome.shell.keybindings", "org.gnome.mutter.keybindings",
        "org.gnome.mutter.wayland.keybindings", "org.gnome.settings-daemon.plugins.media-keys"};
    // Identifiers begin with the schema's name, so merging the maps loses nothing.
    for (const char *id : schemas)
        records.insert(gnomeSchemaRecords(id));
#endif
    return records;
}

} // namespace

// The codes do not follow the digits in order (5 is 23 but 6 is 22), so they have to be looked up,
// not computed. The table is one static object, which lets callers compare iterators taken from
// separate calls.
const QHash<int, int> &digitKeyCodes()
{
    static const QHash<int, int> table{{18, 1}, {19, 2}, {20, 3}, {21, 4}, {23, 5},
                                       {22, 6}, {26, 7}, {28, 8}, {25, 9}};
    return table;
}

// Checks the shape at every level and skips an entry that does not fit, so one malformed record
// does not hide the others. Several records on the same digit count once.
QSet<int> takenControlDigits(const std::optional<QVariantMap> &records)
{
    QSet<int> digits;
    if (!records) return digits;
    for (const QVariant &entry : *records) {
        if (entry.typeId() != QMetaType::QVariantMap) continue;
        const QVariantMap record = entry.toMap();
        const QVariant enabled = record.value(QStringLiteral("enabled"));
        if (!enabled.isValid() || !enabled.canConvert<bool>() || !enabled.toBool()) continue;
        const QVariant value = record.value(QStringLiteral("value"));
        if (value.typeId() != QMetaType::QVariantMap) continue;
        const QVariant parameters = value.toMap().value(QStringLiteral("parameters"));
        if (parameters.typeId() != QMetaType::QVariantList) continue;
        QList<int> numbers;
        for (const QVariant &p : parameters.toList()) {
            const int type = p.typeId();
            if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double ||
                type == QMetaType::UInt || type == QMetaType::ULongLong)
                numbers.append(p.toInt());
        }
        // Equality, not a bit test: Alt+Shift+2 has the mask 393216 and leaves Alt+2 free.
        if (numbers.size() < 3 || numbers.at(2) != controlOnly) continue;
        const auto digit = digitKeyCodes().constFind(numbers.at(1));
        if (digit != digitKeyCodes().cend()) digits.insert(digit.value());
    }
    return digits;
}

// Splits the text into leading "<…>" groups and one key. "<Alt>2" gives code 19 and mask 262144;
// "<Alt>F2" gives none, since its key is not a single digit. A bare "2" still gives a record, with
// mask 0.
std::optional<QVariantMap> gnomeRecord(const QString &accelerator)
{
    static const QRegularExpression form(QStringLiteral("^((?:<[^>]+>)*)([^<>]+)$"));
    const QRegularExpressionMatch match = form.match(accelerator.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    const std::optional<int> code = hotkeyCodeOfDigit(match.captured(2));
    if (!code) return std::nullopt;
    static const QRegularExpression modifier(QStringLiteral("<([^>]+)>"));
    QStringList modifiers;
    for (auto it = modifier.globalMatch(match.captured(1)); it.hasNext();)
        modifiers.append(it.next().captured(1));
    return hotkeyRecord(*code, hotkeyMaskOf(modifiers));
}

// Under "[kwin]", the line "Switch to Desktop 2=Alt+2,none,Switch to Desktop 2" gives the record
// "kde:kwin/Switch to Desktop 2#0" with code 19 and mask 262144.
QVariantMap kdeRecords(const QString &text)
{
    // Lines "action=active shortcuts,default shortcuts,description" under "[component]"; several
    // active shortcuts are separated by tabs, "none" means none.
    QVariantMap records;
    QString group;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            group = line.mid(1, line.indexOf(QLatin1Char(']')) - 1);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Passes over lines without "=" or with nothing before it, and comment lines.
        if (eq <= 0 || line.startsWith(QLatin1Char('#'))) continue;
        const QString action = line.left(eq);
        const QString active = line.mid(eq + 1).section(QLatin1Char(','), 0, 0);
        const QStringList shortcuts = active.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        for (int i = 0; i < shortcuts.size(); ++i) {
            QStringList parts = shortcuts.at(i).split(QLatin1Char('+'));
            // Drops "none" and keys without a modifier, which have no "+" to split at.
            if (parts.size() < 2) continue;
            // Taking the key off the end leaves only the modifiers in `parts` for the mask below.
            const std::optional<int> code = hotkeyCodeOfDigit(parts.takeLast());
            if (!code) continue;
            records.insert(QStringLiteral("kde:%1/%2#%3").arg(group, action).arg(i),
                           hotkeyRecord(*code, hotkeyMaskOf(parts)));
        }
    }
    return records;
}

// A test's override comes before any look at the desktop. On KDE a shortcuts file that is absent
// or cannot be opened gives none.
std::optional<QVariantMap> liveRecords()
{
    if (hotkeyRecordsOverride()) return *hotkeyRecordsOverride();
    if (hotkeyDesktopIs("KDE")) {
        const QString path = QStandardPaths::locate(QStandardPaths::GenericConfigLocation,
                                                    QStringLiteral("kglobalshortcutsrc"));
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
        return kdeRecords(QString::fromUtf8(file.readAll()));
    }
    if (hotkeyDesktopIs("GNOME")) return gnomeRecords();
    return std::nullopt;
}

QSet<int> takenControlDigits()
{
    return takenControlDigits(liveRecords());
}

void openKeyboardShortcuts()
{
    const auto start = [](const QString &program, const QStringList &arguments) {
        if (hotkeyStarter())
            hotkeyStarter()(program, arguments);
        else
            QProcess::startDetached(program, arguments);
    };
    // On KDE the GNOME program is passed over even when installed, and the second branch decides.
    // A test's starter replaces only the launch: the program must still be found on PATH for it to
    // be called.
    if (!QStandardPaths::findExecutable(QStringLiteral("gnome-control-center")).isEmpty() &&
        !hotkeyDesktopIs("KDE"))
        start(QStringLiteral("gnome-control-center"), {QStringLiteral("keyboard")});
    else if (!QStandardPaths::findExecutable(QStringLiteral("systemsettings")).isEmpty())
        start(QStringLiteral("systemsettings"), {QStringLiteral("kcm_keys")});
}

// Passing std::nullopt removes the override. To imitate a desktop without records, pass an outer
// optional that holds an empty inner one.
void setRecordsForTests(std::optional<std::optional<QVariantMap>> records)
{
    hotkeyRecordsOverride() = std::move(records);
}

// An empty function brings back the real launch.
void setStarterForTests(std::function<void(const QString &, const QStringList &)> starter)
{
    hotkeyStarter() = std::move(starter);
}

} // namespace tessel::calendar::SystemHotkeys
