#pragma once
// The localized text of a service result code, for alerts.
#include <QString>

class ApiError {
public:
    // "API_ERROR_<code>" from the localized strings, or "ALERT_API_Fail_Title"
    // when the bundle has no text for that code.
    static QString getErrorStringFromResponse(int code);
};
