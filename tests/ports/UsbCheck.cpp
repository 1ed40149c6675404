/*
 * Pure rules for the USB item: the target port count from the machine description, and one count
 * step per device event. Nothing here touches the page. The caller acts on the step's verdict,
 * sheet, countdown flag and log lines.
 */
#include "tests/ports/UsbCheck.h"
#include "core/base/Localized.h"
#include <cmath>

std::optional<int> UsbCheck::kindCount(const QVariantMap &info, const QString &key)
{
    // A missing key counts as 0 ports of that kind, whereas a present but bad value gives nothing.
    if (!info.contains(key)) return 0;
    bool ok = false;
    // Read as a double first: 1e12 or 2^31 must not wrap round into an int.
    const double n = info.value(key).toDouble(&ok);
    // For example, "3" gives 3, while "2.5", "-1", "17" and "abc" each give nothing.
    if (!ok || n != std::floor(n) || n < 0 || n > MaxPortsOfAKind) return std::nullopt;
    return int(n);
}

std::optional<int> UsbCheck::portCount(const QVariantMap &info, bool inUsb)
{
    const std::optional<int> a = kindCount(info, QStringLiteral("USB_TYPEA"));
    const std::optional<int> c = kindCount(info, QStringLiteral("USB_TYPEC"));
    if (!a || !c) return std::nullopt;
    // For example, USB_TYPEA 2 and USB_TYPEC 2 while running from a USB volume give 2 + 2 - 1 = 3.
    // With both at 0 the result is -1.
    return *a + *c - (inUsb ? 1 : 0);
}

QString UsbCheck::hint(const QVariantMap &info)
{
    const auto count = [&info](const char *key) {
        const std::optional<int> n = kindCount(info, QLatin1String(key));
        return n ? QString::number(*n) : QStringLiteral("?");
    };
    return QStringLiteral("%1: %2     %3: %4")
        .arg(Localized::text(QStringLiteral("USB_TYPE_A")), count("USB_TYPEA"),
             Localized::text(QStringLiteral("USB_TYPE_C")), count("USB_TYPEC"));
}

QString UsbCheck::rootPort(const QString &locationId)
{
    bool ok = false;
    // Every "0x" is removed before hex parsing, and a string that still does not parse is returned
    // unchanged.
    const quint64 id = QString(locationId).remove(QStringLiteral("0x")).toULongLong(&ok, 16);
    if (!ok) return locationId;
    // The top twelve bits are kept and printed without padding. For example, "0x00123456" gives
    // "0x100000".
    return QStringLiteral("0x%1").arg(id & 0xfff00000ULL, 0, 16);
}

void UsbCheck::reset(int portCount)
{
    m_portCount = portCount;
    m_repeatCount = 0;
    m_ports.clear();
}

UsbCheck::Step UsbCheck::deviceEvent(const QVariantList &devices, bool testing, ItemStatus rowStatus)
{
    Step step;
    // The count is taken before the testing check, so the repeat test compares with the ports
    // known when the event arrived.
    const int previous = int(m_ports.size());
    if (!testing) return step;
    step.restartCountdown = true;
    // Once the row is no longer NotDone, events only restart the countdown and count nothing.
    if (rowStatus != ItemStatus::NotDone) return step;
    for (const QVariant &v : devices) {
        const QVariantMap d = v.toMap();
        if (d.value(QStringLiteral("builtIn")).toString() == QLatin1String("YES")) continue;
        const QString port = rootPort(d.value(QStringLiteral("locationID")).toString());
        // Built-in devices and already-known root ports are skipped, so two devices behind one hub
        // add a single port.
        if (m_ports.contains(port)) continue;
        m_ports.append(port);
        step.log << QStringLiteral("New USB locationID: %1").arg(port);
    }
    step.log << QStringLiteral("locationIdArray: (%1)").arg(m_ports.join(QStringLiteral(", ")));
    const int count = int(m_ports.size());
    // An event that adds no new port, after at least one was found, is a repeat, such as the same
    // port being used again.
    if (count == previous && count != 0) ++m_repeatCount;
    const QString counts = QStringLiteral("locationIdArray.count: %1, PortCount = %2").arg(count).arg(m_portCount);
    // Signed comparison; a machine without ports to find never passes by a device event.
    if (m_portCount > 0 && count >= m_portCount) {
        step.log << counts;
        m_repeatCount = 0;
        step.verdict = ItemVerdict::Pass;
        return step;
    }
    // For example, with a target of 3, a first external device gives count 1 and previous 0, so
    // the step asks for another port.
    if (count < m_portCount && m_repeatCount == 0 && count != 0) {
        step.log << counts;
        step.sheet = Sheet::InsertAnother;
    }
    // A repeat always gives the warning sheet, and it is cleared at once, so only the event that
    // found no new port warns.
    if (m_repeatCount > 0) {
        m_repeatCount = 0;
        step.log << QStringLiteral("USB Repeat Warning");
        step.sheet = Sheet::RepeatWarning;
    }
    return step;
}
