#pragma once
// The HDMI item's rules: one row per connected screen that has a display
// connection entry of the same vendor and model, and the pass when a row is
// an HDMI sink.
#include "platform/Screens.h"
#include "tests/common/ItemVerdict.h"
#include <QList>
#include <QVariantMap>

namespace HdmiCheck {

struct MainScreenFacts {
    double ppi = 0;
    int width = 0;
    int height = 0;
};

// The display connection's information for a screen: the first entry whose
// "DisplayVendorID" and "DisplayProductID" equal the screen's; none: empty.
QVariantMap matchingInfo(const ScreenInfo &screen, const QList<QVariantMap> &connections);

// A row: "Display Name", "Display Icon", "Is HDMI", "Resolution Width",
// "Resolution Height", "PPI". The main screen takes the machine facts; any
// other its points times the main screen's scale factor. A physical width of
// 0 mm gives a PPI of 0 (unknown), never an infinite density.
QVariantMap row(const ScreenInfo &screen, bool isMain, double mainScale, const MainScreenFacts &main,
                const QVariantMap &info);

QList<QVariantMap> rows(const QList<ScreenInfo> &screens, const QList<QVariantMap> &connections,
                        const MainScreenFacts &main);

// Pass once a row is an HDMI sink; nothing more once the row reads passed.
ItemVerdict verdict(const QList<QVariantMap> &rows, bool rowPassed);

}   // namespace HdmiCheck
