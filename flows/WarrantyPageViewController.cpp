#include "flows/WarrantyPageViewController.h"
#include "core/base/AppDelegate.h"
#include "core/base/DeviceFactsAccess.h"
#include "core/base/Localized.h"
#include "core/base/NotificationCenter.h"
#include "core/base/Settings.h"
#include "core/base/ZevLogSender.h"
#include <QLabel>
#include <QLocale>
#include <QShowEvent>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebEngineView>

WarrantyPageViewController::WarrantyPageViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WarrantyPageViewController"));
    auto *layout = new QVBoxLayout(this);
    m_spinning = new QLabel(Localized::text(QStringLiteral("Loading")), this);
    m_spinning->setAlignment(Qt::AlignCenter);
    m_spinning->hide();
    m_viewForWeb = new QWidget(this);
    auto *webLayout = new QVBoxLayout(m_viewForWeb);
    webLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_spinning);
    layout->addWidget(m_viewForWeb, 1);
}

QString WarrantyPageViewController::regionPath(const QString &localeName)
{
    if (localeName == QLatin1String("zh_TW") || localeName == QLatin1String("zh-Hant_TW")) return QStringLiteral("tw/zh/");
    if (localeName == QLatin1String("zh_CN") || localeName == QLatin1String("zh-Hans_TW")) return QStringLiteral("cn/zh/");
    return QStringLiteral("us/en/");
}

QUrl WarrantyPageViewController::coverageUrl(const QString &base, const QString &localeName, const QString &serial)
{
    QUrl url(base + regionPath(localeName));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("sn"), QString::fromLatin1(QUrl::toPercentEncoding(serial)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

void WarrantyPageViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || m_shown) return;
    m_shown = true;
    m_spinning->show();
    AppDelegate &d = AppDelegate::shared();
    d.setSelectedRowAndPost(d.rowOfKey(QStringLiteral("WarrantyPage")));
    const QUrl url = coverageUrl(Settings::instance().warrantyUrl, QLocale().name(), DeviceFactsAccess::serialNumber());
    m_web = new QWebEngineView(m_viewForWeb);
    m_web->hide();
    connect(m_web, &QWebEngineView::loadFinished, this, [this, web = m_web](bool) {
        if (web != m_web) return;
        m_spinning->hide();
        m_viewForWeb->layout()->addWidget(web);
        web->show();
    });
    m_web->load(url);
    ZevLogSender::sharedInstance().addLog(QStringLiteral("Warranty Page Will Appear"), 1);
}

void WarrantyPageViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous() || !m_shown) return;
    m_shown = false;
    if (m_web) {
        m_web->deleteLater();
        m_web = nullptr;
    }
    NotificationCenter::defaultCenter().post(QStringLiteral("warrantyPageDisappeared"));
}
