#include "flows/WebPage.h"
#include "core/base/Localized.h"
#include "core/base/Redaction.h"
#include "core/base/Tls.h"
#include "core/base/ZevLogSender.h"
#include <QCoreApplication>
#include <QPointer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace {
// Navigations to the application's scheme are decided by the page; what
// reaches the engine anyway is refused, never handed to the desktop.
class RefusingSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

void log(const QString &text, unsigned level) { ZevLogSender::sharedInstance().addLog(text.left(512), level); }

// The blank page that brought the engine up, until a real page takes over.
QPointer<QWebEnginePage> s_warmPage;
}   // namespace

void WebSchemes::registerSchemes()
{
    QWebEngineUrlScheme scheme(Quarrow);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QWebEngineProfile *CorvaneWebPage::sharedProfile()
{
    // A profile without a name is off the record: cookies, cache and storage
    // live in memory and die with the process.
    static QWebEngineProfile *profile = [] {
        auto *p = new QWebEngineProfile(QCoreApplication::instance());
        p->installUrlSchemeHandler(WebSchemes::Quarrow, new RefusingSchemeHandler(p));
        return p;
    }();
    return profile;
}

void CorvaneWebPage::warmUp()
{
    if (s_warmPage) return;
    s_warmPage = new QWebEnginePage(sharedProfile(), sharedProfile());
    s_warmPage->load(QUrl(QStringLiteral("about:blank")));
}

CorvaneWebPage::CorvaneWebPage(QObject *parent) : QWebEnginePage(sharedProfile(), parent)
{
    // The engine is up now: the blank page has done its work.
    if (s_warmPage) s_warmPage->deleteLater();
    connect(this, &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError &error) {
        QWebEngineCertificateError answer = error;
        const QString host = error.url().host();
        if (error.isOverridable() && Tls::chainVerifiesWithExtraCa(error.certificateChain(), host)) {
            answer.acceptCertificate();
            return;
        }
        log(QStringLiteral("Web page certificate refused for %1: %2").arg(host, error.description()), LogLevelError);
        answer.rejectCertificate();
    });
}

bool CorvaneWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (!m_decider) {
        // A page that has stopped deciding loads nothing of the application's scheme.
        return url.scheme() != QLatin1String(WebSchemes::Quarrow);
    }
    const Decider decider = m_decider;   // the decider may clear itself
    return decider(url, type, isMainFrame, this->url());
}

void CorvaneWebPage::noteDialog(const QString &kind, const QString &text)
{
    m_dialogs << kind + QStringLiteral(": ") + text;
    // The text may hold what the operator typed into the partner's page: not logged.
    log(QStringLiteral("Web page %1 answered without a dialog").arg(kind), LogLevelWarning);
}

void CorvaneWebPage::javaScriptAlert(const QUrl &, const QString &msg) { noteDialog(QStringLiteral("alert"), msg); }

bool CorvaneWebPage::javaScriptConfirm(const QUrl &, const QString &msg)
{
    noteDialog(QStringLiteral("confirm"), msg);
    return false;
}

bool CorvaneWebPage::javaScriptPrompt(const QUrl &, const QString &msg, const QString &, QString *)
{
    noteDialog(QStringLiteral("prompt"), msg);
    return false;
}

QStringList CorvaneWebPage::chooseFiles(FileSelectionMode, const QStringList &, const QStringList &)
{
    noteDialog(QStringLiteral("file chooser"), QString());
    return {};
}

QWebEnginePage *CorvaneWebPage::createWindow(WebWindowType)
{
    log(QStringLiteral("Web page asked for a new window; refused"), LogLevelWarning);
    return nullptr;
}

// ---------------------------------------------------------------- WebPane

WebPane::WebPane(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_spinning = new QProgressBar(this);
    m_spinning->setObjectName(QStringLiteral("SpinningIndicator"));
    m_spinning->setRange(0, 0);   // indeterminate
    m_spinning->setTextVisible(false);
    m_spinning->setMaximumWidth(240);
    m_spinning->hide();
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("WebFailureMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->hide();
    m_retry = new QPushButton(Localized::text(QStringLiteral("Retry")), this);
    m_retry->setObjectName(QStringLiteral("WebRetryButton"));
    m_retry->hide();
    m_viewHolder = new QWidget(this);
    auto *holderLayout = new QVBoxLayout(m_viewHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_spinning, 0, Qt::AlignCenter);
    layout->addWidget(m_message);
    layout->addWidget(m_retry, 0, Qt::AlignHCenter);
    layout->addWidget(m_viewHolder, 1);
    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, [this] {
        if (!m_waitingFirstLoad) return;
        if (m_page) m_page->triggerAction(QWebEnginePage::Stop);
        firstLoadEnded(false);
    });
    connect(m_retry, &QPushButton::clicked, this, [this] {
        const std::function<void()> action = m_retryAction ? m_retryAction : m_lastLoad;
        m_message->hide();
        m_retry->hide();
        if (action) action();
    });
}

WebPane::~WebPane() = default;

void WebPane::setDecider(CorvaneWebPage::Decider decider)
{
    m_decider = std::move(decider);
    if (m_page) m_page->setDecider(m_decider);
}

void WebPane::makeView()
{
    clear();
    m_view = new QWebEngineView(m_viewHolder);
    m_view->hide();
    m_page = new CorvaneWebPage(m_view);
    m_page->setDecider(m_decider);
    m_view->setPage(m_page);
    m_waitingFirstLoad = true;
    connect(m_view, &QWebEngineView::loadFinished, this, [this, view = m_view](bool ok) {
        if (view != m_view || !m_waitingFirstLoad) return;
        firstLoadEnded(ok);
    });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this, page = m_page](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (page != m_page || !m_reloadOnCrash || status == QWebEnginePage::NormalTerminationStatus) return;
                if (++m_crashReloads > 3) return;
                Redaction::consoleLog(QStringLiteral("WebContent process crashed; reloading"));
                page->triggerAction(QWebEnginePage::Reload);
            });
    startSpinning();
    m_timeout->start(m_timeoutMs);
}

void WebPane::load(const QUrl &url)
{
    m_retryAction = nullptr;
    m_lastLoad = [this, url] { load(url); };
    makeView();
    m_view->load(url);
}

void WebPane::loadHtml(const QString &html, const QUrl &baseUrl)
{
    m_retryAction = nullptr;
    m_lastLoad = [this, html, baseUrl] { loadHtml(html, baseUrl); };
    makeView();
    m_view->setHtml(html, baseUrl);
}

void WebPane::firstLoadEnded(bool ok)
{
    m_waitingFirstLoad = false;
    m_timeout->stop();
    if (!ok) {
        // The view stays out of sight; the operator gets a way on.
        m_view->stop();
        showFailure(Localized::text(QStringLiteral("Web_Load_Failed")));
        emit firstLoadFailed();
        return;
    }
    stopSpinning();
    m_viewHolder->layout()->addWidget(m_view);
    m_view->show();
    emit firstLoadFinished();
}

void WebPane::clear()
{
    m_waitingFirstLoad = false;
    m_timeout->stop();
    if (m_view) {
        if (m_page) m_page->clearDecider();
        m_view->hide();
        m_view->deleteLater();
    }
    m_view = nullptr;
    m_page = nullptr;
    stopSpinning();
    m_message->hide();
    m_retry->hide();
}

void WebPane::startSpinning()
{
    m_message->hide();
    m_retry->hide();
    m_spinning->show();
}

void WebPane::stopSpinning() { m_spinning->hide(); }

void WebPane::showFailure(const QString &message, std::function<void()> retry)
{
    if (retry) m_retryAction = std::move(retry);
    stopSpinning();
    m_message->setText(message);
    m_message->show();
    m_retry->show();
}

bool WebPane::isWebShown() const { return m_view && m_view->isVisibleTo(this); }
bool WebPane::isSpinning() const { return m_spinning->isVisibleTo(this); }
bool WebPane::isShowingFailure() const { return m_message->isVisibleTo(this); }
QString WebPane::failureText() const { return m_message->text(); }
