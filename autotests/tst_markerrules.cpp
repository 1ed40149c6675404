// Who may make the application act through a partner marker: the rules on
// their own, fed the engine's reports as the web page passes them on.
#include <gtest/gtest.h>
#include "flows/MarkerRules.h"

// A verdict by its name in a failure message.
void PrintTo(MarkerRules::Verdict v, std::ostream *os)
{
    static const char *const names[] = {"Load",           "Act",     "RefusedHop",  "RefusedInitiator",
                                        "RefusedHistory", "Stopped", "AtItsRequest"};
    *os << names[int(v)];
}

namespace {
using V = MarkerRules::Verdict;
const QUrl kPartner("https://partner.test/quarrow");
const QUrl kPartnerOrigin("https://partner.test/");
const QUrl kOther("https://other.test/");
const QUrl kOtherPort("https://partner.test:8443/");
const QUrl kLogin("https://partner.test/quarrow/api/recycle/login");
const QUrl kPage("https://partner.test/quarrow/recycle/order");
const QUrl kBack("https://partner.test/quarrow/recycle/back?action=backto_corvane");
const QUrl kEnd("quarrow://?action=end&url=https%3A%2F%2Fpartner.test%2Fthanks");
const QUrl kPartnerRedirect("https://partner.test/quarrow/recycle/redirect?to=x");
const QUrl kOtherRedirect("https://other.test/elsewhere/redirect?to=x");

// The engine's navigation types as its reports name them.
constexpr int Link = MarkerRules::Link, Typed = MarkerRules::Typed, History = MarkerRules::BackForward,
              Reload = MarkerRules::Reload, Other = MarkerRules::Other,
              Moved = MarkerRules::Redirect;   // Moved: a redirect, or a page moving on during a load

// One report of the engine, in the order it came.
struct Step {
    enum Kind { Load, Move, Shown, Ended, Request, Redirect } kind;
    QUrl url;
    QUrl initiator = {};
    bool marker = false;
    int type = Link;
    bool historyMove = false;   // the engine's history record shows a move to an entry it holds
};
Step load(const QUrl &u) { return {Step::Load, u}; }
Step shown(const QUrl &u) { return {Step::Shown, u}; }
Step ended(const QUrl &u) { return {Step::Ended, u}; }
Step request(const QUrl &u, const QUrl &by, bool marker = false, int type = Link)
{
    return {Step::Request, u, by, marker, type};
}
// The application's load (no document, reported as typed) and each address its redirects lead to.
Step appRequest(const QUrl &u, bool marker = false) { return {Step::Request, u, {}, marker, Typed}; }
Step redirect(const QUrl &u) { return {Step::Redirect, u, {}, true}; }
// A history move onto an entry a script or refresh made: reported as a redirect, the record shows the move.
Step movedBack(const QUrl &u, const QUrl &by, bool marker = false)
{
    return {Step::Request, u, by, marker, Moved, true};
}
// The application's own history move to the entry at u.
Step appMove(const QUrl &u, int type) { return {Step::Move, u, {}, false, type}; }
// A request while a frame moves in its own history: the record shows a move too.
Step duringAFramesMove(Step s)
{
    s.historyMove = true;
    return s;
}

V run(const std::vector<Step> &steps)
{
    MarkerRules rules(kPartner);
    V last = V::Load;
    for (const Step &s : steps) {
        switch (s.kind) {
        case Step::Load: rules.applicationLoad(s.url); break;
        case Step::Move: rules.applicationHistoryMove(s.url, MarkerRules::Type(s.type)); break;
        case Step::Shown: rules.documentShown(s.url); break;
        case Step::Ended: rules.loadEnded(s.url); break;
        case Step::Request:
            last = rules.request({s.url, s.initiator, s.type, s.type == Typed, s.historyMove}, s.marker);
            break;
        case Step::Redirect:
            // The navigation check may refuse, never act: a marker acts on its own report only.
            last = rules.redirect(s.url, s.marker);
            EXPECT_NE(last, V::Act) << "at the redirect check of " << qPrintable(s.url.toString());
            break;
        }
    }
    return last;
}

// The application's load of the partner page, shown (its document is loading).
std::vector<Step> partnerPageShown(std::vector<Step> then)
{
    std::vector<Step> steps{load(kLogin), appRequest(kLogin), shown(kLogin)};
    steps.insert(steps.end(), then.begin(), then.end());
    return steps;
}
}   // namespace

TEST(MarkerRules, WhoStartedANavigationDecidesItsMarker)
{
    const QUrl none;
    const struct Case {
        const char *name;
        std::vector<Step> steps;
        V verdict;
    } cases[] = {
        {"the partner's document", partnerPageShown({request(kBack, kPartnerOrigin, true)}), V::Act},
        {"the partner's document, the end marker", partnerPageShown({request(kEnd, kPartnerOrigin, true)}), V::Act},
        // Frames sending the top window away while the page loads: the navigation is theirs.
        {"a frame of another origin", partnerPageShown({request(kBack, kOther, true)}), V::RefusedInitiator},
        {"a data: frame (no origin)", partnerPageShown({request(kBack, none, true)}), V::RefusedInitiator},
        {"a frame on another port", partnerPageShown({request(kEnd, kOtherPort, true)}), V::RefusedInitiator},
        {"a frame of another origin, through the partner's own redirect",
         partnerPageShown({request(kPartnerRedirect, kOther), redirect(kEnd)}), V::RefusedInitiator},
        {"a data: frame, through the partner's own redirect",
         partnerPageShown({request(kPartnerRedirect, none), redirect(kEnd)}), V::RefusedInitiator},
        // Redirects: every address of the navigation counts.
        // The partner's server's redirect: left to the marker's own report,
        // which comes after its request went out, and acts on it.
        {"the partner's redirect from its document, at the check",
         partnerPageShown({request(kPartnerRedirect, kPartnerOrigin), redirect(kEnd)}), V::AtItsRequest},
        {"the partner's redirect from its document",
         partnerPageShown(
             {request(kPartnerRedirect, kPartnerOrigin), redirect(kEnd), request(kEnd, kPartnerOrigin, true)}),
         V::Act},
        {"another origin's redirect from the partner's document",
         partnerPageShown({request(kOtherRedirect, kPartnerOrigin), redirect(kBack)}), V::RefusedHop},
        {"the application's load redirected to a marker",
         {load(kLogin), appRequest(kLogin), redirect(kBack), appRequest(kBack, true)},
         V::Act},
        {"the application's load redirected through another origin",
         {load(kLogin), appRequest(kLogin), appRequest(kOtherRedirect), redirect(kBack)},
         V::RefusedHop},
        // The partner's page reached through another origin moves on by itself: its own document started it.
        {"the partner's page after another origin's hop, moving on during its load",
         partnerPageShown({request(kOtherRedirect, kPartnerOrigin), request(kPage, kPartnerOrigin), shown(kPage),
                           request(kBack, kPartnerOrigin, true)}),
         V::Act},
        {"a 204 of another origin ends its navigation",
         partnerPageShown(
             {request(kOtherRedirect, kPartnerOrigin), ended(kOtherRedirect), request(kBack, kPartnerOrigin, true)}),
         V::Act},
        {"the end of another load leaves the navigation under way",
         partnerPageShown({request(kOtherRedirect, kPartnerOrigin), ended(kLogin), redirect(kBack)}), V::RefusedHop},
        {"a change of the fragment keeps the navigation under way",
         partnerPageShown(
             {request(kOtherRedirect, kPartnerOrigin), shown(QUrl(kLogin.toString() + "#top")), redirect(kBack)}),
         V::RefusedHop},
        // A request naming no document is the application's only for the address it loads, as a typed load.
        {"no document, not the application's load", {load(kLogin), request(kBack, {}, true)}, V::RefusedInitiator},
        {"the application's own load of a marker", {load(kBack), appRequest(kBack, true)}, V::Act},
        {"a data: frame moving the top window to the address the application loads",
         {load(kBack), request(kBack, {}, true, Moved)},
         V::RefusedInitiator},
        // A document at the same address as the chain's last ends the chain too
        // (the engine records the commit, with no change of address): a
        // marker the engine names a redirect then waits for its own report.
        {"the partner page replaced at its own address, a marker named a redirect",
         partnerPageShown({request(kLogin, kPartnerOrigin, false, Moved), shown(kLogin), redirect(kBack)}),
         V::AtItsRequest},
        {"the partner page replaced at its own address, a frame of another origin",
         partnerPageShown({request(kLogin, kPartnerOrigin, false, Moved), shown(kLogin), redirect(kBack),
                           request(kBack, kOther, true, Moved)}),
         V::RefusedInitiator},
        {"the partner page replaced at its own address, a data: frame",
         partnerPageShown({request(kLogin, kPartnerOrigin, false, Moved), shown(kLogin), redirect(kEnd),
                           request(kEnd, none, true, Moved)}),
         V::RefusedInitiator},
        {"the application's page shown again at its own address, a data: frame",
         {load(kLogin), appRequest(kLogin), shown(kLogin), redirect(kBack), request(kBack, none, true, Moved)},
         V::RefusedInitiator},
        {"the partner page replaced at its own address moves on by itself",
         partnerPageShown({request(kLogin, kPartnerOrigin, false, Moved), shown(kLogin), redirect(kBack),
                           request(kBack, kPartnerOrigin, true, Moved)}),
         V::Act},
        // The new document moves its address by the history API at once: the
        // engine's record shows another address than the chain's last, which
        // then still looks under way. It may refuse, never act.
        {"the partner page replaced, then moved by the history API, a marker named a redirect",
         partnerPageShown(
             {request(kLogin, kPartnerOrigin, false, Moved), shown(QUrl(kLogin.toString() + "?s=2")), redirect(kBack)}),
         V::AtItsRequest},
        {"the partner page replaced, then moved by the history API, a frame of another origin",
         partnerPageShown({request(kLogin, kPartnerOrigin, false, Moved), shown(QUrl(kLogin.toString() + "?s=2")),
                           redirect(kBack), request(kBack, kOther, true, Moved)}),
         V::RefusedInitiator},
        {"the partner page replaced, then moved by the history API, a data: frame",
         partnerPageShown({request(kLogin, kPartnerOrigin, false, Moved), shown(QUrl(kLogin.toString() + "?s=2")),
                           redirect(kBack), request(kBack, none, true, Moved)}),
         V::RefusedInitiator},
        {"the application's page moved by the history API, a data: frame",
         {load(kLogin), appRequest(kLogin), shown(QUrl(kLogin.toString() + "?s=2")), redirect(kBack),
          request(kBack, none, true, Moved)},
         V::RefusedInitiator},
        {"the partner page replaced, then moved by the history API, moves on by itself",
         partnerPageShown({request(kLogin, kPartnerOrigin, false, Moved), shown(QUrl(kLogin.toString() + "?s=2")),
                           redirect(kBack), request(kBack, kPartnerOrigin, true, Moved)}),
         V::Act},
        // The engine keeps a request's starter and type across its redirects.
        {"the partner's new navigation of another type after another origin's hop",
         partnerPageShown(
             {request(kOtherRedirect, kPartnerOrigin, false, Link), request(kBack, kPartnerOrigin, true, Moved)}),
         V::Act},
        {"another document's marker named a redirect while the partner's chain is under way, at its request",
         partnerPageShown({request(kPartnerRedirect, kPartnerOrigin), request(kBack, kOther, true)}),
         V::RefusedInitiator},
        // A move in the session history names whoever made the entry, not
        // who asked for the move: it never acts, whatever its starter.
        {"a history move onto an entry the partner's server now redirects, at the check",
         partnerPageShown({request(kPage, kPartnerOrigin, false, History), redirect(kBack)}), V::RefusedHistory},
        {"a history move onto an entry the partner's server now redirects",
         partnerPageShown(
             {request(kPage, kPartnerOrigin, false, History), request(kBack, kPartnerOrigin, true, History)}),
         V::RefusedHistory},
        {"a history move onto a pushState entry at a marker",
         partnerPageShown({request(kBack, kPartnerOrigin, true, History)}), V::RefusedHistory},
        {"a history move onto an entry a script made during a load, at the check",
         partnerPageShown({movedBack(kPage, kPartnerOrigin), redirect(kEnd)}), V::RefusedHistory},
        {"a history move onto an entry a script made during a load",
         partnerPageShown({movedBack(kPage, kPartnerOrigin), movedBack(kEnd, kPartnerOrigin, true)}),
         V::RefusedHistory},
        {"a reload onto an entry the partner's server now redirects",
         partnerPageShown(
             {request(kPage, kPartnerOrigin, false, Reload), request(kBack, kPartnerOrigin, true, Reload)}),
         V::RefusedHistory},
        {"a type that names no asker", partnerPageShown({request(kBack, kPartnerOrigin, true, Other)}),
         V::RefusedInitiator},
        // A new navigation on the engine's word is none, whatever the record
        // shows of a frame moving in its own history meanwhile.
        {"the partner's link while a frame moves in its history",
         partnerPageShown({duringAFramesMove(request(kBack, kPartnerOrigin, true))}), V::Act},
        {"the partner's form while a frame moves in its history",
         partnerPageShown({duringAFramesMove(request(kBack, kPartnerOrigin, true, MarkerRules::FormSubmitted))}),
         V::Act},
        {"the partner's move through its own redirect while a frame moves in its history",
         partnerPageShown({duringAFramesMove(request(kPartnerRedirect, kPartnerOrigin)), redirect(kEnd),
                           duringAFramesMove(request(kEnd, kPartnerOrigin, true))}),
         V::Act},
        {"a frame of another origin while another frame moves in its history",
         partnerPageShown({duringAFramesMove(request(kBack, kOther, true))}), V::RefusedInitiator},
        // The partner's next new navigation is its own again.
        {"the partner's own move after a refused history move",
         partnerPageShown({request(kBack, kPartnerOrigin, true, History), request(kBack, kPartnerOrigin, true)}),
         V::Act},
        // The application's own history move is the application's, whatever starter the entry keeps.
        {"the application's own move back onto an entry the partner's server now redirects",
         partnerPageShown({appMove(kPage, History), request(kPage, kOther, false, History), redirect(kBack),
                           request(kBack, kOther, true, History)}),
         V::Act},
        {"the application's own reload onto an entry the partner's server now redirects",
         partnerPageShown({appMove(kPage, Reload), request(kPage, kOther, false, Reload), redirect(kBack),
                           request(kBack, kOther, true, Reload)}),
         V::Act},
        {"a history move to another address than the application asked for",
         partnerPageShown({appMove(kLogin, History), request(kPage, kPartnerOrigin, false, History), redirect(kBack)}),
         V::RefusedHistory},
        {"not a marker", partnerPageShown({request(kPage, kOther)}), V::Load},
    };
    for (const Case &c : cases) EXPECT_EQ(run(c.steps), c.verdict) << c.name;
}

TEST(MarkerRules, AMarkerActsOnceAndNeverAfterAStop)
{
    MarkerRules rules(kPartner);
    rules.applicationLoad(kPage);
    rules.request({kPage, {}, Typed, true}, false);
    rules.documentShown(kPage);
    EXPECT_EQ(rules.request({kBack, kPartnerOrigin}, true), V::Act);
    EXPECT_EQ(rules.request({kBack, kPartnerOrigin}, true), V::Stopped);
    EXPECT_EQ(rules.request({kEnd, kPartnerOrigin}, true), V::Stopped);
    EXPECT_EQ(rules.redirect(kEnd, true), V::Stopped);
    // A refused marker ends its navigation: the partner's next one is its own.
    MarkerRules other(kPartner);
    other.request({kOtherRedirect, kPartnerOrigin}, false);
    EXPECT_EQ(other.redirect(kBack, true), V::RefusedHop);
    EXPECT_FALSE(other.underWay());
    EXPECT_EQ(other.request({kBack, kPartnerOrigin}, true), V::Act);
    other.stop();
    MarkerRules stopped(kPartner);
    stopped.stop();
    EXPECT_EQ(stopped.request({kBack, kPartnerOrigin}, true), V::Stopped);
}

// Whether the record shows the main frame moving in its history, for a
// request the engine names a redirect. Entries: the partner's first page, its
// next page (made by its script during a load), and the page shown (newest).
TEST(MarkerRules, TheRecordTellsTheMainFramesHistoryMoveFromAFramesOwn)
{
    using Record = MarkerRules::HistoryRecord;
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    const QUrl kNext("https://partner.test/quarrow/next");
    const QList<Record::Entry> entries{{kLogin, t0}, {kNext, t0.addSecs(2)}, {kPage, t0.addSecs(4)}};
    const Record shown{2, entries};
    const Record movingToNext{1, entries};
    // A frame's own back: its target entry holds the main frame's page too.
    const QList<Record::Entry> framed{{kLogin, t0}, {kPage, t0.addSecs(4)}, {kPage, t0.addSecs(6)}};
    const Record frameBack{1, framed};
    Record frameBackThenCommit = frameBack;
    frameBackThenCommit.entries.append({kNext, t0.addSecs(8)});
    frameBackThenCommit.index = 1;
    const std::optional<Record> none;
    const struct Case {
        const char *name;
        Record record;
        std::optional<Record> frameMove;
        QUrl url;
        bool moving;
    } cases[] = {
        {"no history yet", Record{}, none, kBack, false},
        {"no move under way", shown, none, kBack, false},
        {"no move under way, a frame's move reported before", shown, frameBack, kBack, false},
        {"the main frame going to an older entry", movingToNext, none, kNext, true},
        {"a move no frame reported, to another address", movingToNext, none, kPartnerRedirect, true},
        {"a frame's reported back, the partner's new address", frameBack, frameBack, kPartnerRedirect, false},
        {"a frame's reported back, the address of another entry", frameBack, frameBack, kLogin, true},
        {"a frame's reported back, the address of another entry with a fragment", frameBack, frameBack,
         QUrl(kLogin.toString() + "#top"), true},
        {"a frame's reported back, the address of the page shown", frameBack, frameBack, kPage, true},
        {"a frame's back reported to another entry", Record{0, framed}, frameBack, kPartnerRedirect, true},
        {"a frame's back reported before a commit", frameBackThenCommit, frameBack, kPartnerRedirect, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MarkerRules::mainFrameMovesInHistory(c.record, c.frameMove, c.url), c.moving) << c.name;
}
