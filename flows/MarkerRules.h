#pragma once
// Who may make the application act through a partner marker, apart from the
// web engine. A marker acts only on what the engine reports of the marker's
// own request: the engine reports each main-frame request (before it goes
// out; an address a server's redirect leads to, after) with the document that
// started it and its navigation type, both kept across redirects. It acts
// when that document is the partner's own, or the request is the
// application's own load (no document, reported as typed, begun at exactly
// the address the application loaded) or history move, and every address of
// its chain is the partner's. What the page works out by itself (which chain
// seems under way, where it ended) may only refuse.
//
// The engine names the document that asked only for a new navigation: a
// link, a form, or a script or refresh moving on (reported as a redirect).
// A move in the session history (back, forward, reload) carries the starter
// kept in the history entry, the document that made it, whoever asked for
// the move: reported as back/forward or reload, or as a redirect where a
// script or refresh made that entry, and then only the engine's history
// record shows the move of the main frame. Such a chain never acts, whatever
// its starter says. A request reported as a link, form or typed load is a
// new navigation on the engine's word, whatever a frame moves in the history
// meanwhile.
//
// A chain is the run of main-frame requests that one start led to. A request
// with another starter or navigation type begins one of its own; so does any
// request after the chain ended: a document took the main frame at the
// chain's last address (the engine records every commit, one at the same
// address too), its load ended there without one, or its marker was decided.
//
// The navigation check never acts: the engine names a server's redirect and
// a document moving the top window during a load alike, and what the page
// worked out of the chain cannot tell them apart. There the chain may only
// refuse (it was started by another document, or went through another
// origin, and no document took the frame since); anything else waits for the
// marker's own report. For a server redirect that report comes after its
// request went out: the partner's server named that address itself.
#include <QDateTime>
#include <QList>
#include <QUrl>
#include <optional>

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
        RefusedInitiator,   // another document, or none, started it
        RefusedHistory,   // a move in the session history (whose starter names no asker) led to it
        Stopped,   // the page acted already or was stopped: no marker acts
        AtItsRequest,   // not decided here: by the engine's report of its own request
    };

    // The engine's navigation types, numbered as it reports them.
    enum Type { Link, Typed, FormSubmitted, BackForward, Reload, Other, Redirect };

    // The engine's report of one main-frame request.
    struct Request {
        QUrl url;
        QUrl initiator;   // the document that started it; empty when the engine names none
        int type = Link;   // the engine's navigation type, kept across the request's redirects
        bool typed = false;   // reported as typed: a load the application asked for, never a document's
        // For a request reported as a redirect: the engine's history record
        // shows the main frame going to an entry it holds (and no frame's own
        // move accounts for that). Not read for the other types.
        bool historyMove = false;
    };

    // The engine's history record: the index of its current entry (during a
    // move, the entry the move goes to) and each entry's address and stamp
    // (the engine stamps an entry at each commit: the document shown holds
    // the newest).
    struct HistoryRecord {
        struct Entry {
            QUrl url;
            QDateTime stamped;
            bool operator==(const Entry &) const = default;
        };
        int index = -1;
        QList<Entry> entries;
        bool operator==(const HistoryRecord &) const = default;
    };
    // For a main-frame request of url that the engine names a redirect (a
    // move onto an entry a script or refresh made is reported so): whether
    // record shows a move to an entry it holds. A move the record still shows
    // as it stood when the engine reported a frame's own back or forward
    // (frameMove) is that frame's, unless url is the address of another entry
    // the history holds. The answer may only refuse.
    static bool mainFrameMovesInHistory(const HistoryRecord &record, const std::optional<HistoryRecord> &frameMove,
                                        const QUrl &url);

    explicit MarkerRules(const QUrl &partnerBase = {}) : m_partnerBase(partnerBase) {}
    void setPartnerBase(const QUrl &partnerBase) { m_partnerBase = partnerBase; }

    // The application loads url in the main frame.
    void applicationLoad(const QUrl &url)
    {
        m_applicationLoad = url;
        m_applicationType = Typed;
    }
    // The application moves the main frame in its session history (type
    // BackForward or Reload) to the entry at url.
    void applicationHistoryMove(const QUrl &url, Type type)
    {
        m_applicationLoad = url;
        m_applicationType = type;
    }
    // The engine recorded a document taking the main frame at url (a new
    // one at the same address too): when url is the chain's last address, the
    // chain is over. A change of the fragment alone is no new document.
    void documentShown(const QUrl &url);
    // A main-frame load ended at url without a document of its own (a 204, a
    // failure): when url is the chain's last address, it is over.
    void loadEnded(const QUrl &url);
    // The engine's report of a main-frame request; marker: whether its url is
    // a partner marker. Where a marker acts or is refused.
    Verdict request(const Request &request, bool marker);
    // The engine asks about a main-frame marker url that it names a redirect
    // (a server's, or a document moving on during a load): refused while the
    // chain it may continue is under way and would refuse it, else
    // AtItsRequest. Never Act.
    Verdict redirect(const QUrl &url, bool marker);
    // Whether a chain is under way (its requests went out, it has not ended).
    bool underWay() const { return !m_over; }
    // No marker acts from now on.
    void stop() { m_stopped = true; }
    bool stopped() const { return m_stopped; }

    // The starter of the chain under way, for the log.
    QUrl initiator() const { return m_initiator; }

private:
    bool partners(const QUrl &url) const;
    // Why the chain under way refuses a marker, or Act when it does not.
    Verdict chainVerdict() const;
    Verdict decide(bool marker);

    QUrl m_partnerBase;
    QUrl m_applicationLoad;   // a load (or history move) of the application's whose request has not come yet
    int m_applicationType = Typed;
    QList<QUrl> m_hops;   // the chain's addresses so far
    QUrl m_initiator;
    int m_type = Link;
    bool m_byApplication = false;
    bool m_history = false;   // a request of the chain moved in the session history
    bool m_over = true;   // the chain ended: the next request starts another
    bool m_stopped = false;
};
