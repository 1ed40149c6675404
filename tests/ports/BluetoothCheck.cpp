/*
 * Keeps the inquiry's names and the connected paired devices, each device listed once by address
 * or name. Each update reports whether the shown list changed. The verdict passes when testing,
 * the row is not yet Passed and any name is listed.
 */
#include "tests/ports/BluetoothCheck.h"

void BluetoothCheck::reset(const QStringList &names)
{
    m_found = names;
    m_connected.clear();
    m_connectedAddresses.clear();
}

bool BluetoothCheck::inquiryList(const QStringList &names)
{
    // An identical list reports no change.
    if (names == m_found) return false;
    m_found = names;
    return true;
}

bool BluetoothCheck::paired(const QList<PairedBluetoothDevice> &devices)
{
    bool changed = false;
    for (const PairedBluetoothDevice &d : devices) {
        if (!d.connected) continue;
        // Devices are told apart by address, or by name when the address is empty.
        const QString key = d.address.isEmpty() ? d.name : d.address;
        if (m_connectedAddresses.contains(key)) continue;
        m_connectedAddresses.insert(key);
        // Only a null name falls back to the address; an empty non-null name is listed as it is.
        m_connected.append(d.name.isNull() ? d.address : d.name);   // a nameless device by its address
        changed = true;
    }
    return changed;
}

ItemVerdict BluetoothCheck::verdict(bool testing, ItemStatus row) const
{
    // Reaching this point with any listed name, found or connected, passes the item.
    if (!testing || row == ItemStatus::Passed || names().isEmpty()) return ItemVerdict::None;
    return ItemVerdict::Pass;
}
