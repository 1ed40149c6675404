#pragma once
// The rules by which partner web pages steer the application: markers in
// navigation addresses (plain substrings of the encoded absolute address)
// and origins. Plain functions, no web engine; which document started a
// navigation is the web page's to tell (flows/WebPage).
#include <QString>
#include <QUrl>
#include <optional>

namespace PartnerNavigation {

// The absolute address as the markers are matched: fully percent-encoded.
QString absoluteString(const QUrl &url);

// Same scheme, host (case-insensitive) and port (default ports filled in).
bool sameOrigin(const QUrl &a, const QUrl &b);

// Whether url lies under base: the same origin and a path at or below base's.
bool isUnderBase(const QUrl &url, const QUrl &base);

// --- partner login: "action=start_exam&access_token" ---
struct Tokens {
    QString access;
    QString refresh;
};
bool isStartExam(const QString &address);
// The tokens as found (not decoded, the refresh token running to the end);
// nullopt when "&refresh_token=" does not follow "access_token=".
std::optional<Tokens> cutTokens(const QString &address);

// --- partner recycle page: "quarrow://?action=end&url=" and "action=backto_corvane" ---
enum class RecycleAction { None, End, Back };
// The end marker is tested first.
RecycleAction recycleAction(const QString &address);
// The end address, percent-decoded as UTF-8 ("+" stays), when it is an http
// or https address with a host.
std::optional<QUrl> endAddress(const QString &address);

// An address fit for the default browser: http or https with a host.
bool isWebAddress(const QUrl &url);

}   // namespace PartnerNavigation
