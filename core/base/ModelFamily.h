#pragma once
// Model-identifier tests shared by the Mac check, the exam order and the
// pages that mark a model's missing items. All tests are case-sensitive.
// "iMacPro1,1" is an iMac (it has a camera, speakers and a display); only an
// identifier that starts with "MacPro" is a Mac Pro.
#include <QString>

namespace ModelFamily {
inline bool isMac(const QString &id)
{
    return id.contains(QLatin1String("MacBook")) || id.contains(QLatin1String("Macmini"))
           || id.contains(QLatin1String("iMac")) || id.contains(QLatin1String("MacPro"));
}
inline bool isMacBook(const QString &id) { return id.contains(QLatin1String("MacBook")); }
inline bool isIMac(const QString &id) { return id.startsWith(QLatin1String("iMac")); }
inline bool isMacMini(const QString &id) { return id.startsWith(QLatin1String("Macmini")); }
inline bool isMacPro(const QString &id) { return id.startsWith(QLatin1String("MacPro")); }
// A desktop without its own screen, camera and speakers.
inline bool isHeadlessDesktop(const QString &id) { return isMacMini(id) || isMacPro(id); }
// The first Apple-silicon models, which have no readable temperature or light sensor.
inline bool isEarlyAppleSilicon(const QString &id, const QString &processorName)
{
    return id == QLatin1String("MacBookPro17,1") || id == QLatin1String("MacBookAir10,1")
           || processorName.contains(QLatin1String("Apple M1"));
}
}
