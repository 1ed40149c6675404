/*
 * Builds a scrollable two-column grid of checkable defect buttons from boxTitles(). Each click
 * posts that one box's title and its new pass or fail rank as JSON to the rank/custom endpoint of
 * apiBase. Nothing is collected or batched: every click is its own request, and its reply is only
 * logged. Showing and hiding are logged, and each showing scrolls back to the top.
 */
#include "flows/TindrelCosmeticsViewController.h"
#include "core/base/AppDelegate.h"
#include "core/base/DeviceFactsAccess.h"
#include "core/base/Localized.h"
#include "core/base/Redaction.h"
#include "core/base/Settings.h"
#include "core/base/ZevLogSender.h"
#include "flows/PartnerRequest.h"
#include <QGridLayout>
#include <QJsonArray>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// Every log entry is cut to its first 1024 characters.
void log(const QString &text, unsigned level) { ZevLogSender::sharedInstance().addLog(text.left(1024), level); }
}

QStringList TindrelCosmeticsViewController::boxTitles()
{
    return {QStringLiteral("边框破损"),   QStringLiteral("转轴破损"), QStringLiteral("螺丝异常"),
            QStringLiteral("机壳凹坑"),   QStringLiteral("机壳划痕"), QStringLiteral("Logo破损"),
            QStringLiteral("按键破损"),   QStringLiteral("接口变形"), QStringLiteral("电池膨胀"),
            QStringLiteral("屏幕键盘印"), QStringLiteral("屏划痕"),   QStringLiteral("屏裂"),
            QStringLiteral("屏气泡"),     QStringLiteral("涂层脱落")};
}

QJsonObject TindrelCosmeticsViewController::rankingBody(const QString &examToken, const QString &serial,
                                                        const QString &type, const QString &rank)
{
    // One ranking per body: RANKS is always a one-element array, and the title goes in TYPE as it
    // stands.
    return {{QStringLiteral("EXAM_TOKEN"), examToken},
            {QStringLiteral("IMEI"), serial},
            {QStringLiteral("RANKS"),
             QJsonArray{QJsonObject{{QStringLiteral("RANK"), rank}, {QStringLiteral("TYPE"), type}}}}};
}

TindrelCosmeticsViewController::TindrelCosmeticsViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TindrelCosmeticsViewController"));
    auto *outer = new QVBoxLayout(this);
    auto *scroll = m_scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    auto *grid = new QGridLayout(content);
    grid->setHorizontalSpacing(80);
    const QStringList titles = boxTitles();
    for (int i = 0; i < titles.size(); ++i) {
        auto *box = new QPushButton(titles.at(i), content);
        // Boxes are named 1 to 14, in title order.
        box->setObjectName(QString::number(i + 1));
        box->setCheckable(true);
        box->setMinimumSize(250, 50);
        QFont f = box->font();
        f.setPointSize(30);
        f.setBold(true);
        box->setFont(f);
        box->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 8px; }"
                                          "QPushButton:checked { background-color: #f98172; color: white; }"));
        connect(box, &QPushButton::clicked, this, [this, box] { CheckBoxStatus(box); });
        // Two boxes per row: index i goes to row i/2, column i%2, so the sixth title (i = 5) sits
        // at row 2, column 1.
        grid->addWidget(box, i / 2, i % 2);
        m_boxes << box;
    }
    scroll->setWidget(content);
    outer->addWidget(scroll);
}

void TindrelCosmeticsViewController::CheckBoxStatus(QPushButton *box)
{
    // clicked fires after the check state has flipped, so a box just checked sends the localized
    // fail text and one just unchecked sends the pass text. The rank is that localized text, not a
    // fixed code.
    const QString rankKey = box->isChecked() ? QStringLiteral("tindrel_Cosmetics_Result_Fail")
                                             : QStringLiteral("tindrel_Cosmetics_Result_Pass");
    postResult(box->text(), Localized::text(rankKey));
}

void TindrelCosmeticsViewController::postResult(const QString &type, const QString &rank)
{
    log(QStringLiteral("TindrelCosmetics post TYPE:%1 RANK:%2").arg(type, rank), LogLevelInfo);
    const QJsonObject body =
        rankingBody(AppDelegate::shared().ExamToken, DeviceFactsAccess::serialNumber(), type, rank);
    // apiBase must end with '/', since the path is appended as plain text.
    const QUrl url(Settings::instance().apiBase + QStringLiteral("api/tindrel/exam/rank/custom"));
    log(QStringLiteral("TindrelCosmetics post url: %1").arg(url.toString()), LogLevelInfo);
    // Failures are only logged: the box keeps the state the operator gave it.
    PartnerRequest::postJson(url, body, this, [](const PartnerRequest::Result &reply) {
        // An error is logged first. The response is then always logged, after redaction: up to 512
        // bytes of the body when a JSON object came back, otherwise (null).
        if (!reply.error.isEmpty())
            log(QStringLiteral("post tindrel cosmetics ERROR: %1").arg(reply.error), LogLevelError);
        log(Redaction::redact(
                QStringLiteral("post tindrel cosmetics response: %1")
                    .arg(reply.object ? QString::fromUtf8(reply.body.left(512)) : QStringLiteral("(null)"))),
            LogLevelInfo);
    });
}

void TindrelCosmeticsViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous and repeated show events are ignored, so each real showing logs and resets once.
    if (event->spontaneous() || m_shown) return;
    m_shown = true;
    log(QStringLiteral("QuarrowRecycleCosmeticsView will appear"), LogLevelInfo);
    // Each showing starts at the first row of boxes.
    m_scroll->verticalScrollBar()->setValue(0);
}

void TindrelCosmeticsViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous() || !m_shown) return;
    m_shown = false;
    log(QStringLiteral("TindrelCosmeticsView will disappear"), LogLevelInfo);
}
