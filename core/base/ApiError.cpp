/*
 * Looks up "API_ERROR_<code>" and, when Localized::text returns the key unchanged, falls back to
 * the generic failure title.
 */
#include "core/base/ApiError.h"
#include "core/base/Localized.h"

QString ApiError::getErrorStringFromResponse(int code)
{
    const QString key = QStringLiteral("API_ERROR_%1").arg(code);
    const QString text = Localized::text(key);
    if (text == key) return Localized::text(QStringLiteral("ALERT_API_Fail_Title"));
    return text;
}
