// Who may make the application act through a partner marker: the rules on
// their own, fed the engine's reports as the web page passes them on.
#include <gtest/gtest.h>
#include "flows/MarkerRules.h"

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

// One report of the engine, in the order it came.
struct Step {
    enum Kind { Load, Shown, Ended, Request, Redirect } kind;
    QUrl url;
    QUrl initiator = {};
    bool marker = false;
};
Step load(const QUrl &u) { return {Step::Load, u}; }
Step shown(const QUrl &u) { return {Step::Shown, u}; }
Step ended(const QUrl &u) { return {Step::Ended, u}; }
Step request(const QUrl &u, const QUrl &by, bool marker = false) { return {Step::Request, u, by, marker}; }
Step redirect(const QUrl &u) { return {Step::Redirect, u, {}, true}; }

V run(const std::vector<Step> &steps)
{
    MarkerRules rules(kPartner);
    V last = V::Load;
    for (const Step &s : steps) {
        switch (s.kind) {
        case Step::Load: rules.applicationLoad(s.url); break;
        case Step::Shown: rules.documentShown(s.url); break;
        case Step::Ended: rules.loadEnded(s.url); break;
        case Step::Request: last = rules.request(s.url, s.initiator, s.marker); break;
        case Step::Redirect: last = rules.underWay() ? rules.redirect(s.url, s.marker) : V::Load; break;
        }
    }
    return last;
}

// The application's load of the partner page, shown (its document is loading).
std::vector<Step> partnerPageShown(std::vector<Step> then)
{
    std::vector<Step> steps{load(kLogin), request(kLogin, {}), shown(kLogin)};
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
        {"the partner's redirect from its document",
         partnerPageShown({request(kPartnerRedirect, kPartnerOrigin), redirect(kEnd)}), V::Act},
        {"another origin's redirect from the partner's document",
         partnerPageShown({request(kOtherRedirect, kPartnerOrigin), redirect(kBack)}), V::RefusedHop},
        {"the application's load redirected to a marker", {load(kLogin), request(kLogin, {}), redirect(kBack)}, V::Act},
        {"the application's load redirected through another origin",
         {load(kLogin), request(kLogin, {}), request(kOtherRedirect, {}), redirect(kBack)},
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
        // A request naming no document is the application's only for the address it loads.
        {"no document, not the application's load", {load(kLogin), request(kBack, {}, true)}, V::RefusedInitiator},
        {"not a marker", partnerPageShown({request(kPage, kOther)}), V::Load},
    };
    for (const Case &c : cases) EXPECT_EQ(run(c.steps), c.verdict) << c.name;
}

TEST(MarkerRules, AMarkerActsOnceAndNeverAfterAStop)
{
    MarkerRules rules(kPartner);
    rules.applicationLoad(kPage);
    rules.request(kPage, {}, false);
    rules.documentShown(kPage);
    EXPECT_EQ(rules.request(kBack, kPartnerOrigin, true), V::Act);
    EXPECT_EQ(rules.request(kBack, kPartnerOrigin, true), V::Stopped);
    EXPECT_EQ(rules.request(kEnd, kPartnerOrigin, true), V::Stopped);
    // A refused marker ends its navigation: the partner's next one is its own.
    MarkerRules other(kPartner);
    other.request(kOtherRedirect, kPartnerOrigin, false);
    EXPECT_EQ(other.redirect(kBack, true), V::RefusedHop);
    EXPECT_FALSE(other.underWay());
    EXPECT_EQ(other.request(kBack, kPartnerOrigin, true), V::Act);
    other.stop();
    MarkerRules stopped(kPartner);
    stopped.stop();
    EXPECT_EQ(stopped.request(kBack, kPartnerOrigin, true), V::Stopped);
}
