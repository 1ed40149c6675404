#pragma once
// The location item's rules: the address text of a placemark and what the
// authorization status asks of the page.
#include "platform/LocationManager.h"
#include <QList>

namespace LocationCheck {

// The address of the last placemark: ISO code, " country", " postal code",
// " administrative area", sub-administrative area (no space), " locality",
// sub-locality (no space), then " name", or without a name " thoroughfare"
// and sub-thoroughfare (no space). No placemark: the empty text.
QString addressText(const QList<Placemark> &placemarks);
// Restricted or denied: the privacy pane is opened.
bool permissionDenied(int authorizationStatus);
// The privacy pane's address.
QString privacyPaneUrl();

}   // namespace LocationCheck
