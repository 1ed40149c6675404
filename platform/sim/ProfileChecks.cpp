/*
 * Validates the parsed profile sections against the shapes and ranges the backends read, and
 * returns the first problem as one line of text, or an empty string when every checked value
 * passes. Check keeps only the first failure message; Fields wraps one JSON object with its
 * location label, and each of its checks does nothing when the key is absent or an error is
 * already recorded. Each section has a checker that walks its keys, nested objects and lists,
 * building locations such as "registry.json: entries[2].smart.selfTestStatus". checkProfileValues
 * runs the object-shaped sections from a fixed table, then the registry and screens sections,
 * which may be lists.
 */
#include "platform/sim/ProfileChecks.h"
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <functional>

namespace {

QString shown(const QJsonValue &v)
{
    // Strings are quoted and cut to 40 characters; numbers use 17 significant digits, so 0.1 shows
    // as 0.10000000000000001; lists and objects are only named, never printed.
    if (v.isString()) return QLatin1Char('"') + v.toString().left(40) + QLatin1Char('"');
    if (v.isDouble()) return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isNull()) return QStringLiteral("null");
    return v.isArray() ? QStringLiteral("a list") : QStringLiteral("an object");
}

// "registry.json: entries[2].smart" + "selfTestStatus", "wifi.json:" + "rssi".
QString field(const QString &at, const QString &key)
{
    return at + (at.endsWith(QLatin1Char(':')) ? QLatin1Char(' ') : QLatin1Char('.')) + key;
}
QString item(const QString &at, qsizetype i) { return QStringLiteral("%1[%2]").arg(at).arg(i); }

// Seconds on the profile clock (a moment, a delay): within some thirty years.
constexpr double kSeconds = 1e9;
const char kSecondsText[] = "a number of seconds from 0 to 1000000000";
// 2^32 - 1 and 2^31 - 1; -kInt32 - 1 gives the int32 minimum, -2147483648.
constexpr double kUInt32 = 4294967295.0;
constexpr double kInt32 = 2147483647.0;

// Holds only the earliest problem: fail ignores every call once error is set, so the reported
// problem depends on the order the checks run in, and done() lets loops stop early.
struct Check {
    QString error;
    bool done() const { return !error.isEmpty(); }
    // The first problem found, as "file: where must be what, not value".
    void fail(const QString &where, const QString &what, const QJsonValue &v)
    {
        if (error.isEmpty()) error = QStringLiteral("%1 must be %2, not %3").arg(where, what, shown(v));
    }
    void number(const QJsonValue &v, const QString &where, double low, double high, bool whole, const QString &what)
    {
        const double d = v.toDouble();
        if (!v.isDouble() || !(d >= low && d <= high) || (whole && d != std::floor(d))) fail(where, what, v);
    }
    void seconds(const QJsonValue &v, const QString &where)
    {
        number(v, where, 0, kSeconds, false, QLatin1String(kSecondsText));
    }
    void boolean(const QJsonValue &v, const QString &where)
    {
        if (!v.isBool()) fail(where, QStringLiteral("true or false"), v);
    }
    void text(const QJsonValue &v, const QString &where)
    {
        if (!v.isString()) fail(where, QStringLiteral("a text"), v);
    }
    void pattern(const QJsonValue &v, const QString &where, const QRegularExpression &re, const QString &what)
    {
        if (!v.isString() || !re.match(v.toString()).hasMatch()) fail(where, what, v);
    }
    // Records the failure and returns the type test, so callers descend into the value only when
    // it is an object.
    bool object(const QJsonValue &v, const QString &where)
    {
        if (!v.isObject()) fail(where, QStringLiteral("an object"), v);
        return v.isObject();
    }
    bool list(const QJsonValue &v, const QString &where)
    {
        if (!v.isArray()) fail(where, QStringLiteral("a list"), v);
        return v.isArray();
    }
};

// The fields of one object. A check runs only when its key is there; in a
// timeline entry (nullRemoves) a null removes the field and is not checked.
struct Fields {
    // A reference shared by every nested Fields, so one error anywhere stops all later checks.
    Check &c;
    QJsonObject o;
    QString at;
    bool nullRemoves = false;

    bool has(const char *key) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        // Outside a timeline a null value counts as present and is checked, so it fails boolean,
        // text or number checks; inside one it is accepted unchecked.
        return !c.done() && o.contains(QLatin1String(key)) && !(nullRemoves && v.isNull());
    }
    QJsonValue v(const char *key) const { return o.value(QLatin1String(key)); }
    QString where(const char *key) const { return field(at, QLatin1String(key)); }

    void number(const char *key, double low, double high, bool whole, const char *what)
    {
        if (has(key)) c.number(v(key), where(key), low, high, whole, QLatin1String(what));
    }
    void seconds(const char *key)
    {
        if (has(key)) c.seconds(v(key), where(key));
    }
    void boolean(const char *key)
    {
        if (has(key)) c.boolean(v(key), where(key));
    }
    void text(const char *key)
    {
        if (has(key)) c.text(v(key), where(key));
    }
    void pattern(const char *key, const QRegularExpression &re, const char *what)
    {
        if (has(key)) c.pattern(v(key), where(key), re, QLatin1String(what));
    }
    // The object under key ({} when absent or of another type, which is then the error).
    QJsonObject object(const char *key)
    {
        // An absent key, a null removed in a timeline and a wrong type all give {}, so Fields
        // built on the result check nothing.
        return has(key) && c.object(v(key), where(key)) ? v(key).toObject() : QJsonObject();
    }
    QJsonArray list(const char *key)
    {
        return has(key) && c.list(v(key), where(key)) ? v(key).toArray() : QJsonArray();
    }
    // Each element of the list under key, checked as an object by fn.
    void objects(const char *key, const std::function<void(Fields &)> &fn, bool nullRemovesInside = false)
    {
        // The elements' locations read "<key>[i]"; elements that are not objects fail, and the
        // loop stops at the first error.
        const QJsonArray l = list(key);
        for (qsizetype i = 0; i < l.size() && !c.done(); ++i)
            if (c.object(l[i], item(where(key), i))) {
                Fields f{c, l[i].toObject(), item(where(key), i), nullRemovesInside};
                fn(f);
            }
    }
    // Each element of the list under key, checked by fn.
    void values(const char *key, const std::function<void(const QJsonValue &, const QString &)> &fn)
    {
        const QJsonArray l = list(key);
        for (qsizetype i = 0; i < l.size() && !c.done(); ++i) fn(l[i], item(where(key), i));
    }
};

const QRegularExpression &macAddress()
{
    // Separators may be ':' or '-' and may even be mixed; upper and lower case hex are both
    // accepted.
    static const QRegularExpression re(QStringLiteral("^[0-9A-Fa-f]{2}([:-][0-9A-Fa-f]{2}){5}$"));
    return re;
}
const char kMacAddressText[] = "a hardware address of six hex pairs (8c:85:90:3e:11:d4)";

// A BSD network interface name: letters then a unit number, at most 15 characters.
const QRegularExpression &interfaceName()
{
    // The lookahead limits the whole name to 2 to 15 characters; only lowercase letters are
    // allowed, so "en0" passes while "En0" and "bridge" fail.
    static const QRegularExpression re(QStringLiteral("^(?=.{2,15}$)[a-z]+[0-9]+$"));
    return re;
}
const char kInterfaceText[] = "an interface name such as en0";

// ---------------------------------------------------------------- sections

void checkProfile(Fields f)
{
    for (const char *key :
         {"name", "description", "modelIdentifier", "computerName", "userName", "fullUserName", "osVersionString"})
        f.text(key);
    for (const char *key : {"appleSilicon", "touchBar", "touchID", "hasBattery"}) f.boolean(key);
    // Fan keys are F0 to F9: a Mac has at most ten fans.
    f.number("fanCount", 0, 10, true, "a whole number of fans from 0 to 10");
}

void checkSysctl(Fields f)
{
    // Each key of sysctl.json is a sysctl name, with any name allowed.
    for (auto it = f.o.begin(); it != f.o.end() && !f.c.done(); ++it) {
        const QJsonValue v = it.value();
        const double d = v.toDouble();
        // The 9.2e18 bound keeps whole numbers inside the qint64 range (2^63 is about 9.22e18); 8
        // passes, 2.5 and true fail.
        const bool whole = v.isDouble() && d == std::floor(d) && std::fabs(d) < 9.2e18;
        if (!v.isNull() && !v.isString() && !whole)
            f.c.fail(field(f.at, it.key()), QStringLiteral("null, a text or a whole number"), v);
    }
}

void checkRegistryEntry(Fields &e)
{
    e.text("class");
    e.text("name");
    e.text("path");
    e.values("conformsTo", [&e](const QJsonValue &v, const QString &at) { e.c.text(v, at); });
    e.object("properties");
    e.object("displayInfo");
    e.boolean("unreadable");
    e.seconds("appearAt");
    e.seconds("removeAt");
    e.text("from");
    // Built on e.object, so an absent "smart" key makes every check below a no-op.
    Fields smart{e.c, e.object("smart"), e.where("smart")};
    smart.number("selfTestStatus", 0, 255, true, "a whole number from 0 to 255");
    smart.number("criticalWarning", 0, 255, true, "a whole number from 0 to 255");
    smart.text("smartctl");
    smart.boolean("fail");
    // Children use this same function, so nesting is checked to any depth.
    e.objects("children", checkRegistryEntry);
}

void checkRegistry(Check &c, const QJsonValue &section)
{
    if (section.isArray()) {
        // A bare list is wrapped as {"entries": list} so the object form's code runs and locations
        // still read "registry.json: entries[i]"; only the object form may carry failingMatches.
        Fields top{c, QJsonObject{{QStringLiteral("entries"), section}}, QStringLiteral("registry.json:")};
        top.objects("entries", checkRegistryEntry);
        return;
    }
    if (!c.object(section, QStringLiteral("registry.json"))) return;
    Fields f{c, section.toObject(), QStringLiteral("registry.json:")};
    f.objects("entries", checkRegistryEntry);
    f.values("failingMatches", [&c](const QJsonValue &v, const QString &at) { c.text(v, at); });
}

void checkCommands(Fields f)
{
    for (auto it = f.o.begin(); it != f.o.end() && !f.c.done(); ++it) {
        // The command text is quoted in the location, since keys are free text that may contain
        // spaces.
        const QString at = field(f.at, QLatin1Char('"') + it.key() + QLatin1Char('"'));
        // A string value is accepted as it stands; only object values are looked into.
        if (it.value().isString()) continue;
        if (!it.value().isObject()) {
            f.c.fail(at, QStringLiteral("an output file name or an object"), it.value());
            continue;
        }
        Fields r{f.c, it.value().toObject(), at};
        r.text("file");
        r.text("output");
        r.number("status", 0, 255, true, "an exit status from 0 to 255");
        r.boolean("fail");
    }
}

void checkVolumes(Fields f)
{
    f.text("applicationBundle");
    f.boolean("diskArbitration");
    f.objects("volumes", [](Fields &v) {
        v.text("path");
        v.boolean("hidden");
        // 2^53 is the largest range in which a double holds every whole number, so byte counts up
        // to it stay exact.
        v.number("total", 0, 9007199254740992.0, true, "a whole number of bytes from 0 to 2^53");
        v.number("available", 0, 9007199254740992.0, true, "a whole number of bytes from 0 to 2^53");
        v.object("description");
    });
}

void checkScreens(Check &c, const QJsonValue &section)
{
    // screens.json must be a list, wrapped under "screens" like the registry list so locations
    // read "screens.json: screens[i]".
    if (!c.list(section, QStringLiteral("screens.json"))) return;
    Fields top{c, QJsonObject{{QStringLiteral("screens"), section}}, QStringLiteral("screens.json:")};
    top.objects("screens", [](Fields &s) {
        s.number("number", 0, kUInt32, true, "a whole display number from 0 to 4294967295");
        s.number("width", 1, 65535, true, "a whole number of pixels from 1 to 65535");
        s.number("height", 1, 65535, true, "a whole number of pixels from 1 to 65535");
        s.number("widthMm", 0, 10000, false, "a number of millimetres from 0 to 10000");
        s.number("heightMm", 0, 10000, false, "a number of millimetres from 0 to 10000");
        s.number("scale", 1, 4, false, "a number from 1 to 4");
        s.number("vendor", 0, kUInt32, true, "a whole number from 0 to 4294967295");
        s.number("model", 0, kUInt32, true, "a whole number from 0 to 4294967295");
        s.boolean("builtIn");
        s.seconds("appearAt");
        s.seconds("removeAt");
    });
}

// One state of wifi.json: the section itself or a timeline entry (where null removes a field).
void checkWifiState(Fields &w)
{
    w.boolean("available");
    w.boolean("poweredOn");
    w.boolean("reachable");
    w.text("ssid");
    w.pattern("hardwareAddress", macAddress(), kMacAddressText);
    w.pattern("interface", interfaceName(), kInterfaceText);
    w.number("rssi", -127, 0, true, "a whole number of dBm from -127 to 0");
    // In the section itself has() is true for null, so this explicit test lets null through; in a
    // timeline has() already skips it.
    if (w.has("reachability") && !w.v("reachability").isNull())
        w.number("reachability", 0, kUInt32, true, "null or whole-number flags from 0 to 4294967295");
    w.number("transmitRate", 0, 1e6, false, "a number of Mbit/s from 0 to 1000000");
    w.number("transmitPower", 0, kUInt32, true, "a whole number of mW from 0 to 4294967295");
    w.objects("networks", [](Fields &n) {
        n.text("ssid");
        n.number("rssi", -127, 0, true, "a whole number of dBm from -127 to 0");
        n.number("channel", 1, 233, true, "a whole channel number from 1 to 233");
    });
    // Each address is either a plain text or an object.
    w.values("addresses", [&w](const QJsonValue &v, const QString &at) {
        if (v.isString()) return;
        if (!v.isObject()) {
            w.c.fail(at, QStringLiteral("an address text or an object"), v);
            return;
        }
        Fields a{w.c, v.toObject(), at};
        a.pattern("interface", interfaceName(), kInterfaceText);
        if (a.has("family") && a.v("family").toDouble() != 4 && a.v("family").toDouble() != 6)
            w.c.fail(a.where("family"), QStringLiteral("4 or 6"), a.v("family"));
        a.text("address");
        a.boolean("up");
    });
}

void checkWifi(Fields f)
{
    // The section itself is one state; each timeline entry is another state plus "at", checked
    // with nullRemoves so a null clears that field.
    checkWifiState(f);
    f.objects(
        "timeline",
        [](Fields &e) {
            e.seconds("at");
            checkWifiState(e);
        },
        true);
}

// Seconds of battery left (at most a week), -1 (unknown) or -2 (on external power).
void checkEstimate(Fields &a)
{
    if (!a.has("estimate")) return;
    const QJsonValue v = a.v("estimate");
    const double d = v.toDouble();
    // 604800 is seven days of seconds; 3600, -1 and -2 pass, while -3 and 604801 fail.
    if (!v.isDouble() || !((d >= 0 && d <= 604800) || d == -1 || d == -2))
        a.c.fail(a.where("estimate"),
                 QStringLiteral("a number of seconds from 0 to 604800, -1 (unknown) or -2 "
                                "(external power)"),
                 v);
}

void checkAdapter(Fields f)
{
    checkEstimate(f);
    f.object("details");
    f.text("from");
    f.objects(
        "timeline",
        [](Fields &e) {
            e.seconds("at");
            checkEstimate(e);
            e.object("details");
        },
        true);
}

void checkPlace(Fields &p)
{
    p.number("latitude", -90, 90, false, "a latitude from -90 to 90");
    p.number("longitude", -180, 180, false, "a longitude from -180 to 180");
}

void checkLocation(Fields f)
{
    f.boolean("enabled");
    f.number("authorization", 0, 4, true,
             "0 (not determined), 1 (restricted), 2 (denied), 3 (always) or 4 "
             "(when in use)");
    checkPlace(f);
    f.seconds("geocodeDelay");
    f.objects("fixes", [](Fields &x) {
        x.seconds("at");
        checkPlace(x);
    });
    f.objects("placemarks", [](Fields &p) {
        checkPlace(p);
        p.text("error");
        Fields m{p.c, p.object("placemark"), p.where("placemark")};
        // Placemark keys are free, and every value must be a text.
        for (auto it = m.o.begin(); it != m.o.end() && !m.c.done(); ++it) m.c.text(it.value(), field(m.at, it.key()));
    });
}

void checkAuth(Fields f)
{
    for (const char *key : {"biometrics", "evaluateResult", "loginPasswordSet"}) f.boolean(key);
    f.number("biometricsError", -kInt32 - 1, 0, true, "a whole error code from -2147483648 to 0");
    f.number("evaluateError", -kInt32 - 1, 0, true, "a whole error code from -2147483648 to 0");
    f.seconds("evaluateDelay");
    f.text("cloudIdentityToken");
}

void checkCamera(Fields f)
{
    f.number("authorization", 0, kInt32, true,
             "a whole number: 0 (not determined), 1 (restricted), 2 (denied), 3 (authorized), above 3 unknown");
    f.boolean("accessGranted");
    f.seconds("accessDelay");
    f.text("default");
    f.number("frameInterval", 0.01, 60, false, "a number of seconds from 0.01 to 60");
    f.objects("devices", [](Fields &d) {
        for (const char *key : {"localizedName", "modelID", "uniqueID", "inputError"}) d.text(key);
        d.boolean("builtIn");
        d.boolean("noInput");
        d.values("presets", [&d](const QJsonValue &v, const QString &at) { d.c.text(v, at); });
    });
    // The text "host" is accepted instead of a list of frames.
    if (f.has("frames") && f.v("frames") == QJsonValue(QStringLiteral("host"))) return;
    // This gives the message "\"host\" or a list" rather than the plain "a list" that objects()
    // would report for a wrong type.
    if (f.has("frames") && !f.v("frames").isArray()) {
        f.c.fail(f.where("frames"), QStringLiteral("\"host\" or a list"), f.v("frames"));
        return;
    }
    f.objects("frames", [](Fields &x) {
        x.seconds("at");
        x.text("image");
    });
}

void checkScripts(Fields f)
{
    for (auto it = f.o.begin(); it != f.o.end() && !f.c.done(); ++it) {
        const QString at = field(f.at, QLatin1Char('"') + it.key() + QLatin1Char('"'));
        // Returning ends the loop, which is harmless since the failure is already recorded.
        if (!f.c.object(it.value(), at)) return;
        Fields s{f.c, it.value().toObject(), at};
        s.text("output");
        s.seconds("delay");
        s.number("status", 0, 255, true, "an exit status from 0 to 255");
        s.boolean("hang");
    }
}

void checkInputStep(Fields &s)
{
    s.seconds("at");
    s.number("every", 0, 3600, false, "a number of seconds from 0 to 3600");
    s.values("keys", [&s](const QJsonValue &v, const QString &at) {
        s.c.number(v, at, 0, 127, true, QStringLiteral("a whole Mac key code from 0 to 127"));
    });
    s.values("hid", [&s](const QJsonValue &v, const QString &at) {
        s.c.number(v, at, 0, 65535, true, QStringLiteral("a whole HID usage from 0 to 65535"));
    });
    s.values("pressure", [&s](const QJsonValue &v, const QString &at) {
        // The text "nan" stands in as a pressure; any other text fails the number check.
        if (v != QJsonValue(QStringLiteral("nan")))
            s.c.number(v, at, 0, 1, false, QStringLiteral("a pressure from 0.0 to 1.0 or \"nan\""));
    });
    s.values("scroll", [&s](const QJsonValue &v, const QString &at) {
        s.c.number(v, at, -100000, 100000, false, QStringLiteral("a number of points from -100000 to 100000"));
    });
    s.values("slider", [&s](const QJsonValue &v, const QString &at) {
        s.c.number(v, at, 0, 100, false, QStringLiteral("a slider value from 0 to 100"));
    });
    if (s.has("mouse") && s.v("mouse") != QJsonValue(QStringLiteral("left"))
        && s.v("mouse") != QJsonValue(QStringLiteral("right")))
        s.c.fail(s.where("mouse"), QStringLiteral("\"left\" or \"right\""), s.v("mouse"));
    static const QRegularExpression phase(QStringLiteral("^(began|moved|ended)$"));
    s.pattern("touch", phase, "\"began\", \"moved\" or \"ended\"");
    s.number("fingers", 0, 10, true, "a whole number of fingers from 0 to 10");
    s.values("points", [&s](const QJsonValue &v, const QString &at) {
        const QJsonArray xy = v.toArray();
        // Both coordinates must be numbers from 0 to 1: [0.5, 0.25] passes, [1.2, 0] and [0.5]
        // fail.
        if (!v.isArray() || xy.size() != 2 || !xy[0].isDouble() || !xy[1].isDouble() || !(xy[0].toDouble() >= 0)
            || !(xy[0].toDouble() <= 1) || !(xy[1].toDouble() >= 0) || !(xy[1].toDouble() <= 1))
            s.c.fail(at, QStringLiteral("a point [x, y] with both from 0.0 to 1.0"), v);
    });
}

void checkInput(Fields f)
{
    for (auto it = f.o.begin(); it != f.o.end() && !f.c.done(); ++it) {
        // Each key is a freely named sequence whose value must be a list of steps; wrapping it
        // alone in an object lets objects() run and keeps locations as "input.json: <key>[i]".
        Fields top{f.c, QJsonObject{{it.key(), it.value()}}, f.at};
        top.objects(qPrintable(it.key()), checkInputStep);
    }
}

// A timeline of readings: {"initial": n, "values": [{"at", "value" | "fail" | "error"}]}.
void checkReadings(Fields &t, double high, const char *what)
{
    // Shared by backlight, light and brightness; high and what are captured by value in the lambda
    // below, which is called while they are still in scope.
    t.number("initial", 0, high, false, what);
    t.objects("values", [high, what](Fields &e) {
        e.seconds("at");
        e.number("value", 0, high, false, what);
        e.boolean("fail");
        e.number("error", 0, kUInt32, true, "a whole I/O Kit code from 0 to 4294967295");
    });
}

void checkBacklight(Fields f)
{
    f.boolean("hidDriver");
    f.boolean("hidProperty");
    checkReadings(f, kUInt32, "a number from 0 to 4294967295");
}

void checkLight(Fields f)
{
    f.boolean("controller");
    f.boolean("openFails");
    for (const char *key : {"sensor", "keyboard"}) {
        // sensor and keyboard are each an optional object holding its own reading timeline.
        Fields t{f.c, f.object(key), f.where(key)};
        checkReadings(t, kUInt32, "a number from 0 to 4294967295");
    }
}

void checkBrightness(Fields f)
{
    for (const char *key : {"service", "readFails", "setFails"}) f.boolean(key);
    checkReadings(f, 1, "a number from 0.0 to 1.0");
}

void checkDefaults(Fields f)
{
    Fields domains{f.c, f.object("domains"), f.where("domains")};
    // Each domain must be an object; what it holds is not checked.
    for (auto it = domains.o.begin(); it != domains.o.end() && !f.c.done(); ++it)
        f.c.object(it.value(), field(domains.at, it.key()));
    f.values("preferredLanguages", [&f](const QJsonValue &v, const QString &at) { f.c.text(v, at); });
    f.text("locale");
}

void checkAudio(Fields f)
{
    for (const char *key : {"input", "output", "masterVolume", "muted"}) f.boolean(key);
    f.text("dataSource");
    f.number("volume", 0, 1, false, "a number from 0.0 to 1.0");
    f.objects("headphones", [](Fields &h) {
        h.seconds("at");
        h.boolean("plugged");
    });
    for (const char *key : {"speakers", "headphoneChannels"}) {
        // speakers and headphoneChannels share the same two flags.
        Fields ch{f.c, f.object(key), f.where(key)};
        ch.boolean("leftDead");
        ch.boolean("rightDead");
    }
    Fields mic{f.c, f.object("microphone"), f.where("microphone")};
    mic.boolean("dead");
    mic.number("hum", 0, 1, false, "an amplitude from 0.0 to 1.0");
    mic.number("humHz", 1, 1000, false, "a frequency from 1 to 1000 Hz");
    mic.number("noise", 0, 1, false, "an amplitude from 0.0 to 1.0");
}

void checkSmc(Fields f)
{
    // An even count of hex digits; the empty string matches as zero bytes.
    static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
    static const QRegularExpression code(QStringLiteral("^[0-9A-Fa-f]{1,2}$"));
    // Checks one SMC key entry, for example ["ABCD", "ui16", 2, "0102"] or ["ABCD", "ui16", 2,
    // null, "84"]; the element checks call Check directly, so after the first failure the rest are
    // tried but ignored.
    const auto key = [&f](const QJsonValue &v, const QString &at) {
        const QJsonArray k = v.toArray();
        if (!v.isArray() || k.size() < 4 || k.size() > 5) {
            f.c.fail(at, QStringLiteral("[key, type, size, hex] or [key, type, size, null, result]"), v);
            return;
        }
        // size() counts UTF-16 units, so the key must be exactly four of them.
        if (!k[0].isString() || k[0].toString().size() != 4)
            f.c.fail(at + QStringLiteral("[0]"), QStringLiteral("a four-character key"), k[0]);
        if (!k[1].isString() || k[1].toString().size() > 4)
            f.c.fail(at + QStringLiteral("[1]"), QStringLiteral("a type of up to four characters"), k[1]);
        f.c.number(k[2], at + QStringLiteral("[2]"), 0, 255, true, QStringLiteral("a whole size from 0 to 255"));
        if (!k[3].isNull()) f.c.pattern(k[3], at + QStringLiteral("[3]"), hex, QStringLiteral("null or hex bytes"));
        if (k.size() == 5) f.c.pattern(k[4], at + QStringLiteral("[4]"), code, QStringLiteral("a result code in hex"));
    };
    f.values("keys", key);
    f.values("hidden", key);
    Fields thermal{f.c, f.object("thermal"), f.where("thermal")};
    thermal.number("temperatureRise", 0, 100, false, "a number of degrees from 0 to 100");
    thermal.number("fanLoadFraction", 0, 1, false, "a number from 0.0 to 1.0");
    thermal.number("riseSeconds", 0, 3600, false, "a number of seconds from 0 to 3600");
    thermal.number("fallSeconds", 0, 3600, false, "a number of seconds from 0 to 3600");
    f.objects("timeline", [](Fields &e) {
        e.seconds("at");
        // A timeline "key", when present, needs the same four-character form as in the keys list.
        if (e.has("key") && (!e.v("key").isString() || e.v("key").toString().size() != 4))
            e.c.fail(e.where("key"), QStringLiteral("a four-character key"), e.v("key"));
        e.pattern("hex", hex, "hex bytes");
    });
}

// The power source's properties the battery facts read (a timeline's "set" may remove one with null).
void checkBatteryProperties(Fields &p)
{
    for (const char *key : {"BatterySerialNumber", "Serial", "DeviceName", "Manufacturer"}) p.text(key);
    for (const char *key : {"BatteryInstalled", "FullyCharged", "IsCharging", "ExternalConnected"}) p.boolean(key);
    // The battery's registers are 16-bit words.
    for (const char *key :
         {"CurrentCapacity", "AppleRawCurrentCapacity", "MaxCapacity", "AppleRawMaxCapacity", "DesignCapacity",
          "CycleCount", "DesignCycleCount9C", "Voltage", "Temperature", "ManufactureDate"})
        p.number(key, 0, 65535, true, "a whole number from 0 to 65535");
    // The signed 16-bit range, unlike the unsigned registers above.
    p.number("Amperage", -32768, 32767, true, "a whole number of mA from -32768 to 32767");
}

void checkBattery(Fields f)
{
    // The base properties are checked without nullRemoves, so a null there fails.
    Fields props{f.c, f.object("properties"), f.where("properties")};
    checkBatteryProperties(props);
    f.objects("timeline", [](Fields &e) {
        e.seconds("at");
        // Only in a timeline "set" does null remove a property instead of failing.
        Fields set{e.c, e.object("set"), e.where("set"), true};
        checkBatteryProperties(set);
    });
}

void checkBluetooth(Fields f)
{
    // Controllers are only required to be a list of objects; their contents are not checked.
    f.objects("controllers", [](Fields &) {});
    f.boolean("matchingFails");
    f.boolean("powered");
    f.pattern("en0Address", macAddress(), kMacAddressText);
    Fields inquiry{f.c, f.object("inquiry"), f.where("inquiry")};
    inquiry.objects("devices", [](Fields &d) {
        d.seconds("at");
        // has() is true for null here, so this test is what lets a null name through.
        if (d.has("name") && !d.v("name").isNull()) d.text("name");
        d.pattern("address", macAddress(), kMacAddressText);
    });
    f.objects("paired", [](Fields &d) {
        if (d.has("name") && !d.v("name").isNull()) d.text("name");
        d.pattern("address", macAddress(), kMacAddressText);
        d.seconds("connectedFrom");
        d.seconds("connectedUntil");
    });
}

}   // namespace

// Returns the first problem found, or an empty string; sections that are neither in the table
// below nor registry or screens are not checked.
QString checkProfileValues(const QHash<QString, QJsonValue> &sections)
{
    Check c;
    // The sections read as objects, each with its reader.
    const struct {
        const char *name;
        void (*check)(Fields);
    } objects[] = {
        {"profile", checkProfile},
        {"sysctl", checkSysctl},
        {"commands", checkCommands},
        {"volumes", checkVolumes},
        {"wifi", checkWifi},
        {"adapter", checkAdapter},
        {"location", checkLocation},
        {"auth", checkAuth},
        {"camera", checkCamera},
        {"scripts", checkScripts},
        {"input", checkInput},
        {"backlight", checkBacklight},
        {"light", checkLight},
        {"brightness", checkBrightness},
        {"defaults", checkDefaults},
        {"audio", checkAudio},
        {"smc", checkSmc},
        {"battery", checkBattery},
        {"bluetooth", checkBluetooth},
    };
    // Table order decides which problem is reported when several sections have one.
    for (const auto &s : objects) {
        const QString name = QLatin1String(s.name);
        if (!sections.contains(name) || c.done()) continue;
        const QString file = name + QStringLiteral(".json");
        // Each section in the table must be an object; its label becomes "<name>.json:", so field
        // locations read "wifi.json: rssi".
        if (c.object(sections.value(name), file))
            s.check(Fields{c, sections.value(name).toObject(), file + QLatin1Char(':')});
    }
    // Registry and screens run after the table because they accept a list, which the object test
    // above would reject.
    if (sections.contains(QStringLiteral("registry")) && !c.done())
        checkRegistry(c, sections.value(QStringLiteral("registry")));
    if (sections.contains(QStringLiteral("screens")) && !c.done())
        checkScreens(c, sections.value(QStringLiteral("screens")));
    return c.error;
}
