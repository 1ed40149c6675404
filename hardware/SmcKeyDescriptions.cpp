/*
 * Provides a fixed SMC key catalogue that does not depend on the machine: a temperature key list,
 * voltage, current and power key sets, and readable names. temperatureKeyOrder builds the
 * temperature list once and keeps it for the program's life. The constructor turns that list and
 * the other three tables into sets and merges all four name tables into one map. Key sets and
 * names are independent: some temperature keys have no name, and some named keys are in no set.
 */
#include "hardware/SmcKeyDescriptions.h"
#include <QStringList>
#include <utility>

namespace {

// The hand-written keys come first and the generated ones follow, so the order is the same on
// every call. The list can hold a key twice; temperatureKeyOrder removes the repeats.
QStringList buildTempKeyList()
{
    QStringList l = {
        "TCXC", "TCXc", "TC0P", "TC0H", "TC0D", "TC0E", "TC0F", "TC1C", "TC2C", "TC3C", "TC4C", "TC5C", "TC6C",
        "TC7C", "TC8C", "TCAH", "TCAD", "TC1P", "TC1H", "TC1D", "TC1E", "TC1F", "TCBH", "TCBD", "TCSC", "TCSc",
        "TCSA", "TCGC", "TCGc", "TG0P", "TG0D", "TG1D", "TG0H", "TG1H", "Ts0S", "TM0P", "TM1P", "TM8P", "TM9P",
        "TM0S", "TM1S", "TM8S", "TM9S", "TN0D", "TN0P", "TN1P", "TN0C", "TN0H", "TP0D", "TPCD", "TP0P", "TA0P",
        "TA1P", "Th0H", "Th1H", "Th2H", "Tm0P", "Tp0P", "Ts0P", "Tb0P", "TL0P", "TH0P", "TH1P", "TH2P", "TH3P",
        "TO0P", "Tp0P", "Tp0C", "TB0T", "TB1T", "TB2T", "TB3T", "Tp1P", "Tp1C", "Tp2P", "Tp3P", "Tp4P", "Tp5P",
        "TS0C", "TA0S", "TA1S", "TA2S", "TA3S", "TCHP", "TCMb", "TCMz", "TH0T", "TH0x", "TMVR", "TIOP", "TPMP",
        "TPSP", "TSCD", "TVA0", "TVD0", "TVS0", "TVS1", "TVSx", "TW0P",
    };
    // Apple-silicon groups, each with the suffixes a, b, x, z.
    const char *groups[] = {"Tc0", "Tc7", "Tc8", "Tc9", "Tca", "Te0", "Te3", "Th0", "Th1", "Th2",
                            "Tp2", "Tp3", "Tp4", "Tp5", "Tp7", "Tp8", "Tp9", "Ts0", "Ts1", "Ts2"};
    // Each of the 20 prefixes takes the four suffixes in turn, adding 80 keys: "Tc0a", "Tc0b",
    // "Tc0x" and "Tc0z" come before "Tc7a".
    for (const char *g : groups)
        for (const char *s : {"a", "b", "x", "z"}) l.append(QString::fromLatin1(g) + QLatin1String(s));
    return l;
}

using Names = std::initializer_list<std::pair<const char *, const char *>>;

// Keys such as "TH0A", "TC0C" and "TBXT" appear only here, so they have a name but are not in
// smcTempKeys. Listed keys such as "TCMb" and the generated "Tc0a" have no name. Each table is a
// namespace-scope initializer_list, so its array and literals last for the whole program.
const Names kTemperatureNames = {
    {"TCXC", "PECI CPU"},
    {"TCXc", "PECI CPU"},
    {"TC0P", "CPU 1 Proximity"},
    {"TC0H", "CPU 1 Heatsink"},
    {"TC0D", "CPU 1 Package"},
    {"TC0E", "CPU 1 a"},
    {"TC0F", "CPU 1 b"},
    {"TC1C", "CPU Core 1"},
    {"TC2C", "CPU Core 2"},
    {"TC3C", "CPU Core 3"},
    {"TC4C", "CPU Core 4"},
    {"TC5C", "CPU Core 5"},
    {"TC6C", "CPU Core 6"},
    {"TC7C", "CPU Core 7"},
    {"TC8C", "CPU Core 8"},
    {"TCAH", "CPU 1 Heatsink Alt."},
    {"TCAD", "CPU 1 Package Alt."},
    {"TC1P", "CPU 2 Proximity"},
    {"TC1H", "CPU 2 Heatsink"},
    {"TC1D", "CPU 2 Package"},
    {"TC1E", "CPU 2"},
    {"TC1F", "CPU 2"},
    {"TCBH", "CPU 2 Heatsink Alt."},
    {"TCBD", "CPU 2 Package Alt."},
    {"TCSC", "PECI SA"},
    {"TCSc", "PECI SA"},
    {"TCSA", "PECI SA"},
    {"TCGC", "PECI GPU"},
    {"TCGc", "PECI GPU"},
    {"TG0P", "GPU Proximity"},
    {"TG0D", "GPU Die"},
    {"TG1D", "GPU Die"},
    {"TG0H", "GPU Heatsink"},
    {"TG1H", "GPU Heatsink"},
    {"Ts0S", "Memory Proximity"},
    {"TM0P", "Mem Bank A1"},
    {"TM1P", "Mem Bank A2"},
    {"TM8P", "Mem Bank B1"},
    {"TM9P", "Mem Bank B2"},
    {"TM0S", "Mem Module A1"},
    {"TM1S", "Mem Module A2"},
    {"TM8S", "Mem Module B1"},
    {"TM9S", "Mem Module B2"},
    {"TN0D", "Northbridge Die"},
    {"TN0P", "Northbridge Proximity 1"},
    {"TN1P", "Northbridge Proximity 2"},
    {"TN0C", "MCH Die"},
    {"TN0H", "MCH Heatsink"},
    {"TP0D", "PCH Die"},
    {"TPCD", "PCH Die"},
    {"TP0P", "PCH Proximity"},
    {"TA0P", "Airflow 1"},
    {"TA1P", "Airflow 2"},
    {"Th0H", "Heatpipe 1"},
    {"Th1H", "Heatpipe 2"},
    {"Th2H", "Heatpipe 3"},
    {"Tm0P", "Mainboard Proximity"},
    {"Tp0P", "Powerboard Proximity"},
    {"Ts0P", "Palm Rest"},
    {"Tb0P", "BLC Proximity"},
    {"TL0P", "LCD Proximity"},
    {"TW0P", "Airport Proximity"},
    {"TH0P", "HDD Bay 1"},
    {"TH1P", "HDD Bay 2"},
    {"TH2P", "HDD Bay 3"},
    {"TH3P", "HDD Bay 4"},
    {"TO0P", "Optical Drive"},
    {"TH0A", "Drive 0 temp A"},
    {"TH0B", "Drive 0 temp B"},
    {"TH0C", "Drive 0 temp C"},
    {"TH0V", "Drive 0 backup virtual DRAM temp"},
    {"TC0C", "CPU Core PECI temp"},
    {"TCHP", "Charger Proximity"},
    {"TH0x", "Drive 0 OOBv3 Max"},
    {"TCFC", "CPU PECI die temp filter coeff"},
    {"Ts1S", "Synthetic Top skin"},
    {"THSP", "Thunderbolt Die temp"},
    {"TB0T", "Battery TS_MAX"},
    {"TB1T", "Battery 1"},
    {"TB2T", "Battery 2"},
    {"TB3T", "Battery TB3T"},
    {"TBXT", "Battery TBXT"},
    {"Tp0P", "Power Supply 1"},
    {"Tp0C", "Power Supply 1 Alt."},
    {"Tp1P", "Power Supply 2"},
    {"Tp1C", "Power Supply 2 Alt."},
    {"Tp2P", "Power Supply 3"},
    {"Tp3P", "Power Supply 4"},
    {"Tp4P", "Power Supply 5"},
    {"Tp5P", "Power Supply 6"},
    {"TS0C", "Expansion Slots"},
    {"TA0S", "PCI Slot 1 Pos 1"},
    {"TA1S", "PCI Slot 1 Pos 2"},
    {"TA2S", "PCI Slot 2 Pos 1"},
    {"TA3S", "PCI Slot 2 Pos 2"},
};

// Names can repeat across keys: "Main 5V" belongs to both "VV1S" and "VH05", so a name does not
// identify a key.
const Names kVoltageNames = {
    {"VC0C", "CPU Core 1"},
    {"VC1C", "CPU Core 2"},
    {"VC2C", "CPU Core 3"},
    {"VC3C", "CPU Core 4"},
    {"VC4C", "CPU Core 5"},
    {"VC5C", "CPU Core 6"},
    {"VC6C", "CPU Core 7"},
    {"VC7C", "CPU Core 8"},
    {"VV1R", "CPU VTT"},
    {"VG0C", "GPU Core"},
    {"VM0R", "Memory"},
    {"VN1R", "PCH"},
    {"VN0C", "MCH"},
    {"VD0R", "Mainboard S0 Rail"},
    {"VD5R", "Mainboard S5 Rail"},
    {"VP0R", "12V Rail"},
    {"Vp0C", "12V Vcc"},
    {"VV2S", "Main 3V"},
    {"VR3R", "Main 3.3V"},
    {"VV1S", "Main 5V"},
    {"VH05", "Main 5V"},
    {"VV9S", "Main 12V"},
    {"VD2R", "Main 12V"},
    {"VV7S", "Auxiliary 3V"},
    {"VV3S", "Standby 3V"},
    {"VV8S", "Standby 5V"},
    {"VeES", "PCIe 12V"},
    {"VBAT", "Battery"},
    {"Vb0R", "CMOS Battery"},
};

const Names kCurrentNames = {
    {"IC0C", "CPU Core"},          {"IC1C", "CPU VccIO"},         {"IC2C", "CPU VccSA"},   {"IC0R", "CPU Rail"},
    {"IC5R", "CPU DRAM"},          {"IC8R", "CPU PLL"},           {"IC0G", "CPU GFX"},     {"IC0M", "CPU Memory"},
    {"IG0C", "GPU Rail"},          {"IM0C", "Memory Controller"}, {"IM0R", "Memory Rail"}, {"IN0C", "MCH"},
    {"ID0R", "Mainboard S0 Rail"}, {"ID5R", "Mainboard S5 Rail"}, {"IO0R", "Misc. Rail"},  {"IB0R", "Battery Rail"},
    {"IPBR", "Charger BMON"},
};

// "PCTR" and "PCPL" both read "CPU Total", and three different keys read "Mainboard S0 Rail".
const Names kPowerNames = {
    {"PC0C", "CPU Core 1"},
    {"PC1C", "CPU Core 2"},
    {"PC2C", "CPU Core 3"},
    {"PC3C", "CPU Core 4"},
    {"PC4C", "CPU Core 5"},
    {"PC5C", "CPU Core 6"},
    {"PC6C", "CPU Core 7"},
    {"PC7C", "CPU Core 8"},
    {"PCPC", "CPU Cores"},
    {"PCPG", "CPU GFX"},
    {"PCPD", "CPU DRAM"},
    {"PCTR", "CPU Total"},
    {"PCPL", "CPU Total"},
    {"PC1R", "CPU Rail"},
    {"PC5R", "CPU S0 Rail"},
    {"PGTR", "GPU Total"},
    {"PG0R", "GPU Rail"},
    {"PM0R", "Memory Rail"},
    {"PN0C", "MCH"},
    {"PN1R", "PCH Rail"},
    {"PC0R", "Mainboard S0 Rail"},
    {"PD0R", "Mainboard S0 Rail"},
    {"PD5R", "Mainboard S5 Rail"},
    {"PH02", "Main 3.3V Rail"},
    {"PH05", "Main 5V Rail"},
    {"Pp0R", "12V Rail"},
    {"PD2R", "Main 12V Rail"},
    {"PO0R", "Misc. Rail"},
    {"PBLC", "Battery Rail"},
    {"PB0R", "Battery Rail"},
    {"PDTR", "DC In Total"},
    {"PSTR", "System Total"},
};

// Only the keys are kept; a key listed twice becomes one member.
QSet<QString> keysOf(const Names &names)
{
    QSet<QString> s;
    for (const auto &[k, v] : names) s.insert(QString::fromLatin1(k));
    return s;
}

}   // namespace

// The lambda runs on the first call only. The language allows a function-local static to be
// initialized once, even with concurrent first callers. Every call returns a reference to the same
// list, valid for the program's life.
const QStringList &SmcKeyDescriptions::temperatureKeyOrder()
{
    static const QStringList order = [] {
        QStringList l = buildTempKeyList();
        l.removeDuplicates();   // "Tp0P" is listed twice
        return l;
    }();
    return order;
}

// Keys in different tables begin with different letters (T, V, I, P). So the merged name map has
// no collisions across tables; only repeats within one table replace earlier names.
SmcKeyDescriptions::SmcKeyDescriptions()
{
    const QStringList temp = temperatureKeyOrder();
    smcTempKeys = QSet<QString>(temp.begin(), temp.end());
    smcVoltageKeys = keysOf(kVoltageNames);
    smcCurrentKeys = keysOf(kCurrentNames);
    smcPowerKeys = keysOf(kPowerNames);

    smcKeyHumanReadableNames.insert(QString(), QString());
    // In listed order, so that a later name of the same key stands ("Tp0P").
    for (const Names *table : {&kTemperatureNames, &kVoltageNames, &kCurrentNames, &kPowerNames})
        for (const auto &[k, v] : *table)
            smcKeyHumanReadableNames.insert(QString::fromLatin1(k), QString::fromLatin1(v));
}
