#pragma once
// Who may make the application act through a partner marker, apart from the
// web engine. The engine reports every main-frame address before it goes out
// (a navigation's own address and each address a redirect leads to) with the
// document that started the navigation; the engine's navigation type plays no
// part. A marker acts only when the partner's own document (or the
// application's own load) started its navigation and every address of the
// navigation so far is the partner's.
//
// A navigation is the run of main-frame requests that one start led to: it
// continues only while its redirects follow. A request of another starter
// begins a navigation of its own, and so does any request after the
// navigation ended: a document took the main frame (a page moving on by
// itself, or a frame sending the top window away while the page still
// loads), its load ended without one, or its marker was decided.
#include <QList>
#include <QUrl>

namespace WebSchemes {
// The application's own scheme, "quarrow".
inline constexpr const char *Quarrow = "quarrow";
}

class MarkerRules {
public:
    enum class Verdict {
        Load,   // not a marker: it goes on
        Act,   // the marker acts (once: every later one is Stopped)
        RefusedHop,   // an address of another origin led to it
        RefusedInitiator,   // another document, or none, started its navigation
        Stopped,   // the page acted already or was stopped: no marker acts
    };

    explicit MarkerRules(const QUrl &partnerBase = {}) : m_partnerBase(partnerBase) {}
    void setPartnerBase(const QUrl &partnerBase) { m_partnerBase = partnerBase; }

    // The application loads url in the main frame (its request names no document).
    void applicationLoad(const QUrl &url) { m_applicationLoad = url; }
    // A document took the main frame, at url: the next request starts a
    // navigation of its own. A change of the fragment alone keeps the document.
    void documentShown(const QUrl &url);
    // A main-frame load ended at url without a document of its own (a 204, a
    // failure): when url is the navigation's last address, it is over.
    void loadEnded(const QUrl &url);
    // A main-frame request with the document that started its navigation
    // (empty when the engine names none: the application, or a document of no
    // origin such as a data: frame); marker: whether url is a partner marker.
    Verdict request(const QUrl &url, const QUrl &initiator, bool marker);
    // Whether a navigation is under way (its requests went out, it has not
    // ended): an address the engine asks about as a redirect may be its next.
    bool underWay() const { return !m_over; }
    // The next address of the navigation under way, as a redirect led to it.
    Verdict redirect(const QUrl &url, bool marker) { return request(url, m_initiator, marker); }
    // No marker acts from now on.
    void stop() { m_stopped = true; }
    bool stopped() const { return m_stopped; }

    // The navigation under way, for the log.
    QUrl initiator() const { return m_initiator; }

private:
    bool partners(const QUrl &url) const;

    QUrl m_partnerBase;
    QUrl m_applicationLoad;   // a load of the application's whose request has not come yet
    QUrl m_document;   // the document last shown, without its fragment
    QList<QUrl> m_hops;   // the navigation's addresses so far
    QUrl m_initiator;
    bool m_byApplication = false;
    bool m_over = true;   // the navigation ended: the next request starts another
    bool m_stopped = false;
};
