/*
 * Emulates a registry tree from the profile's registry section. refresh rebuilds a flat map of
 * entries keyed by id, with parent and child links, preorder and roots, whenever the profile
 * generation changes. Each entry is visible only inside its time window, which can count from the
 * operator's start of an item, and only while its parent is visible. Every per-id query goes
 * through entry(), which applies that presence check. Notifications remember what already matched
 * and schedule clock events at window edges, so they can report arrivals.
 */
#include "platform/sim/SimPlatform.h"
#include "platform/sim/MachineProfile.h"
#include "platform/sim/OutputParsers.h"
#include "platform/Registry.h"
#include <QJsonArray>
#include <QSet>
#include <algorithm>

namespace {
// Superclasses of the registry classes the simulated machines use, so that a
// match by class also finds subclasses, as the real registry does.
const QHash<QString, QStringList> &superclasses()
{
    // Each class lists all of its ancestors and not just its parent, because a lookup reads only
    // the row for the exact class. For example, AppleUSBXHCIPPT names both AppleUSBXHCI and
    // AppleUSBHostController.
    static const QHash<QString, QStringList> table = {
        {QStringLiteral("IONVMeBlockStorageDevice"), {QStringLiteral("IOBlockStorageDevice")}},
        {QStringLiteral("IOAHCIBlockStorageDevice"), {QStringLiteral("IOBlockStorageDevice")}},
        {QStringLiteral("AppleAPFSMedia"), {QStringLiteral("IOMedia")}},
        {QStringLiteral("AppleAPFSContainerScheme"), {QStringLiteral("IOPartitionScheme")}},
        {QStringLiteral("IOApplePartitionScheme"), {QStringLiteral("IOPartitionScheme")}},
        {QStringLiteral("IOGUIDPartitionScheme"), {QStringLiteral("IOPartitionScheme")}},
        {QStringLiteral("IOUSBHostDevice"), {QStringLiteral("IOUSBDevice")}},
        {QStringLiteral("AppleUSBXHCI"), {QStringLiteral("AppleUSBHostController")}},
        {QStringLiteral("AppleUSBXHCIPPT"), {QStringLiteral("AppleUSBXHCI"), QStringLiteral("AppleUSBHostController")}},
        {QStringLiteral("AppleUSBXHCIAR"), {QStringLiteral("AppleUSBXHCI"), QStringLiteral("AppleUSBHostController")}},
        {QStringLiteral("AppleT8103USBXHCI"),
         {QStringLiteral("AppleUSBXHCI"), QStringLiteral("AppleUSBHostController")}},
        {QStringLiteral("AppleUSBEHCI"), {QStringLiteral("AppleUSBHostController")}},
        {QStringLiteral("IOEthernetInterface"), {QStringLiteral("IONetworkInterface")}},
        {QStringLiteral("IO80211Interface"),
         {QStringLiteral("IOEthernetInterface"), QStringLiteral("IONetworkInterface")}},
        {QStringLiteral("AppleSmartBattery"), {QStringLiteral("IOPMPowerSource")}},
        {QStringLiteral("AppleBroadcomBluetoothHostController"), {QStringLiteral("IOBluetoothHCIController")}},
        {QStringLiteral("IOBluetoothHostControllerUARTTransport"),
         {QStringLiteral("IOBluetoothHostControllerTransport")}},
    };
    return table;
}
}   // namespace

// Numbers of any kind compare as doubles, so Bool true matches Int 1 and Int 5 matches Double 5.0.
// Everything else needs QVariant equality, so the string "5" does not match 5.
bool SimRegistry::valuesEqual(const QVariant &a, const QVariant &b)
{
    const auto numeric = [](const QVariant &v) {
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Long:
        case QMetaType::ULong: return true;
        default: return false;
        }
    };
    if (numeric(a) && numeric(b)) return a.toDouble() == b.toDouble();
    return a == b;
}

void SimRegistry::refresh() const
{
    const MachineProfile &p = MachineProfile::current();
    const quint64 gen = p.generation();
    // Reparses on a new generation, and also while no entries are loaded, so a profile without
    // registry entries is read again on every call. Failures added by setFailingMatchesForTesting
    // are dropped on reload.
    if (gen == m_generation && !m_entries.isEmpty()) return;
    m_generation = gen;
    m_entries.clear();
    m_order.clear();
    m_roots.clear();
    const QJsonValue section = p.section(QStringLiteral("registry"));
    // The section may be a bare array of roots or an object with "entries". "failingMatches" is
    // read only from the object form.
    const QJsonArray roots =
        section.isArray() ? section.toArray() : section.toObject().value(QLatin1String("entries")).toArray();
    for (const QJsonValue &v : roots) addEntry(v.toObject(), 0);
    m_failing.clear();
    for (const QJsonValue &v : section.toObject().value(QLatin1String("failingMatches")).toArray())
        m_failing << v.toString();
}

void SimRegistry::setFailingMatchesForTesting(const QStringList &classNames)
{
    refresh();
    m_failing += classNames;
}

void SimRegistry::addEntry(const QJsonObject &o, RegistryId parent) const
{
    Entry e;
    // Ids run in preorder from 0x100000001. An entry takes its number before its children are
    // added, so the first root gets 0x100000001 and its first child gets 0x100000002. A negative
    // removeAt, the default, means the entry is never removed.
    e.id = 0x100000001ULL + RegistryId(m_entries.size());
    e.parent = parent;
    e.cls = o.value(QLatin1String("class")).toString(QStringLiteral("IOService"));
    e.name = o.value(QLatin1String("name")).toString(e.cls);
    for (const QJsonValue &c : o.value(QLatin1String("conformsTo")).toArray()) e.conforms << c.toString();
    e.path = o.value(QLatin1String("path")).toString();
    e.properties = OutputParsers::registryValueFromJson(o.value(QLatin1String("properties"))).toMap();
    e.unreadable = o.value(QLatin1String("unreadable")).toBool();
    e.appearAt = o.value(QLatin1String("appearAt")).toDouble(0);
    e.removeAt = o.value(QLatin1String("removeAt")).toDouble(-1);
    e.from = o.value(QLatin1String("from")).toString();
    e.smart = o.value(QLatin1String("smart")).toObject();
    e.displayInfo = OutputParsers::registryValueFromJson(o.value(QLatin1String("displayInfo"))).toMap();
    if (parent) m_entries[parent].children.append(e.id);
    else m_roots.append(e.id);
    const RegistryId id = e.id;
    m_entries.insert(id, e);
    m_order.append(id);
    for (const QJsonValue &c : o.value(QLatin1String("children")).toArray()) addEntry(c.toObject(), id);
}

// Gives absolute [appear, remove) times on the sim clock, with remove -1 for never. Example: from
// "usb" started at 100, with appearAt 5 and removeAt 30, gives [105, 130).
std::optional<std::pair<double, double>> SimRegistry::window(const Entry &e) const
{
    double origin = 0;
    if (!e.from.isEmpty()) {
        const std::optional<double> started = Sim::inputEvents().startedAt(e.from);
        if (!started) return std::nullopt;   // the operator has not plugged anything in yet
        origin = *started;
    }
    return std::pair(origin + e.appearAt, e.removeAt >= 0 ? origin + e.removeAt : -1.0);
}

// Recursing through the parents means that removing a parent hides its whole subtree.
bool SimRegistry::present(const Entry &e, double now) const
{
    const std::optional<std::pair<double, double>> w = window(e);
    if (!w || now < w->first) return false;
    if (w->second >= 0 && now >= w->second) return false;
    if (e.parent) {
        const auto it = m_entries.constFind(e.parent);
        return it != m_entries.constEnd() && present(*it, now);
    }
    return true;
}

// Ids that are not present read as missing. The pointer is valid only until the next reload
// replaces m_entries.
const SimRegistry::Entry *SimRegistry::entry(RegistryId id) const
{
    refresh();
    const auto it = m_entries.constFind(id);
    if (it == m_entries.constEnd() || !present(*it, SimClock::elapsedSeconds())) return nullptr;
    return &*it;
}

// An empty class or name matches anything. A class matches the entry's own class, its conformsTo
// list or its table ancestors. Every requested property must exist with an equal value.
bool SimRegistry::matches(const Entry &e, const RegistryMatch &m) const
{
    if (!m.className.isEmpty() && e.cls != m.className && !e.conforms.contains(m.className)
        && !superclasses().value(e.cls).contains(m.className))
        return false;
    if (!m.name.isEmpty() && e.name != m.name) return false;
    for (auto it = m.properties.begin(); it != m.properties.end(); ++it) {
        if (!e.properties.contains(it.key()) || !valuesEqual(e.properties.value(it.key()), it.value())) return false;
    }
    return true;
}

QList<RegistryId> SimRegistry::matching(const RegistryMatch &match, bool *ok) const
{
    refresh();
    // A failing class fails the whole query with ok false. A match without a class never fails.
    if (!match.className.isEmpty() && m_failing.contains(match.className)) {
        if (ok) *ok = false;
        return {};
    }
    if (ok) *ok = true;
    const double now = SimClock::elapsedSeconds();
    QList<RegistryId> out;
    for (RegistryId id : m_order) {
        const Entry &e = m_entries[id];
        if (present(e, now) && matches(e, match)) out.append(id);
    }
    return out;
}

bool SimRegistry::exists(RegistryId id) const { return entry(id) != nullptr; }

QString SimRegistry::className(RegistryId id) const
{
    const Entry *e = entry(id);
    return e ? e->cls : QString();
}

QString SimRegistry::name(RegistryId id) const
{
    const Entry *e = entry(id);
    return e ? e->name : QString();
}

bool SimRegistry::conformsTo(RegistryId id, const QString &cls) const
{
    const Entry *e = entry(id);
    if (!e) return false;
    // Every present entry also conforms to IOService and IORegistryEntry.
    return e->cls == cls || e->conforms.contains(cls) || superclasses().value(e->cls).contains(cls)
           || cls == QLatin1String("IOService") || cls == QLatin1String("IORegistryEntry");
}

QVariantMap SimRegistry::properties(RegistryId id, bool *ok) const
{
    const Entry *e = entry(id);
    // An unreadable entry still exists and has a class and name; only its properties are withheld.
    const bool readable = e && !e->unreadable;
    if (ok) *ok = readable;
    return readable ? e->properties : QVariantMap();
}

QVariant SimRegistry::property(RegistryId id, const QString &key) const
{
    const Entry *e = entry(id);
    return (e && !e->unreadable) ? e->properties.value(key) : QVariant();
}

// Searches depth first, own properties before children in list order, and returns the first hit.
// An unreadable entry skips its own properties, but its children are still searched.
QVariant SimRegistry::searchProperty(RegistryId id, const QString &key) const
{
    const Entry *e = entry(id);
    if (!e) return {};
    if (!e->unreadable && e->properties.contains(key)) return e->properties.value(key);
    for (RegistryId c : e->children) {
        const QVariant v = searchProperty(c, key);
        if (v.isValid()) return v;
    }
    return {};
}

RegistryId SimRegistry::parent(RegistryId id) const
{
    const Entry *e = entry(id);
    return e ? e->parent : 0;
}

QList<RegistryId> SimRegistry::children(RegistryId id) const
{
    const Entry *e = entry(id);
    if (!e) return {};
    QList<RegistryId> out;
    // Children outside their windows are left out.
    for (RegistryId c : e->children)
        if (entry(c)) out.append(c);
    return out;
}

RegistryId SimRegistry::fromPath(const QString &path) const
{
    refresh();
    // Returns the first present entry with that path in preorder, or 0.
    for (RegistryId id : m_order)
        if (m_entries[id].path == path && entry(id)) return id;
    return 0;
}

QVariantMap SimRegistry::displayInfo(RegistryId id) const
{
    const Entry *e = entry(id);
    return e ? e->displayInfo : QVariantMap();
}

QJsonObject SimRegistry::smartSource(RegistryId id) const
{
    const Entry *e = entry(id);
    return e ? e->smart : QJsonObject();
}

// What matches now goes into seen, so the callback reports only later arrivals.
int SimRegistry::addFirstMatchNotification(const RegistryMatch &match, QObject *context,
                                           std::function<void(const QList<RegistryId> &)> fn)
{
    refresh();
    Notification n{m_nextToken++, match, context, std::move(fn), {}, m_generation};
    const QList<RegistryId> now = matching(match);
    n.seen = QSet<RegistryId>(now.begin(), now.end());
    const int token = n.token;
    m_notifications.insert(token, n);
    schedule(token);
    return token;
}

void SimRegistry::schedule(int token, const QString &from)
{
    // One clock event per future appearance or removal time of the profile.
    const double now = SimClock::elapsedSeconds();
    // Using a set gives entries that share a time a single event. Past times are skipped, and so
    // are entries whose item has not started. With from set, only entries tied to that item are
    // scheduled.
    QSet<double> times;
    for (const Entry &e : std::as_const(m_entries)) {
        if (!from.isEmpty() && e.from != from) continue;
        const std::optional<std::pair<double, double>> w = window(e);
        if (!w) continue;
        if (w->first > now) times.insert(w->first);
        if (w->second > now) times.insert(w->second);
    }
    auto it = m_notifications.find(token);
    // Events are bound to the notification's context while it exists, otherwise to the clock
    // instance.
    QObject *ctx = it->context ? it->context.data() : nullptr;
    if (!ctx) ctx = &SimClock::instance();
    for (double t : times) SimClock::callAt(t, ctx, [this, token] { fire(token); });
}

void SimRegistry::operatorStarted(const QString &itemKey)
{
    refresh();
    // Starting an item that no entry is tied to changes nothing.
    const bool timed =
        std::any_of(m_entries.cbegin(), m_entries.cend(), [&itemKey](const Entry &e) { return e.from == itemKey; });
    if (!timed) return;
    // What the last start plugged in is gone again at once; it comes back at its times.
    for (auto it = m_notifications.begin(); it != m_notifications.end(); ++it) {
        // Seen is reset to what matches right after the start, so this item's entries count as
        // fresh when they reappear. Only this item's times are scheduled again.
        const QList<RegistryId> now = matching(it->match);
        it->seen = QSet<RegistryId>(now.begin(), now.end());
        schedule(it.key(), itemKey);
    }
}

void SimRegistry::fire(int token)
{
    auto it = m_notifications.find(token);
    if (it == m_notifications.end()) return;
    if (it->generation != MachineProfile::current().generation()) return;   // another machine now
    // Example: seen {A, B} and matches now {B, C} give fresh [C] and seen {B, C}.
    const QList<RegistryId> now = matching(it->match);
    const QSet<RegistryId> present(now.begin(), now.end());
    QList<RegistryId> fresh;
    for (RegistryId id : now)
        if (!it->seen.contains(id)) fresh.append(id);
    it->seen = present;   // a removed device matches again when it comes back
    if (fresh.isEmpty() || !it->fn) return;
    // The callback is copied first, so it stays alive if it calls removeNotification and so erases
    // this entry.
    auto fn = it->fn;
    fn(fresh);
}

void SimRegistry::removeNotification(int token) { m_notifications.remove(token); }

// An unreadable entry yields only its class, name and id. The children key appears only when some
// child is present.
QJsonObject SimRegistry::toJson(const Entry &e) const
{
    QJsonObject o;
    o.insert(QStringLiteral("IOObjectClass"), e.cls);
    o.insert(QStringLiteral("IORegistryEntryName"), e.name);
    o.insert(QStringLiteral("IORegistryEntryID"), double(e.id));
    if (!e.unreadable) {
        for (auto it = e.properties.begin(); it != e.properties.end(); ++it)
            o.insert(it.key(), OutputParsers::registryValueToJson(it.value()));
    }
    QJsonArray kids;
    for (RegistryId c : e.children)
        if (const Entry *ce = entry(c)) kids.append(toJson(*ce));
    if (!kids.isEmpty()) o.insert(QStringLiteral("IORegistryEntryChildren"), kids);
    return o;
}

// The root always carries a children array, which is empty when nothing is present.
QJsonObject SimRegistry::snapshot() const
{
    refresh();
    QJsonArray roots;
    for (RegistryId r : m_roots)
        if (const Entry *e = entry(r)) roots.append(toJson(*e));
    QJsonObject o;
    o.insert(QStringLiteral("IORegistryEntryChildren"), roots);
    o.insert(QStringLiteral("IORegistryEntryName"), QStringLiteral("Root"));
    return o;
}
