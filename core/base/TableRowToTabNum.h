#pragma once
// Item keys and exam item codes, in both directions.
#include <QString>
#include <QMap>

class TableRowToTabNum {
public:
    // Code to key: 1000..ItemCodes::lastCode(); codes without a key (1035-1037, anything else) give "".
    static QString getExamKeyStringByExamID(int code);
    // Fills TestDictionary from TestOrderArray, then "QuarrowCosmetics" -> 1000.
    static void setTestDictionary();
};

// The reporters' key-to-code table: every code from 1001 that has a key (35
// up to 1038) and "QuarrowCosmetics" -> -1 (a marker: its result never
// reaches the service).
namespace ItemCodes {
QMap<QString, int> reporterCodeTable();
// The highest code of the table (1038, TouchBar, unless items were added after it).
int lastCode();
// The tab identifier that shows an item key ("MicrophoneAndSpeaker" for the
// three audio keys, the key itself otherwise).
QString tabIdentifierForKey(const QString &key);
}
