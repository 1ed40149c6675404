#pragma once
// Location services beside Location: the application's authorization and a
// reverse geocoder.
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <functional>

// What the geocoder knows of a place; a null text is a field it does not have.
struct Placemark {
    QString isoCountryCode;
    QString country;
    QString postalCode;
    QString administrativeArea;
    QString subAdministrativeArea;
    QString locality;
    QString subLocality;
    QString name;
    QString thoroughfare;
    QString subThoroughfare;
};

class LocationManager {
public:
    enum Authorization { NotDetermined = 0, Restricted = 1, Denied = 2, AuthorizedAlways = 3, AuthorizedWhenInUse = 4 };

    virtual ~LocationManager() = default;
    virtual int authorizationStatus() const = 0;
    // The places found for a coordinate, answered later on the main thread
    // while context lives; an error text and no places on failure.
    virtual void reverseGeocode(const QPointF &coordinate, QObject *context,
                                std::function<void(const QList<Placemark> &, const QString &error)> answer) = 0;
};
