/*
 * Reads USB devices, Thunderbolt Ethernet interfaces and HSSPI keyboards from the platform
 * registry and records them in the shared AppDelegate. USB devices become string records in
 * USBdeviceArray, and Thunderbolt interfaces become records in ThunderboltdeviceArray. A
 * keyboard's vendor and product IDs set KeyboardType, and for vendor 0x05AC also
 * KeyboardProductID. USB detection registers a first-match notification, then scans the current
 * matches, and both paths go through USBDeviceMatched. The USB and Thunderbolt scans end by
 * posting "USBdeviceUpdated" or "ThunderboltDeviceUpdated" so listeners can read the arrays again.
 */
#include "hardware/GetSerialPortInfo.h"
#include "core/base/AppDelegate.h"
#include "core/base/Redaction.h"
#include "core/base/NotificationCenter.h"
#include "core/base/ZevLogSender.h"
#include "platform/Registry.h"
#include <QDebug>

namespace {
void trace(const QString &text, unsigned level) { ZevLogSender::sharedInstance().addLog(text, level); }

// A missing value gives 0. A negative value wraps through the cast: -1 becomes 0xffffffffffffffff.
quint64 unsignedOf(const QVariant &v) { return v.isValid() ? quint64(v.toLongLong()) : 0; }

// Lowercase hex without padding: 0x5AC gives "0x5ac", and a missing value gives "0x0".
QString hexText(const QVariant &v) { return QStringLiteral("0x%1").arg(unsignedOf(v), 0, 16); }
}   // namespace

GetSerialPortInfo::GetSerialPortInfo(QObject *parent) : QObject(parent) {}

unsigned GetSerialPortInfo::KeyboardTypeFromProductID(quint32 vendor, quint32 product)
{
    // Any vendor other than 0x05AC yields type 0 and leaves KeyboardProductID unchanged.
    if (vendor != 0x05AC) {
        qInfo("Not Apple Keyboard!");
        return 0;
    }
    AppDelegate::shared().KeyboardProductID = int(product);
    // Only products from 0x200 to 0x292 are looked up, minus the gap 0x26B to 0x28F. For example,
    // 0x216 gives 1 and 0x20F gives 2. 0x270 falls in the gap and is logged as unknown with 0, and
    // 0x201 is in range but on neither list, so it also gives 0.
    if (product >= 0x200 && product <= 0x292 && !(product >= 0x26B && product <= 0x28F)) {
        static const QList<quint32> one = {0x216, 0x219, 0x21C, 0x21F, 0x221, 0x222, 0x225, 0x22B,
                                           0x232, 0x238, 0x241, 0x244, 0x247, 0x254, 0x292};
        static const QList<quint32> two = {0x20F, 0x215, 0x218, 0x21B, 0x21E, 0x224, 0x22A, 0x231, 0x237,
                                           0x240, 0x243, 0x246, 0x24A, 0x24D, 0x250, 0x253, 0x291};
        const unsigned type = one.contains(product) ? 1 : (two.contains(product) ? 2 : 0);
        qInfo("Keyboard Type: %u", type);
        return type;
    }
    qInfo("Unknown Keyboard Type!");
    return 0;
}

QVariantMap GetSerialPortInfo::usbRecord(RegistryId entry)
{
    Registry &reg = Platform::registry();
    const QVariantMap p = reg.properties(entry);   // unreadable: every number counts as 0
    const QVariant builtIn = p.value(QStringLiteral("Built-In"));
    // Only a non-string value equal to 1 counts as built in, so the string "1" records "NO".
    const bool isBuiltIn = builtIn.isValid() && builtIn.typeId() != QMetaType::QString && builtIn.toDouble() == 1.0;
    // Every field is a string, with IDs in hex and the port number in decimal, so records compare
    // equal field by field.
    return {
        {QStringLiteral("deviceName"), reg.name(entry)},
        {QStringLiteral("productID"), hexText(p.value(QStringLiteral("idProduct")))},
        {QStringLiteral("vendorID"), hexText(p.value(QStringLiteral("idVendor")))},
        {QStringLiteral("locationID"), hexText(p.value(QStringLiteral("locationID")))},
        {QStringLiteral("portNum"), QString::number(p.value(QStringLiteral("PortNum")).toLongLong())},
        {QStringLiteral("builtIn"), isBuiltIn ? QStringLiteral("YES") : QStringLiteral("NO")},
    };
}

void GetSerialPortInfo::USBdetectionCtoObjectC(const QList<RegistryId> &entries)
{
    AppDelegate &app = AppDelegate::shared();
    Registry &reg = Platform::registry();
    for (RegistryId e : entries) {
        const QVariantMap record = usbRecord(e);
        // Whole records are compared, so a device reported both by the notification and by the
        // initial scan is listed once.
        if (!app.USBdeviceArray.contains(record)) app.USBdeviceArray.append(record);
        if (record.value(QStringLiteral("deviceName"))
                .toString()
                .contains(QLatin1String("Keyboard"), Qt::CaseInsensitive)) {
            trace(QStringLiteral("KeyboardProductID: %1").arg(record.value(QStringLiteral("productID")).toString()),
                  LogLevelInfo);
            // Properties are read again because the record holds the IDs only as hex text. Each
            // keyboard found overwrites KeyboardType, so the last one wins.
            const QVariantMap p = reg.properties(e);
            const quint32 vendor = quint32(unsignedOf(p.value(QStringLiteral("idVendor"))));
            const quint32 product = quint32(unsignedOf(p.value(QStringLiteral("idProduct"))));
            const unsigned type = KeyboardTypeFromProductID(vendor, product);
            app.KeyboardType = int(type);
            trace(QStringLiteral("Keyboard vendorID = %1, productID = %2").arg(vendor).arg(product), LogLevelInfo);
            trace(QStringLiteral("ltype = %1").arg(type), LogLevelInfo);
            trace(QStringLiteral("testDelegate.KeyboardType: %1").arg(app.KeyboardType), LogLevelInfo);
        }
    }
    NotificationCenter::defaultCenter().post(QStringLiteral("USBdeviceUpdated"));
}

void GetSerialPortInfo::USBDeviceMatched(const QList<RegistryId> &entries)
{
    trace(QStringLiteral("USBisAttached"), LogLevelInfo);
    USBdetectionCtoObjectC(entries);
}

void GetSerialPortInfo::detectUSBwithMatchingDict(const RegistryMatch &match)
{
    Registry &reg = Platform::registry();
    // Register first, then drain what is there now: nothing slips between
    // (a device seen by both is recorded once).
    reg.addFirstMatchNotification(match, this, [](const QList<RegistryId> &fresh) { USBDeviceMatched(fresh); });
    USBDeviceMatched(reg.matching(match));
}

void GetSerialPortInfo::ThunderboltDetectionCtoObjectC()
{
    Registry &reg = Platform::registry();
    AppDelegate &app = AppDelegate::shared();
    bool ok = false;
    // When the match fails, the loop runs over nothing, but the update notice is still posted.
    const QList<RegistryId> interfaces =
        reg.matching(RegistryMatch::byClass(QStringLiteral("IOEthernetInterface")), &ok);
    for (RegistryId i : (ok ? interfaces : QList<RegistryId>())) {
        const RegistryId controller = reg.parent(i);
        if (!controller) {
            // A missing parent is logged with a fixed code, and that interface is skipped.
            Redaction::consoleLog(QString::asprintf("IORegistryEntryGetParentEntry returned 0x%08x", 0xe00002c0u));
            continue;
        }
        bool readable = false;
        const QVariantMap own = reg.properties(i, &readable);
        if (!readable) continue;
        const QVariant model = reg.property(controller, QStringLiteral("IOModel"));
        // Only controllers whose IOModel is the string "ThunderboltIP" are recorded.
        if (model.typeId() != QMetaType::QString || model.toString() != QLatin1String("ThunderboltIP")) continue;
        InterfaceModel m;
        m.interfaceType = model.toString();
        m.ioLocation = own.value(QStringLiteral("IOLocation")).toString();
        const QByteArray mac = reg.property(controller, QStringLiteral("IOMACAddress")).toByteArray();
        // A controller without a full address is recorded with an empty one.
        if (mac.size() >= 6) {
            QStringList parts;
            for (int b = 0; b < 6; ++b)
                parts << QStringLiteral("%1").arg(quint8(mac[b]), 2, 16, QLatin1Char('0')).toUpper();
            m.macAddress = parts.join(QLatin1Char(':'));
        }
        const QVariant link = reg.property(controller, QStringLiteral("IOLinkStatus"));
        // Only a non-string link status equal to 3 is recorded as "YES".
        m.connectedStatus = link.isValid() && link.typeId() != QMetaType::QString && link.toLongLong() == 3;
        m.interfaceName = reg.searchProperty(controller, QStringLiteral("BSD Name")).toString();
        // There is no duplicate check here, unlike the USB path, so each scan appends every
        // matching interface again.
        app.ThunderboltdeviceArray.append(QVariantMap{
            {QStringLiteral("interfaceType"), m.interfaceType},
            {QStringLiteral("interfaceName"), m.interfaceName},
            {QStringLiteral("connectStatus"), m.connectedStatus ? QStringLiteral("YES") : QStringLiteral("NO")},
            {QStringLiteral("macAddress"), m.macAddress},
        });
    }
    NotificationCenter::defaultCenter().post(QStringLiteral("ThunderboltDeviceUpdated"));
}

void GetSerialPortInfo::monitorThunderboltConnection()
{
    // One notification for the life of the probe is enough; the page scans again every second.
    if (!m_thunderboltToken)
        m_thunderboltToken = Platform::registry().addFirstMatchNotification(
            RegistryMatch::byClass(QStringLiteral("IOEthernetInterface")), this, [](const QList<RegistryId> &) {});
    ThunderboltDetectionCtoObjectC();
}

void GetSerialPortInfo::getHSSPIControllerKeyboard()
{
    Registry &reg = Platform::registry();
    AppDelegate &app = AppDelegate::shared();
    // Every child of every HSSPI controller is read as a keyboard, so KeyboardType ends with the
    // last child's type.
    for (RegistryId controller : reg.matching(RegistryMatch::byClass(QStringLiteral("AppleHSSPIController")))) {
        for (RegistryId child : reg.children(controller)) {
            const QVariantMap p = reg.properties(child);
            // The product ID is logged as the raw property text, while the later line logs the
            // converted decimal numbers.
            trace(QStringLiteral("KeyboardProductID: %1").arg(p.value(QStringLiteral("idProduct")).toString()),
                  LogLevelInfo);
            const quint32 vendor = quint32(unsignedOf(p.value(QStringLiteral("idVendor"))));
            const quint32 product = quint32(unsignedOf(p.value(QStringLiteral("idProduct"))));
            trace(QStringLiteral("Keyboard vendorID = %1, productID = %2").arg(vendor).arg(product), LogLevelInfo);
            const unsigned type = KeyboardTypeFromProductID(vendor, product);
            qInfo("ltype = %u", type);
            app.KeyboardType = int(type);
        }
    }
}
