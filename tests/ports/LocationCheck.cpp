/*
 * Pure helpers for the location item: they format a placemark into one line of address text,
 * decide whether an authorization status counts as denied, and supply the privacy pane's address.
 */
#include "tests/ports/LocationCheck.h"

namespace LocationCheck {

QString addressText(const QList<Placemark> &placemarks)
{
    if (placemarks.isEmpty()) return {};
    // Only the last placemark is used; earlier ones are ignored.
    const Placemark &p = placemarks.last();
    QString t;
    const auto add = [&t](const QString &field, bool space) {
        // Null fields are skipped entirely, but an empty non-null field still adds its leading
        // space.
        if (field.isNull()) return;
        if (space) t += QLatin1Char(' ');
        t += field;
    };
    // The ISO code opens the text with no leading space; without it the text starts with the space
    // before the country.
    if (!p.isoCountryCode.isNull()) t = p.isoCountryCode;
    add(p.country, true);
    add(p.postalCode, true);
    add(p.administrativeArea, true);
    add(p.subAdministrativeArea, false);
    add(p.locality, true);
    add(p.subLocality, false);
    if (!p.name.isNull()) {
        add(p.name, true);
    } else {
        add(p.thoroughfare, true);
        add(p.subThoroughfare, false);
    }
    return t;
}

bool permissionDenied(int status) { return status == LocationManager::Restricted || status == LocationManager::Denied; }

QString privacyPaneUrl()
{
    return QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_LocationServices");
}

}   // namespace LocationCheck
