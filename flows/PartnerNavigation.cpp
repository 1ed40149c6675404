/*
 * Compares URL origins and paths, and finds fixed markers in address strings. sameOrigin feeds
 * isUnderBase; cutTokens and endAddress slice out the text that follows their markers;
 * isWebAddress gates the end address. No function keeps any state.
 */
#include "flows/PartnerNavigation.h"

namespace PartnerNavigation {

QString absoluteString(const QUrl &url) { return url.toString(QUrl::FullyEncoded); }

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    // An invalid URL, or a first URL without a host, never matches, so two hostless addresses are
    // not the same origin.
    if (!a.isValid() || !b.isValid() || a.host().isEmpty()) return false;
    const QString scheme = a.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(defaultPort) == b.port(defaultPort);
}

bool isUnderBase(const QUrl &url, const QUrl &base)
{
    if (!sameOrigin(url, base)) return false;
    QString basePath = base.path();
    // An empty or root base path admits every path of the origin.
    if (basePath.isEmpty() || basePath == QLatin1String("/")) return true;
    // The trailing slash stops /app from matching /application, because base /app becomes /app/.
    if (!basePath.endsWith(QLatin1Char('/'))) basePath += QLatin1Char('/');
    // ".." segments are resolved before the comparison.
    const QString clean = url.adjusted(QUrl::NormalizePathSegments).path();
    // The second test accepts the base path itself without its slash: url path /app plus "/"
    // equals /app/.
    return clean.startsWith(basePath) || clean + QLatin1Char('/') == basePath;
}

bool isStartExam(const QString &address) { return address.contains(QLatin1String("action=start_exam&access_token")); }

std::optional<Tokens> cutTokens(const QString &address)
{
    static const QString accessMarker = QStringLiteral("access_token=");
    static const QString refreshMarker = QStringLiteral("&refresh_token=");
    const qsizetype access = address.indexOf(accessMarker);
    const qsizetype refresh = address.indexOf(refreshMarker);
    if (access < 0 || refresh < 0) return std::nullopt;
    const qsizetype accessStart = access + accessMarker.size();
    // Rejects addresses where the refresh marker comes before the access value begins, such as
    // "?&refresh_token=r&access_token=a".
    if (refresh < accessStart) return std::nullopt;
    // For "access_token=abc&refresh_token=xyz&x=1", access is "abc" and refresh is "xyz&x=1".
    return Tokens{address.mid(accessStart, refresh - accessStart), address.mid(refresh + refreshMarker.size())};
}

RecycleAction recycleAction(const QString &address)
{
    if (address.contains(QLatin1String("quarrow://?action=end&url="))) return RecycleAction::End;
    if (address.contains(QLatin1String("action=backto_corvane"))) return RecycleAction::Back;
    return RecycleAction::None;
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

std::optional<QUrl> endAddress(const QString &address)
{
    static const QString marker = QStringLiteral("action=end&url=");
    const qsizetype at = address.indexOf(marker);
    if (at < 0) return std::nullopt;
    // Everything after the marker is taken as the address and percent-decoded once; StrictMode
    // then rejects malformed text.
    const QString decoded = QUrl::fromPercentEncoding(address.mid(at + marker.size()).toUtf8());
    const QUrl url(decoded, QUrl::StrictMode);
    if (!isWebAddress(url)) return std::nullopt;
    return url;
}

}   // namespace PartnerNavigation
