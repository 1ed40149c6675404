#pragma once
// The attached screens as the window server lists them.
#include <QList>
#include <QSize>
#include <QSizeF>

struct ScreenInfo {
    int number = 0;   // "NSScreenNumber"
    QSize pixels;   // current display mode
    QSizeF physicalMm;   // 0 x 0 when unknown
    double backingScaleFactor = 1;
    quint32 vendorNumber = 0;
    quint32 modelNumber = 0;
    bool builtIn = false;
};

class Screens {
public:
    virtual ~Screens() = default;
    // The framework's order; the first is the main screen.
    virtual QList<ScreenInfo> screens() const = 0;
};
