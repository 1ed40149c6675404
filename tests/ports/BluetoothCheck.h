#pragma once
// The Bluetooth item's rules: the names found by the inquiry and the paired
// devices that are connected, each connected device listed once; the verdict
// is taken when the list changes while testing.
#include "core/base/ItemStatus.h"
#include "platform/BluetoothPairing.h"
#include "tests/common/ItemVerdict.h"
#include <QSet>
#include <QStringList>

class BluetoothCheck {
public:
    // A new test: the inquiry's list replaces the old one.
    void reset(const QStringList &names = {});
    // The inquiry's list as it stands now (the shared list); true when it changed.
    bool inquiryList(const QStringList &names);
    // Connected paired devices not yet listed are added once; true when any was.
    bool paired(const QList<PairedBluetoothDevice> &devices);
    // What the page shows: inquiry names, then the connected paired devices.
    QStringList names() const { return m_found + m_connected; }
    ItemVerdict verdict(bool testing, ItemStatus row) const;

private:
    QStringList m_found;
    QStringList m_connected;
    QSet<QString> m_connectedAddresses;
};
