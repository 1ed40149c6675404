#include "flows/MarkerRules.h"
#include "flows/PartnerNavigation.h"

bool MarkerRules::partners(const QUrl &url) const
{
    return url.scheme() == QLatin1String(WebSchemes::Quarrow) || PartnerNavigation::sameOrigin(url, m_partnerBase);
}

void MarkerRules::documentShown(const QUrl &url)
{
    const QUrl document = url.adjusted(QUrl::RemoveFragment);
    if (document == m_document) return;
    m_document = document;
    m_over = true;
}

void MarkerRules::loadEnded(const QUrl &url)
{
    if (!m_hops.isEmpty() && url == m_hops.constLast()) m_over = true;
}

MarkerRules::Verdict MarkerRules::request(const QUrl &url, const QUrl &initiator, bool marker)
{
    const bool application = initiator.isEmpty() && !m_applicationLoad.isEmpty() && url == m_applicationLoad;
    if (application || m_over || initiator != m_initiator) {
        // A navigation of its own; only a redirect continues one.
        m_hops.clear();
        m_initiator = initiator;
        m_byApplication = application;
        m_over = false;
    }
    if (application) m_applicationLoad.clear();
    m_hops << url;
    if (!marker) return Verdict::Load;
    // A marker is never loaded: its navigation ends here, whatever the verdict.
    m_over = true;
    if (m_stopped) return Verdict::Stopped;
    for (const QUrl &hop : std::as_const(m_hops))
        if (!partners(hop)) return Verdict::RefusedHop;
    if (!m_byApplication && !PartnerNavigation::sameOrigin(m_initiator, m_partnerBase))
        return Verdict::RefusedInitiator;
    m_stopped = true;
    return Verdict::Act;
}
