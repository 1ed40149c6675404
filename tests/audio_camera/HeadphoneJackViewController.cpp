/*
 * Checks whether the headphone jack is the audio route. Start clears the status and checks once.
 * If headphones are found under test, the page shows so, stops polling and finishes through
 * DoneButtonPressed. Otherwise it shows that none are found and, once per start, puts up a sheet:
 * OK restarts the countdown and polls on the timer, while Skip stops polling and moves the session
 * on. The stop hooks end the timer, and stopOwnTimers also closes the sheet.
 */
#include "tests/audio_camera/HeadphoneJackViewController.h"
#include "core/base/Alerts.h"
#include "core/base/Localized.h"
#include "tests/audio_camera/AudioRoute.h"
#include "tests/common/ItemPageRegistry.h"
#include <QLabel>
#include <QVBoxLayout>

ITEM_PAGE(HeadphoneJackViewController, 250)

ItemSpec HeadphoneJackViewController::itemSpec()
{
    return {.keys = {QStringLiteral("HeadphoneJack")},
            .logName = QStringLiteral("Headphone Jack"),
            .titleKey = QStringLiteral("Headphone Jack")};
}

HeadphoneJackViewController::HeadphoneJackViewController(QWidget *parent)
    : ItemPage(itemSpec(), parent),
      m_detectTimer(makeTicks(300))
{
    auto *layout = new QVBoxLayout(contentArea());
    m_jackStatus = new QLabel(contentArea());
    m_jackStatus->setObjectName(QStringLiteral("JackStatus"));
    m_jackStatus->setAlignment(Qt::AlignCenter);
    QFont f = m_jackStatus->font();
    f.setPointSize(20);
    m_jackStatus->setFont(f);
    layout->addStretch(1);
    layout->addWidget(m_jackStatus);
    layout->addStretch(2);
    session().setHooks({.start =
                            [this] {
                                // Set again on each start, so every start can show the sheet once.
                                m_showAlert = true;
                                m_jackStatus->clear();
                                detectHeadphone();
                            },
                        .stop = [this] { m_detectTimer->stop(); },
                        .reset = [this] { m_jackStatus->clear(); },
                        .stopOwnTimers =
                            [this] {
                                m_detectTimer->stop();
                                Alerts::endSheets(this);
                            }});
}

void HeadphoneJackViewController::detectHeadphone()
{
    if (AudioRoute::isHeadphones()) {
        audioTrace(QStringLiteral("dataSourceId == hdpn"), LogLevelTrace);
        // Outside testing, headphones are only logged and the status text is left as it is.
        if (!testing()) return;
        m_jackStatus->setText(Localized::text(QStringLiteral("Headphone_Detected")));
        // Polling stops before Done so that no later tick checks again.
        m_detectTimer->stop();
        DoneButtonPressed();
        return;
    }
    audioTrace(QStringLiteral("dataSourceId != hdpn"), LogLevelTrace);
    m_jackStatus->setText(Localized::text(QStringLiteral("No_Headphone_Detected")));
    // After the sheet has been shown once, later polls only refresh the text.
    if (!m_showAlert || !testing()) return;
    m_showAlert = false;   // one sheet per start; OK below starts the polling
    Alerts::beginSheet(this,
                       {Localized::text(QStringLiteral("ALERT_Insert_Headphone_Jack")),
                        {},
                        {Localized::text(QStringLiteral("OK")), Localized::text(QStringLiteral("Skip"))},
                        true},
                       [this](int answer) {
                           if (answer == Alerts::SecondButton) {
                               audioTrace(QStringLiteral("ALERT_Insert_Headphone_Jack returnCode == 1001"),
                                          LogLevelTrace);
                               m_detectTimer->stop();
                               if (testing()) StartButtonPressed();
                               // Skip leaves the item through the session whether or not testing
                               // is on.
                               session().moveOn();
                           } else if (answer == Alerts::FirstButton && testing()) {
                               startAutoRun();   // the countdown starts over
                               // Each tick runs this method again; the sheet does not come back
                               // because m_showAlert stays false until the next start.
                               m_detectTimer->start([this] { detectHeadphone(); });
                           }
                       });
}
