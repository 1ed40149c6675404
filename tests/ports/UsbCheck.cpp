#include "tests/ports/UsbCheck.h"

int UsbCheck::portCount(const QVariantMap &info, bool inUsb)
{
    const int a = info.value(QStringLiteral("USB_TYPEA")).toInt();
    const int c = info.value(QStringLiteral("USB_TYPEC")).toInt();
    return a + c - (inUsb ? 1 : 0);
}

QString UsbCheck::rootPort(const QString &locationId)
{
    bool ok = false;
    const quint64 id = QString(locationId).remove(QStringLiteral("0x")).toULongLong(&ok, 16);
    if (!ok) return locationId;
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
    const int previous = int(m_ports.size());
    if (!testing) return step;
    step.restartCountdown = true;
    if (rowStatus != ItemStatus::NotDone) return step;
    for (const QVariant &v : devices) {
        const QVariantMap d = v.toMap();
        if (d.value(QStringLiteral("builtIn")).toString() == QLatin1String("YES")) continue;
        const QString port = rootPort(d.value(QStringLiteral("locationID")).toString());
        if (m_ports.contains(port)) continue;
        m_ports.append(port);
        step.log << QStringLiteral("New USB locationID: %1").arg(port);
    }
    step.log << QStringLiteral("locationIdArray: (%1)").arg(m_ports.join(QStringLiteral(", ")));
    const int count = int(m_ports.size());
    if (count == previous && count != 0) ++m_repeatCount;
    const QString counts = QStringLiteral("locationIdArray.count: %1, PortCount = %2").arg(count).arg(m_portCount);
    // Signed comparison; a machine without ports to find never passes by a device event.
    if (m_portCount > 0 && count >= m_portCount) {
        step.log << counts;
        m_repeatCount = 0;
        step.verdict = ItemVerdict::Pass;
        return step;
    }
    if (count < m_portCount && m_repeatCount == 0 && count != 0) {
        step.log << counts;
        step.sheet = Sheet::InsertAnother;
    }
    if (m_repeatCount > 0) {
        m_repeatCount = 0;
        step.log << QStringLiteral("USB Repeat Warning");
        step.sheet = Sheet::RepeatWarning;
    }
    return step;
}
