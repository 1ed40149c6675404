#pragma once
// Location services.
#include <QPointF>
#include <optional>

class Location {
public:
    virtual ~Location() = default;
    virtual bool servicesEnabled() const = 0;
    // Latitude/longitude once known; nothing when no fix is available.
    virtual std::optional<QPointF> coordinate() const = 0;
};
