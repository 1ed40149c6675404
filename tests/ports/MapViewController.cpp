/*
 * Runs the location item. The page shows the current coordinate and its reverse-geocoded address,
 * and the operator judges with Passed or Failed, which replace the Start button while a test runs.
 * Reset starts a one-second tick that calls followLocation. Each show the application itself
 * causes checks the authorization status, opens the privacy pane when access is denied and then
 * follows the location at once. followLocation hands only new coordinates to
 * didUpdateUserLocation, which writes the fix and requests the address; a counter discards answers
 * to older requests.
 */
#include "tests/ports/MapViewController.h"
#include "core/base/Redaction.h"
#include "platform/LocationManager.h"
#include "platform/Platform.h"
#include "platform/Desktop.h"
#include "platform/Location.h"
#include "tests/common/ItemPageRegistry.h"
#include "tests/ports/LocationCheck.h"
#include "tests/ports/PortsCommon.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>

ITEM_PAGE(MapViewController, 290)

ItemSpec MapViewController::itemSpec()
{
    return {.keys = {QStringLiteral("LocationTest")},
            .logName = QStringLiteral("Location Test"),
            .titleKey = QStringLiteral("Location Test"),
            .countdownSeconds = 30,
            .swipe = Swipe::NextOnly,
            .stopStatus = StopStatus::FromRowNoNotAvailable,
            .statusFollowsCountdown = true};
}

namespace {
QPushButton *verdictButton(const QString &titleKey, const char *objectName, const QColor &colour, QWidget *parent)
{
    auto *b = new QPushButton(Localized::text(titleKey), parent);
    b->setObjectName(QLatin1String(objectName));
    b->setMinimumSize(160, 48);
    // The colour's name gives its #rrggbb form, which becomes the button background.
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 3px;"
                                    " font: bold 30px; }")
                         .arg(colour.name()));
    return b;
}
}   // namespace

MapViewController::MapViewController(QWidget *parent) : ItemPage(itemSpec(), parent), m_ticks(makeTicks(1000))
{
    auto *layout = new QVBoxLayout(contentArea());
    auto *form = new QFormLayout;
    m_fix = new QLabel(Localized::text(QStringLiteral("Location_Waiting")), contentArea());
    m_fix->setObjectName(QStringLiteral("FixLabel"));
    m_address = new QLabel(contentArea());
    m_address->setObjectName(QStringLiteral("AddressLabel"));
    m_address->setWordWrap(true);
    form->addRow(Localized::text(QStringLiteral("Location_Fix")), m_fix);
    form->addRow(Localized::text(QStringLiteral("Location_Address")), m_address);
    layout->addStretch(1);
    layout->addLayout(form);
    layout->addStretch(1);
    auto *row = new QHBoxLayout;
    m_pass = verdictButton(QStringLiteral("Passed"), "PassButton", QColor(143, 226, 149), contentArea());
    m_fail = verdictButton(QStringLiteral("Failed"), "FailButton", QColor(249, 129, 114), contentArea());
    row->addStretch(1);
    row->addWidget(m_pass);
    row->addWidget(m_fail);
    row->addStretch(1);
    layout->addLayout(row);
    connect(m_pass, &QPushButton::clicked, this, [this] { DoneButtonPressed(); });
    connect(m_fail, &QPushButton::clicked, this, [this] { FailButtonPressed(); });

    session().setHooks({
        .start = [this] { setJudging(true); },
        .stop = [this] { setJudging(false); },
        .reset =
            [this] {
                Ports::log(QStringLiteral("Location Test viewWillAppear"));
                setJudging(false);
                // Forgetting the last coordinate makes the next tick show the location again, even
                // if it has not moved.
                m_last.reset();
                // Stopping first leaves exactly one tick callback after a repeated reset.
                m_ticks->stop();
                m_ticks->start([this] { followLocation(); });
            },
        .stopOwnTimers = [this] { m_ticks->stop(); },
    });
    // A new page starts with the judging buttons hidden and the Start button shown.
    setJudging(false);
}

MapViewController::~MapViewController() { m_ticks->stop(); }

void MapViewController::setJudging(bool on)
{
    m_pass->setVisible(on);
    m_fail->setVisible(on);
    StartButton()->setVisible(!on);
}

void MapViewController::showEvent(QShowEvent *event)
{
    ItemPage::showEvent(event);
    // Shows that come from the window system skip the permission check, so the privacy pane is not
    // reopened on every re-show.
    if (event->spontaneous()) return;
    LocationManager *manager = Platform::find<LocationManager>();
    // With no LocationManager present, the page logs that permission is OK and follows the
    // location as usual.
    if (manager && LocationCheck::permissionDenied(manager->authorizationStatus())) {
        Redaction::consoleLog(QStringLiteral("MapViewController::viewDidAppear | location permission denied"));
        Platform::desktop().openUrl(QUrl(LocationCheck::privacyPaneUrl()));
    } else {
        Redaction::consoleLog(QStringLiteral("MapViewController::viewDidAppear | location permission OK"));
    }
    // Follows immediately so the fix appears without waiting for the first tick.
    followLocation();
}

void MapViewController::followLocation()
{
    Location *location = Platform::find<Location>();
    if (!location) return;
    const std::optional<QPointF> c = location->coordinate();
    // A missing fix or the same coordinate as last time does nothing, so the address is looked up
    // only after a move.
    if (!c || c == m_last) return;
    m_last = c;
    didUpdateUserLocation(*c);
}

void MapViewController::didUpdateUserLocation(const QPointF &c)
{
    // The fix shows with five decimals: 12.3456789 prints as 12.34568.
    m_fix->setText(QStringLiteral("%1, %2").arg(c.x(), 0, 'f', 5).arg(c.y(), 0, 'f', 5));
    LocationManager *geocoder = Platform::find<LocationManager>();
    // Without a geocoder the fix updates but the address keeps its previous text.
    if (!geocoder) return;
    const quint64 asked = ++m_geocodes;   // only the newest location's answer is shown
    // The request's number is captured so that, when the answer arrives, it can be compared with
    // the counter.
    geocoder->reverseGeocode(c, this, [this, asked](const QList<Placemark> &places, const QString &error) {
        if (asked != m_geocodes) return;
        // An error is logged cut to the alert length, and the address is still built from whatever
        // placemarks came back.
        if (!error.isEmpty()) Redaction::consoleLog(Redaction::bounded(error, Redaction::MaxAlertChars));
        const QString address = LocationCheck::addressText(places);
        // The street address is personal data: the trace log says only that one was found.
        Ports::log(QStringLiteral("Location address: %1")
                       .arg(address.isEmpty() ? QStringLiteral("(none)") : QString::fromLatin1(Redaction::Mask)));
        // An empty placemark list blanks the address label.
        m_address->setText(address);
    });
}
