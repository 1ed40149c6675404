#pragma once
// The USB ports item's rules: the ports to find from the machine description,
// and one count step per device event. A device is counted by the machine's
// own port it hangs from (a hub and the devices behind it are one port), so a
// hub cannot push the count past the target.
#include "core/base/ItemStatus.h"
#include "tests/common/ItemVerdict.h"
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

class UsbCheck {
public:
    enum class Sheet { None, InsertAnother, RepeatWarning };
    struct Step {
        ItemVerdict verdict = ItemVerdict::None;
        Sheet sheet = Sheet::None;
        bool restartCountdown = false;
        QStringList log;
    };

    // Ports of one kind the machine description promises ("USB_TYPEA" or
    // "USB_TYPEC"): 0 when missing; nothing for a bad value, anything but a
    // whole number from 0 to 16 (no Mac has more ports).
    static std::optional<int> kindCount(const QVariantMap &macBookInfo, const QString &key);
    // "USB_TYPEA" + "USB_TYPEC", one less when running from a USB volume;
    // nothing when either count is a bad value.
    static std::optional<int> portCount(const QVariantMap &macBookInfo, bool inUsb);
    // The hint "<USB_TYPE_A>: a     <USB_TYPE_C>: c"; a bad count shows as "?".
    static QString hint(const QVariantMap &macBookInfo);
    static constexpr int MaxPortsOfAKind = 16;
    // The root port of a location ID ("0x14120000" -> "0x14100000"): the bus
    // byte and the first tier's port nibble.
    static QString rootPort(const QString &locationId);

    void reset(int portCount);
    int portCount() const { return m_portCount; }
    const QStringList &ports() const { return m_ports; }

    Step deviceEvent(const QVariantList &devices, bool testing, ItemStatus rowStatus);

private:
    int m_portCount = 0;
    int m_repeatCount = 0;
    QStringList m_ports;
};
