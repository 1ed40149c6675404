/*
 * Base widget for the recycling flow's pages. It builds a padded vertical layout and supplies
 * shared helpers for flow buttons, wrapping labels, the title, a centred button row, and a machine
 * summary form with two status boxes. showEvent and hideEvent use m_appeared to turn visibility
 * changes that the application itself causes into single viewWillAppear and viewWillDisappear
 * calls for subclasses. send logs the request address and each reply's result or problem. It then
 * hands the reply to the callback only while the page still exists and m_generation still equals
 * the value taken when sending, so dropPendingReplies discards every reply in flight.
 */
#include "flows/RecyclePage.h"
#include <QJsonDocument>
#include "core/base/Alerts.h"
#include "core/base/FittingLabel.h"
#include "core/base/AppDelegate.h"
#include "hardware/getDiskInfo.h"
#include "hardware/getInfo.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPainter>
#include "core/base/Localized.h"
#include "core/base/NotificationCenter.h"
#include "core/base/Redaction.h"
#include "core/base/ZevLogSender.h"
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// Background of an enabled flow button; the light grey below marks a disabled one.
const char kFlowBlue[] = "rgb(69, 165, 224)";
const char kLightGrey[] = "rgb(211, 211, 211)";

void log(const QString &text, unsigned level)
{
    // Every log line is redacted and bounded to 1024 characters before it is queued.
    ZevLogSender::sharedInstance().addLog(Redaction::redactBounded(text, 1024), level);
}
}   // namespace

RecyclePage::RecyclePage(const QString &objectName, QWidget *parent) : QWidget(parent)
{
    setObjectName(objectName);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(40, 24, 40, 24);
    m_layout->setSpacing(12);
}

QPushButton *RecyclePage::flowButton(QWidget *parent, const QString &objectName, const QString &titleKey, bool enabled)
{
    auto *b = new QPushButton(Localized::text(titleKey), parent);
    b->setObjectName(objectName);
    b->setMinimumSize(200, 56);
    // Strong focus lets the button take focus by both tab and click, which the focus border in the
    // style sheet shows.
    b->setFocusPolicy(Qt::StrongFocus);
    setFlowEnabled(b, enabled);
    return b;
}

void RecyclePage::addButtonRow(std::initializer_list<QPushButton *> buttons, bool stretchAbove)
{
    auto *row = new QHBoxLayout();
    // Equal stretches on both sides keep the buttons centred whatever the page width.
    row->addStretch(1);
    for (QPushButton *b : buttons) row->addWidget(b);
    row->addStretch(1);
    // A stretch added before the row takes the free height, so the row sits at the bottom of the
    // page.
    if (stretchAbove) m_layout->addStretch(1);
    m_layout->addLayout(row);
}

void RecyclePage::setFlowEnabled(QPushButton *button, bool enabled)
{
    // A null button is ignored.
    if (!button) return;
    button->setEnabled(enabled);
    // The whole style sheet is replaced on each call, so any other style set on the button is lost
    // when it is enabled or disabled.
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; font-weight: bold;"
                                         " font-size: 30pt; border: none; border-radius: 3px; padding: 4px 24px; }"
                                         "QPushButton:focus { border: 2px solid rgb(30, 90, 140); }")
                              .arg(QLatin1String(enabled ? kFlowBlue : kLightGrey)));
}

QLabel *RecyclePage::makeLabel(QWidget *parent, const QString &objectName, int points, bool bold)
{
    // Values from outside (prices, names) wrap within the page, never widen it.
    auto *l = new FittingLabel(parent);
    l->setObjectName(objectName);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPointSize(points);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

void RecyclePage::postTab(int tab)
{
    // Listeners receive the tab index under the key "tab".
    NotificationCenter::defaultCenter().post(QStringLiteral("RecycleTabUpdated"), {{QStringLiteral("tab"), tab}});
}

QLabel *RecyclePage::addTitle(const QString &objectName, const QString &key)
{
    // Titles are 26-point bold and centred, added at the current end of the page layout.
    QLabel *title = makeLabel(this, objectName, 26, true);
    title->setAlignment(Qt::AlignCenter);
    title->setText(Localized::text(key));
    m_layout->addWidget(title);
    return title;
}

void RecyclePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Same rule as hideEvent below: spontaneous events and repeated shows are skipped, so
    // viewWillAppear runs once per appearance.
    if (event->spontaneous() || m_appeared) return;
    m_appeared = true;
    viewWillAppear();
}

void RecyclePage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous() || !m_appeared) return;
    m_appeared = false;
    viewWillDisappear();
}

void RecyclePage::send(const char *path, const QJsonObject &body, const QString &what,
                       std::function<void(const RecycleRules::Reply &)> done)
{
    // The object is serialised as indented JSON and sent through the byte overload.
    send(path, QJsonDocument(body).toJson(QJsonDocument::Indented), what, std::move(done));
}

void RecyclePage::send(const char *path, const QByteArray &body, const QString &what,
                       std::function<void(const RecycleRules::Reply &)> done)
{
    const QUrl url = RecycleRules::partnerUrl(path);
    log(QStringLiteral("post %1 to %2").arg(what, url.toString()), LogLevelInfo);
    // The generation is captured now; any dropPendingReplies call before the reply arrives makes
    // it stale.
    const quint64 generation = m_generation;
    // The guarded pointer becomes null if the page is destroyed while the request is pending, so
    // the callback never touches a deleted page.
    QPointer<RecyclePage> self(this);
    PartnerRequest::postJson(
        url, body, this,
        [self, generation, what, done = std::move(done)](const PartnerRequest::Result &result) {
            // Every reply is read and logged, including ones about to be dropped; only the
            // callback depends on the page and generation checks.
            const RecycleRules::Reply reply = RecycleRules::read(result);
            // The result only: replies may echo what the customer typed.
            if (reply.kind == RecycleRules::Reply::Failed)
                log(QStringLiteral("%1 failed: %2").arg(what, reply.problem), LogLevelError);
            else log(QStringLiteral("%1 reply: result %2").arg(what).arg(reply.result), LogLevelInfo);
            if (!self || generation != self->m_generation) return;
            done(reply);
        },
        30000);
}

void RecyclePage::alertFailure(const QString &messageKey, const RecycleRules::Reply &reply)
{
    // The alert shows only the given message and a general info text, never reply details.
    Q_UNUSED(reply);
    Alerts::runModal({Localized::text(messageKey),
                      Localized::text(QStringLiteral("Recycle_Request_Failed_Info")),
                      {Localized::text(QStringLiteral("OK"))}});
}

namespace {
QPixmap statusDot(const QColor &colour)
{
    // A 22 by 22 transparent pixmap with an 18-pixel circle at offset 2, leaving a 2-pixel margin
    // on each side.
    QPixmap p(22, 22);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(2, 2, 18, 18);
    return p;
}

QWidget *statusBox(QWidget *parent, const QString &name, QLabel **image, QLabel **label)
{
    auto *box = new QWidget(parent);
    box->setObjectName(name);
    // A plain QWidget paints a style-sheet background only with this attribute set.
    box->setAttribute(Qt::WA_StyledBackground, true);
    // The selector uses the box's object name, so the border is drawn on the box and not on its
    // child labels; the labels get white text.
    box->setStyleSheet(QStringLiteral("#%1 { background-color: rgb(64, 64, 64); border: 1px solid rgb(211, 211, 211); }"
                                      " QLabel { color: white; }")
                           .arg(name));
    auto *row = new QHBoxLayout(box);
    *image = new QLabel(box);
    *label = RecyclePage::makeLabel(box, QString(), 16, false);
    row->addWidget(*image);
    row->addWidget(*label, 1);
    return box;
}
}   // namespace

RecycleMachineSummary RecyclePage::addMachineSummary()
{
    RecycleMachineSummary s;
    const AppDelegate &d = AppDelegate::shared();
    auto *form = new QFormLayout();
    form->setLabelAlignment(Qt::AlignRight);
    // Each row pairs a bold, localised title with a value label named after the field; the value
    // label is returned so the caller can fill it.
    const auto row = [&](const char *name, const char *titleKey) {
        QLabel *value = makeLabel(this, QString::fromLatin1(name), 16, false);
        QLabel *title = makeLabel(this, QString(), 16, true);
        title->setText(Localized::text(QString::fromLatin1(titleKey)));
        form->addRow(title, value);
        return value;
    };
    s.ModelLabel = row("ModelLabel", "Model");
    s.CapacityLabel = row("CapacityLabel", "Recycle_Capacity");
    s.SerialLabel = row("SerialLabel", "Recycle_Serial");
    s.RamLabel = row("RamLabel", "Recycle_Ram");
    s.CpuLabel = row("CpuLabel", "Recycle_Cpu");
    // Without device facts the model, serial, RAM and CPU values stay empty; the disk capacity
    // below is filled on its own.
    if (d.deviceInfo) {
        const getInfo &info = *d.deviceInfo;
        s.ModelLabel->setText(info.ModelNameFromWeb());
        s.SerialLabel->setText(info.sysSerialNumber());
        // The memory value is shown as given, followed by "GB".
        s.RamLabel->setText(QStringLiteral("%1 GB").arg(info.sysPhysicalMemory()));
        s.CpuLabel->setText(
            RecycleRules::cpuText(info.sysProcessorName(), info.sysProcessorCount(), info.sysProcessorSpeed()));
    }
    if (d.diskInfo) s.CapacityLabel->setText(RecycleRules::capacityText(d.diskInfo->ModelCapacity));
    m_layout->addLayout(form);
    s.ViewForUntestedExams =
        statusBox(this, QStringLiteral("ViewForUntestedExams"), &s.TestStatusImage, &s.TestStatusLabel);
    s.ViewForUncheckedExterior =
        statusBox(this, QStringLiteral("ViewForUncheckedExterior"), &s.ExteriorStatusImage, &s.ExteriorStatusLabel);
    m_layout->addWidget(s.ViewForUntestedExams);
    m_layout->addWidget(s.ViewForUncheckedExterior);
    return s;
}

void RecyclePage::showTestStatus(const RecycleMachineSummary &s, int notPassed)
{
    // Zero (or a negative count) shows a green dot and the all-passed text; otherwise the dot is
    // red. For example, 2 gives "2 " plus the failed-test text, in red.
    s.TestStatusImage->setPixmap(statusDot(notPassed < 1 ? QColor(143, 226, 149) : QColor(249, 129, 114)));
    if (notPassed < 1) {
        s.TestStatusLabel->setText(Localized::text(QStringLiteral("AllTestPassed")));
        s.TestStatusLabel->setStyleSheet(QStringLiteral("color: white;"));
    } else {
        s.TestStatusLabel->setText(
            QStringLiteral("%1 %2").arg(notPassed).arg(Localized::text(QStringLiteral("failedTest"))));
        s.TestStatusLabel->setStyleSheet(QStringLiteral("color: rgb(249, 129, 114);"));
    }
}

void RecyclePage::showExteriorStatus(const RecycleMachineSummary &s, bool hasAnswers)
{
    // With exterior answers the dot is green and the text white; without them both are red.
    s.ExteriorStatusImage->setPixmap(statusDot(hasAnswers ? QColor(143, 226, 149) : QColor(255, 129, 114)));
    s.ExteriorStatusLabel->setText(
        Localized::text(hasAnswers ? QStringLiteral("passedExterior") : QStringLiteral("failedExterior")));
    s.ExteriorStatusLabel->setStyleSheet(hasAnswers ? QStringLiteral("color: white;")
                                                    : QStringLiteral("color: rgb(255, 129, 114);"));
}
