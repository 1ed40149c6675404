#pragma once
// The inventory that start-up leaves in the shared exam state for later pages:
// test-tone frequencies, the machine's temperature/voltage/current SMC keys,
// the Bluetooth controller's properties and the built-in display's facts.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace LaunchInventory {
// Frequencies offered by tone files ("1000.wav"), ascending; names without a
// leading number (or with 0) offer none.
QList<int> tonesFromFileNames(const QStringList &wavFileNames);
// Fills TestTonesKey and testTonesParentDirectory from the wav files of dir.
void collectTestTones(const QString &dir);
// Where the tone files lie: the resources' "tones" folder, else the resources.
QString toneDirectory();

// The key's four characters as big-endian bytes ("TC0P" -> 1413689424).
quint32 intKey(const QString &key);
struct SmcKeyLists {
    QVariantList temperature, voltage, current;   // {"key","intKey","keyDescription"}
};
// Sorts keys by their first letter (T, V, I); keys without a readable name are skipped.
SmcKeyLists sortSmcKeys(const QStringList &keys, const QMap<QString, QString> &readableNames);
// Launch step: reads the catalogue, logs it, fills the three shared lists.
void collectSmcKeys();

// Fills BluetoothDict with the last controller's properties. A failed
// registry query is logged and leaves it unset.
void BluetoothInfo();
// Sets DisplayInfoDict to the display information of the last screen that is
// not an HDMI sink.
void getDisplayInfo();
}
