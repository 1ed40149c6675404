#pragma once
// Location services: the authorization, the machine's fixes and a reverse geocoder.
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <functional>
#include <optional>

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

class Location {
public:
    // The application's authorization status.
    enum Authorization { NotDetermined = 0, Restricted = 1, Denied = 2, AuthorizedAlways = 3, AuthorizedWhenInUse = 4 };

    virtual ~Location() = default;
    virtual bool servicesEnabled() const = 0;
    virtual int authorizationStatus() const = 0;
    // Latitude/longitude once known; nothing when no fix is available.
    virtual std::optional<QPointF> coordinate() const = 0;
    // The places found for a coordinate, answered later on the main thread
    // while context lives; an error text and no places on failure.
    virtual void reverseGeocode(const QPointF &coordinate, QObject *context,
                                std::function<void(const QList<Placemark> &, const QString &error)> answer) = 0;
};
