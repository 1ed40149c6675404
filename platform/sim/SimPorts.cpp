/*
 * Answers the simulated Mac's Wi-Fi, location and Bluetooth pairing queries from the current
 * machine profile. Wi-Fi and location read their profile sections through SimTimeline::sectionNow
 * at the moment of each call, so answers follow the profile's timeline as the SimClock runs.
 * Pairing reads the profile's bluetooth section directly and judges each device's connection
 * against the present SimClock time. Reverse geocoding picks its answer at once but delivers it
 * later, on the SimClock, after a delay the profile sets.
 */
#include "platform/sim/SimPorts.h"
#include "platform/sim/MachineProfile.h"
#include "platform/sim/SimTimeline.h"
#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

namespace {
QJsonObject wifi() { return SimTimeline::sectionNow(QStringLiteral("wifi")); }
bool joined(const QJsonObject &w)
{
    // Being joined needs power, which counts as on when the key is missing, and a non-empty ssid.
    // Without both, transmit rate, transmit power and derived reachability all fall to zero.
    return w.value(QLatin1String("poweredOn")).toBool(true) && !w.value(QLatin1String("ssid")).toString().isEmpty();
}
QJsonObject location() { return SimTimeline::sectionNow(QStringLiteral("location"), QStringLiteral("fixes")); }
}   // namespace

// ---------------------------------------------------------------- Wi-Fi

QString SimWifiClient::hardwareAddress() const
{
    const QJsonObject w = wifi();
    // A missing "available" key counts as available, so only an explicit false gives an empty
    // address.
    if (!w.value(QLatin1String("available")).toBool(true)) return {};
    const QJsonValue own = w.value(QLatin1String("hardwareAddress"));
    if (own.isString()) return own.toString();
    // The profile keeps en0's address beside the Bluetooth controller.
    return MachineProfile::current()
        .section(QStringLiteral("bluetooth"))
        .toObject()
        .value(QLatin1String("en0Address"))
        .toString();
}

QString SimWifiClient::interfaceName() const
{
    const QJsonObject w = wifi();
    if (!w.value(QLatin1String("available")).toBool(true)) return {};
    // When the interface is available but the profile names none, the interface is en0.
    return w.value(QLatin1String("interface")).toString(QStringLiteral("en0"));
}

double SimWifiClient::transmitRate() const
{
    const QJsonObject w = wifi();
    return joined(w) ? w.value(QLatin1String("transmitRate")).toDouble(0) : 0.0;
}

quint32 SimWifiClient::transmitPower() const
{
    const QJsonObject w = wifi();
    // The profile's number is truncated to an unsigned integer, so 14.7 gives 14.
    return joined(w) ? quint32(w.value(QLatin1String("transmitPower")).toDouble(0)) : 0u;
}

QList<InterfaceAddress> SimWifiClient::interfaceAddressList() const
{
    QList<InterfaceAddress> out;
    for (const QJsonValue &v : wifi().value(QLatin1String("addresses")).toArray()) {
        InterfaceAddress a;
        if (v.isString()) {
            a.interface = QStringLiteral("en0");
            a.address = v.toString();
            a.up = true;
        } else {
            const QJsonObject o = v.toObject();
            a.interface = o.value(QLatin1String("interface")).toString();
            a.address = o.value(QLatin1String("address")).toString();
            a.up = o.value(QLatin1String("up")).toBool(true);
        }
        // The family is guessed from a colon in the address, so "fe80::1" gives 6. A numeric
        // "family" in an object entry overrides the guess.
        a.family = a.address.contains(QLatin1Char(':')) ? 6 : 4;
        if (v.isObject() && v.toObject().value(QLatin1String("family")).isDouble())
            a.family = v.toObject().value(QLatin1String("family")).toInt();
        out.append(a);
    }
    return out;
}

std::optional<quint32> SimWifiClient::reachabilityFlags(const QString &) const
{
    const QJsonObject w = wifi();
    const QJsonValue flags = w.value(QLatin1String("reachability"));
    // An explicit null means no flags at all, and a number is passed through as the raw flags. A
    // missing key derives the flags from "reachable" and the joined state.
    if (flags.isNull()) return std::nullopt;
    if (flags.isDouble()) return quint32(flags.toDouble());
    const bool up = w.value(QLatin1String("reachable")).toBool(true) && joined(w);
    return up ? quint32(ReachabilityReachable) : 0u;
}

// ---------------------------------------------------------------- location

int SimLocationManager::authorizationStatus() const
{
    // When the profile gives no authorization, the status is AuthorizedAlways.
    return location().value(QLatin1String("authorization")).toInt(AuthorizedAlways);
}

void SimLocationManager::reverseGeocode(const QPointF &c, QObject *context,
                                        std::function<void(const QList<Placemark> &, const QString &)> answer)
{
    const QJsonObject o = location();
    QJsonObject best;
    // Only placemarks within 0.05 of the coordinate count, measured as plain latitude/longitude
    // distance. Because of <=, a tie goes to the later placemark. For example, a query at (10, 20)
    // accepts a placemark at (10.03, 20.04), whose distance is exactly 0.05.
    double bestDistance = 0.05;
    for (const QJsonValue &v : o.value(QLatin1String("placemarks")).toArray()) {
        const QJsonObject p = v.toObject();
        const double d = std::hypot(p.value(QLatin1String("latitude")).toDouble() - c.x(),
                                    p.value(QLatin1String("longitude")).toDouble() - c.y());
        if (d <= bestDistance) {
            bestDistance = d;
            best = p;
        }
    }
    QList<Placemark> places;
    QString error;
    if (best.isEmpty()) {
        error = QStringLiteral("No location found for the coordinate.");
    } else if (best.contains(QLatin1String("error"))) {
        error = best.value(QLatin1String("error")).toString();
    } else {
        const QJsonObject m = best.value(QLatin1String("placemark")).toObject();
        // A field that is missing or not a string becomes an empty string.
        const auto field = [&m](const char *key) {
            const QJsonValue v = m.value(QLatin1String(key));
            return v.isString() ? v.toString() : QString();
        };
        Placemark p;
        p.isoCountryCode = field("isoCountryCode");
        p.country = field("country");
        p.postalCode = field("postalCode");
        p.administrativeArea = field("administrativeArea");
        p.subAdministrativeArea = field("subAdministrativeArea");
        p.locality = field("locality");
        p.subLocality = field("subLocality");
        p.name = field("name");
        p.thoroughfare = field("thoroughfare");
        p.subThoroughfare = field("subThoroughfare");
        places.append(p);
    }
    // The delay defaults to half a second. The list and the error are captured by value, so the
    // answer uses what was found at call time.
    const double delay = o.value(QLatin1String("geocodeDelay")).toDouble(0.5);
    SimClock::callAt(SimClock::elapsedSeconds() + delay, context, [answer, places, error] {
        if (answer) answer(places, error);
    });
}

// ---------------------------------------------------------------- Bluetooth pairing

QList<PairedBluetoothDevice> SimBluetoothPairing::pairedDevices() const
{
    QList<PairedBluetoothDevice> out;
    const double now = SimClock::elapsedSeconds();
    const QJsonObject o = MachineProfile::current().section(QStringLiteral("bluetooth")).toObject();
    for (const QJsonValue &v : o.value(QStringLiteral("paired")).toArray()) {
        const QJsonObject d = v.toObject();
        PairedBluetoothDevice p;
        const QJsonValue name = d.value(QStringLiteral("name"));
        // A name that is not a string leaves the struct's default name.
        if (name.isString()) p.name = name.toString();
        p.address = d.value(QStringLiteral("address")).toString();
        const QJsonValue from = d.value(QStringLiteral("connectedFrom"));
        const QJsonValue until = d.value(QStringLiteral("connectedUntil"));
        // A device counts as connected from "connectedFrom" up to, but not including,
        // "connectedUntil". With from 5 and until 20, it is connected for 5 ≤ now < 20. With no
        // numeric "connectedFrom", it is never connected.
        p.connected = from.isDouble() && now >= from.toDouble() && !(until.isDouble() && now >= until.toDouble());
        out.append(p);
    }
    return out;
}
