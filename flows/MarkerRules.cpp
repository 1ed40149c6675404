#include "flows/MarkerRules.h"
#include "flows/PartnerNavigation.h"
#include <algorithm>

bool MarkerRules::partners(const QUrl &url) const
{
    return url.scheme() == QLatin1String(WebSchemes::Quarrow) || PartnerNavigation::sameOrigin(url, m_partnerBase);
}

void MarkerRules::documentShown(const QUrl &url)
{
    if (m_hops.isEmpty()) return;
    const QUrl last = m_hops.constLast().adjusted(QUrl::RemoveFragment);
    if (url.adjusted(QUrl::RemoveFragment) == last) m_over = true;
}

void MarkerRules::loadEnded(const QUrl &url)
{
    if (!m_hops.isEmpty() && url == m_hops.constLast()) m_over = true;
}

MarkerRules::Verdict MarkerRules::request(const Request &r, bool marker)
{
    // The engine keeps a request's starter and navigation type across its
    // redirects: another of either is a request of its own.
    // The application's own: its typed load (no document), or the history
    // move it asked for, of exactly that address.
    const bool application = !m_applicationLoad.isEmpty() && r.url == m_applicationLoad && r.type == m_applicationType
                             && (r.type == Typed ? r.initiator.isEmpty() && r.typed : !r.typed);
    if (application || m_over || r.initiator != m_initiator || r.type != m_type) {
        m_hops.clear();
        m_initiator = r.initiator;
        m_type = r.type;
        m_byApplication = application;
        m_history = false;
        m_over = false;
    }
    if (application) m_applicationLoad.clear();
    // Its starter names whoever made the history entry, not who asked. The
    // engine's type tells a move, but for one onto an entry a script or
    // refresh made, which it names a redirect: only there does the record
    // count. A link, form or typed load is a new navigation on its word, what
    // a frame may be doing in the history meanwhile.
    if (r.type == BackForward || r.type == Reload || (r.type == Redirect && r.historyMove)) m_history = true;
    m_hops << r.url;
    return decide(marker);
}

MarkerRules::Verdict MarkerRules::redirect(const QUrl &, bool marker)
{
    if (!marker) return Verdict::Load;
    if (m_stopped) return Verdict::Stopped;
    // The chain may look under way long after it ended (a document that moved
    // its address by the history API at once): it may refuse, never act.
    if (m_over) return Verdict::AtItsRequest;
    const Verdict verdict = chainVerdict();
    if (verdict == Verdict::Act) return Verdict::AtItsRequest;
    m_over = true;   // cancelled here: no request of the marker follows
    return verdict;
}

MarkerRules::Verdict MarkerRules::chainVerdict() const
{
    for (const QUrl &hop : std::as_const(m_hops))
        if (!partners(hop)) return Verdict::RefusedHop;
    if (m_byApplication) return Verdict::Act;
    if (m_history) return Verdict::RefusedHistory;
    // Only a new navigation's report names the document that asked for it.
    if (m_type != Link && m_type != FormSubmitted && m_type != Redirect) return Verdict::RefusedInitiator;
    if (!PartnerNavigation::sameOrigin(m_initiator, m_partnerBase)) return Verdict::RefusedInitiator;
    return Verdict::Act;
}

MarkerRules::Verdict MarkerRules::decide(bool marker)
{
    if (!marker) return Verdict::Load;
    // A marker is never loaded: its chain ends here, whatever the verdict.
    m_over = true;
    if (m_stopped) return Verdict::Stopped;
    const Verdict verdict = chainVerdict();
    if (verdict == Verdict::Act) m_stopped = true;
    return verdict;
}

bool MarkerRules::mainFrameMovesInHistory(const HistoryRecord &record, const std::optional<HistoryRecord> &frameMove,
                                          const QUrl &url)
{
    if (record.index < 0 || record.index >= record.entries.size()) return false;
    // While the engine goes to an entry, that entry is its current one, and
    // the document shown holds a newer stamp. A frame's move shows the same,
    // with the frame's target as the current entry.
    const QDateTime current = record.entries.at(record.index).stamped;
    const bool moving = std::any_of(record.entries.begin(), record.entries.end(),
                                    [&](const HistoryRecord::Entry &e) { return e.stamped > current; });
    if (!moving) return false;
    if (!frameMove || !(*frameMove == record)) return true;
    // A history move of the main frame loads its entry's address.
    const QUrl target = url.adjusted(QUrl::RemoveFragment);
    for (qsizetype i = 0; i < record.entries.size(); ++i)
        if (i != record.index && record.entries.at(i).url.adjusted(QUrl::RemoveFragment) == target) return true;
    return false;
}
