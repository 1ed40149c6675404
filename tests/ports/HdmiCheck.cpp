/*
 * Builds the HDMI item's table rows and verdict from the screen list and the display connection
 * entries. rows pairs each screen with its first entry of the same vendor and model through
 * matchingInfo and drops screens without a match. row turns each match into a map; the first
 * screen counts as the main one and lends its scale factor to the others. verdict passes as soon
 * as any row is marked as an HDMI sink.
 */
#include "tests/ports/HdmiCheck.h"
#include "platform/Screens.h"

namespace HdmiCheck {

namespace {
// Accepts numbers only: the string "1234" converts to 1234 but is refused by the type check, so
// only numeric entries match.
bool sameNumber(const QVariant &v, quint32 n)
{
    bool ok = false;
    const qlonglong x = v.toLongLong(&ok);
    return ok && v.typeId() != QMetaType::QString && x == qlonglong(n);
}
}   // namespace

QVariantMap matchingInfo(const ScreenInfo &screen, const QList<QVariantMap> &connections)
{
    // The first matching entry wins; later entries with the same vendor and model are ignored.
    for (const QVariantMap &info : connections)
        if (sameNumber(info.value(QStringLiteral("DisplayVendorID")), screen.vendorNumber)
            && sameNumber(info.value(QStringLiteral("DisplayProductID")), screen.modelNumber))
            return info;
    return {};
}

QVariantMap row(const ScreenInfo &screen, bool isMain, double mainScale, const MainScreenFacts &main,
                const QVariantMap &info)
{
    QString name;
    const QVariant names = info.value(QStringLiteral("DisplayProductName"));
    // A map of names is joined value by value, in key order and with no separator; any other value
    // is read as text.
    if (names.typeId() == QMetaType::QVariantMap)
        for (const QVariant &v : names.toMap()) name += v.toString();
    else name = names.toString();
    if (name.isEmpty()) name = QStringLiteral("Unknown");
    const QVariant hdmi = info.value(QStringLiteral("IODisplayIsHDMISink"));
    // The main screen keeps the machine facts exactly as given; only other screens are computed.
    double width = main.width, height = main.height, ppi = main.ppi;
    if (!isMain) {
        // A scale factor of 0 or below is treated as 1, so the division never divides by zero.
        const double w = screen.pixels.width() / (screen.backingScaleFactor > 0 ? screen.backingScaleFactor : 1);
        const double h = screen.pixels.height() / (screen.backingScaleFactor > 0 ? screen.backingScaleFactor : 1);
        // Points are scaled by the main screen's factor: a screen 1920 pixels wide at factor 1,
        // beside a main screen at factor 2, gives a width of 3840.
        width = w * mainScale;
        height = mainScale * h;
        const double mm = screen.physicalMm.width();
        // Pixels per inch come from the width over millimetres times 25.4: 3840 over 600 mm gives
        // 162.56.
        ppi = mm > 0 ? width / mm * double(25.4f) : 0.0;
    }
    return {
        {QStringLiteral("Display Name"), name},
        {QStringLiteral("Display Icon"), info.value(QStringLiteral("display-icon")).toString()},
        {QStringLiteral("Is HDMI"), sameNumber(hdmi, 1) ? QStringLiteral("YES") : QStringLiteral("NO")},
        {QStringLiteral("Resolution Width"), width},
        {QStringLiteral("Resolution Height"), height},
        {QStringLiteral("PPI"), ppi},
    };
}

QList<QVariantMap> rows(const QList<ScreenInfo> &screens, const QList<QVariantMap> &connections,
                        const MainScreenFacts &main)
{
    QList<QVariantMap> out;
    // Without screens the factor is 1, and the loop then makes no row.
    const double mainScale = screens.isEmpty() ? 1.0 : screens.first().backingScaleFactor;
    for (int i = 0; i < screens.size(); ++i) {
        const QVariantMap info = matchingInfo(screens[i], connections);
        if (info.isEmpty()) continue;   // no display connection of this screen: no row
        out.append(row(screens[i], i == 0, mainScale, main, info));
    }
    return out;
}

ItemVerdict verdict(const QList<QVariantMap> &rows, bool rowPassed)
{
    if (rowPassed) return ItemVerdict::None;
    for (const QVariantMap &r : rows)
        if (r.value(QStringLiteral("Is HDMI")).toString() == QLatin1String("YES")) return ItemVerdict::Pass;
    return ItemVerdict::None;
}

}   // namespace HdmiCheck
