#include "flows/WebPage.h"
#include "core/base/Localized.h"
#include "flows/PartnerNavigation.h"
#include "core/base/Redaction.h"
#include "core/base/Tls.h"
#include "core/base/ZevLogSender.h"
#include <QApplication>
#include <QPointer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QWebEngineCertificateError>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <utility>

namespace {
QList<QPointer<CorvaneWebPage>> &livePages()
{
    static QList<QPointer<CorvaneWebPage>> pages;
    return pages;
}

// Requests of the application's scheme load nothing and are never handed to
// the desktop: a marker's navigation was decided at its request and sent to
// the cancelled address, which is aborted rather than failed, so that no
// error page replaces the document that asked.
class OwnSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        job->fail(job->requestUrl() == CorvaneWebPage::cancelledUrl() ? QWebEngineUrlRequestJob::RequestAborted
                                                                      : QWebEngineUrlRequestJob::RequestDenied);
    }
};

// The requests of one page, with the document that started them. The engine
// asks here for every main-frame address, its own scheme's and each
// redirect's included: before it goes out, or for a server's redirect just
// after. As a frame, image or script a marker is blocked; as the main frame
// it is decided here and its navigation sent where it ends cancelled
// (blocking it would put the engine's error page in the page's place).
class MarkerInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    explicit MarkerInterceptor(CorvaneWebPage *page) : QWebEngineUrlRequestInterceptor(page), m_page(page) {}
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (!m_page) return;
        if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame) {
            if (m_page->isMarkerAddress(info.requestUrl())) info.block(true);
            return;
        }
        MarkerRules::Request request{info.requestUrl(), info.initiator(), int(info.navigationType()),
                                     info.navigationType() == QWebEngineUrlRequestInfo::NavigationTypeTyped};
        // Only a request the engine names a redirect may be a history move it does not name as one.
        if (info.navigationType() == QWebEngineUrlRequestInfo::NavigationTypeRedirect)
            request.historyMove = m_page->mainFrameMovingInHistory(info.requestUrl());
        if (m_page->markerRequest(request)) info.redirect(CorvaneWebPage::cancelledUrl());
    }

private:
    QPointer<CorvaneWebPage> m_page;
};

static_assert(int(MarkerRules::BackForward) == QWebEngineUrlRequestInfo::NavigationTypeBackForward
              && int(MarkerRules::Reload) == QWebEngineUrlRequestInfo::NavigationTypeReload
              && int(MarkerRules::Redirect) == QWebEngineUrlRequestInfo::NavigationTypeRedirect
              && int(MarkerRules::Typed) == QWebEngineUrlRequestInfo::NavigationTypeTyped
              && int(MarkerRules::FormSubmitted) == QWebEngineUrlRequestInfo::NavigationTypeFormSubmitted
              && int(MarkerRules::Link) == QWebEngineUrlRequestInfo::NavigationTypeLink
              && int(MarkerRules::Other) == QWebEngineUrlRequestInfo::NavigationTypeOther);

void log(const QString &text, unsigned level) { ZevLogSender::sharedInstance().addLog(text.left(512), level); }

// The windows web views are drawn in. A window outlives its pane and waits
// here for the next one: making and dropping one costs its graphics context
// each time. Gone when the application quits.
QList<QPointer<QWidget>> &idleViewWindows()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

bool s_quitting = false;
int s_timeoutForTesting = 0;
int s_warmWaitForTesting = 0;

// A page let go (its view taken off the screen, or a blank page never shown)
// goes a moment later, with what holds it: tearing the engine's page down
// holds the window's thread for milliseconds, just when the page that
// follows is shown. Meanwhile it is frozen: no script or timer of it runs.
constexpr int RetiredViewLifeMs = 1500;
void retire(QWebEnginePage *page, QObject *holder)
{
    if (page && page->lifecycleState() == QWebEnginePage::LifecycleState::Active)
        page->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
    QTimer::singleShot(RetiredViewLifeMs, holder, &QObject::deleteLater);
}
void retireView(QWebEngineView *view) { retire(view->page(), view); }

QWidget *takeViewWindow()
{
    while (!idleViewWindows().isEmpty())
        if (QPointer<QWidget> w = idleViewWindows().takeLast()) return w;
    // Frameless, above the window it lies over, never listed as a window of
    // its own and never what keeps the application running.
    auto *w = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    w->setObjectName(QStringLiteral("WebViewWindow"));
    w->setWindowTitle(QStringLiteral("Quarrow Recycle"));
    w->setAttribute(Qt::WA_QuitOnClose, false);
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    static const bool once = [] {
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
            s_quitting = true;
            for (const QPointer<QWidget> &idle : std::exchange(idleViewWindows(), {})) delete idle.data();
        });
        return true;
    }();
    Q_UNUSED(once);
    return w;
}

void returnViewWindow(QWidget *w)
{
    if (!w) return;
    w->hide();
    if (s_quitting || QCoreApplication::closingDown()) delete w;
    else idleViewWindows() << QPointer<QWidget>(w);
}

// The blank page that brought the engine up, until the first pane takes it.
QPointer<CorvaneWebPage> s_warmPage;

// Whether the main document has arrived, asked in the application's own
// script world (the page's scripts cannot answer for it): "none" while the
// engine still shows no document of the load, "loading", "empty", "error"
// (the engine's page for a failed load) or "ready"
// (a long document is ready once it shows text, as it renders).
const char *kDocumentProbe = R"JS((function () {
  var href = String(location.href);
  if (href.indexOf('about:') === 0 || href.indexOf('chrome-error:') === 0) return 'none';
  if (document.getElementById('main-frame-error')
      || (document.body && document.body.classList.contains('neterror')))
    return 'error';
  var root = document.documentElement, body = document.body;
  if (document.readyState === 'loading')
    return body && String(body.innerText || '').trim() !== '' ? 'ready' : 'loading';
  if (!root) return 'empty';
  if (document.title) return 'ready';
  if (!body) return root.children.length > 1 ? 'ready' : 'empty';
  if (String(body.innerText || '').trim() !== '') return 'ready';
  return body.querySelector('*') ? 'ready' : 'empty';
})())JS";
}   // namespace

void WebSchemes::registerSchemes()
{
    QWebEngineUrlScheme scheme(Quarrow);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void WebRendering::chooseSoftware()
{
    // The pages are plain documents. Without a GPU (as under Xvfb) GL runs in
    // software through llvmpipe: some 60 MiB of its code mapped, shaders
    // compiled at start, and every window holding a GL-drawn view composed as
    // a texture on each repaint. Qt's software scene graph draws the same
    // pages into the window's own image; the engine then composites in
    // software too. An environment that asks for a backend keeps it.
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND")) return;
    qputenv("QT_QUICK_BACKEND", "software");
    // Nothing else draws with GL, so none of its libraries is loaded.
    if (qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) return;
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    // The engine still asks for a GL context it will not use; the platform's
    // warning that there is none would read as a fault on the console.
    static QtMessageHandler next = nullptr;
    if (next) return;
    next = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (type == QtWarningMsg
            && message.startsWith(QLatin1String("QXcbIntegration: Cannot create platform OpenGL context")))
            return;
        next(type, context, message);
    });
}

QWebEngineProfile *CorvaneWebPage::sharedProfile()
{
    // A profile without a name is off the record: cookies, cache and storage
    // live in memory and die with the process.
    static QWebEngineProfile *profile = [] {
        auto *p = new QWebEngineProfile(QCoreApplication::instance());
        p->installUrlSchemeHandler(WebSchemes::Quarrow, new OwnSchemeHandler(p));
        return p;
    }();
    return profile;
}

void CorvaneWebPage::warmUp()
{
    if (s_warmPage) return;
    s_warmPage = new CorvaneWebPage(sharedProfile());
    s_warmPage->m_warmUpLoad = true;
    s_warmPage->load(QUrl(QStringLiteral("about:blank")));
}

void CorvaneWebPage::loadFromApplication(const QUrl &url)
{
    m_rules.applicationLoad(url);
    load(url);
}

void CorvaneWebPage::loadHtmlFromApplication(const QString &html, const QUrl &baseUrl) { setHtml(html, baseUrl); }

bool CorvaneWebPage::warmPageReady() { return s_warmPage && !s_warmPage->m_warmUpLoad; }

CorvaneWebPage *CorvaneWebPage::takeWarmPageLoading()
{
    if (!s_warmPage || !s_warmPage->m_warmUpLoad) return nullptr;
    return std::exchange(s_warmPage, nullptr).data();
}

CorvaneWebPage *CorvaneWebPage::warmPageLoading()
{
    return s_warmPage && s_warmPage->m_warmUpLoad ? s_warmPage.data() : nullptr;
}

CorvaneWebPage *CorvaneWebPage::takeWarmPage()
{
    CorvaneWebPage *page = std::exchange(s_warmPage, nullptr).data();
    if (!page || !page->m_warmUpLoad) return page;
    // Its end untold, on a busy machine say: the engine is up all the same,
    // and the caller's page starts its load now instead.
    retire(page, page);
    return nullptr;
}

CorvaneWebPage::CorvaneWebPage(QObject *parent) : QWebEnginePage(sharedProfile(), parent)
{
    connect(this, &QWebEnginePage::certificateError, this, [this](const QWebEngineCertificateError &error) {
        QWebEngineCertificateError answer = error;
        const QString host = error.url().host();
        if (error.isOverridable() && Tls::chainVerifiesWithExtraCa(error.certificateChain(), host)) {
            answer.acceptCertificate();
            return;
        }
        answer.rejectCertificate();
        logLine(QStringLiteral("Web page certificate refused for %1: %2").arg(host, error.description()),
                LogLevelError);
    });
    m_interceptor = new MarkerInterceptor(this);
    setUrlRequestInterceptor(m_interceptor);
    livePages() << QPointer<CorvaneWebPage>(this);
    // The engine's word that a document took the main frame is its history
    // record, not the address shown: for the application's own load that is
    // the address asked for, shown before any answer came (and maybe after
    // the request's report), which would end its chain too early.
    connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl &) { noteCommits(); });
    connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        // Nothing else loads in the blank page until its end is told here:
        // every report meanwhile is its own. The engine has closed its record
        // of that load by then, so the next load gets its own.
        if (m_warmUpLoad) {
            if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
            m_warmUpLoad = false;
            emit warmUpEnded();
            return;
        }
        emit loadChanged(info);
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
        noteUnreported(info.url());
        m_rules.loadEnded(info.url());
        consoleLine(QStringLiteral("navigationResponse.response: %1 %2")
                        .arg(PartnerNavigation::absoluteString(info.url()).left(512),
                             info.status() == QWebEngineLoadingInfo::LoadSucceededStatus
                                 ? QStringLiteral("loaded")
                                 : QStringLiteral("failed (%1)").arg(info.errorCode())));
        // A loaded document (the engine's error page too) gets its own
        // allowance; a navigation that keeps the document (a 204, a
        // cancelled one) does not.
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus || info.isErrorPage()) newDocument();
    });
}

CorvaneWebPage::~CorvaneWebPage()
{
    flushDroppedLines(true);
    livePages().removeAll(QPointer<CorvaneWebPage>(this));
    livePages().removeAll(QPointer<CorvaneWebPage>());
}

QUrl CorvaneWebPage::cancelledUrl()
{
    static const QUrl url(QStringLiteral("%1:cancelled").arg(QLatin1String(WebSchemes::Quarrow)));
    return url;
}

bool CorvaneWebPage::isMarkerAddress(const QUrl &url) const
{
    if (!m_markers.isMarker || !m_markers.isMarker(PartnerNavigation::absoluteString(url))) return false;
    // The markers are the partner's: on its origin or in the application's scheme.
    return url.scheme() == QLatin1String(WebSchemes::Quarrow)
           || PartnerNavigation::sameOrigin(url, m_markers.partnerBase);
}

bool CorvaneWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // The engine's word that a frame moves in its own history: the entry the
    // record now shows as current is that frame's target, not the main frame's.
    if (!isMainFrame && type == NavigationTypeBackForward) m_frameMove = historyRecord();
    if (url == cancelledUrl()) return false;   // a marker's navigation ends here, the page as it was
    const bool ownScheme = url.scheme() == QLatin1String(WebSchemes::Quarrow);
    bool load = !ownScheme;
    if (m_decider) {
        const Decider decider = m_decider;   // the decider may clear itself
        load = decider(url, type, isMainFrame, this->url());
    }
    if (!load) return false;
    if (!isMarkerAddress(url)) return !ownScheme;   // the application's scheme loads nothing else
    if (!isMainFrame || m_rules.stopped()) {
        // Cancelled here, so never on the wire, before acting or after.
        if (!m_rules.stopped()) logLine(QStringLiteral("Partner marker in a frame refused"), LogLevelWarning);
        return false;
    }
    // Decided at its own request, which the engine reports with the document
    // that started it: before it goes out, or for a server's redirect after.
    // The engine names a page or frame moving the top window during a load a
    // redirect too, so what this check knows of the chain may refuse (then
    // nothing goes out), never act.
    if (type == NavigationTypeRedirect) {
        noteCommits();
        const MarkerRules::Verdict verdict = m_rules.redirect(url, true);
        if (verdict != MarkerRules::Verdict::AtItsRequest) {
            decideMarker(url, verdict);
            return false;
        }
    }
    m_unreported = url;
    return true;
}

MarkerRules::HistoryRecord CorvaneWebPage::historyRecord() const
{
    QWebEngineHistory *h = history();
    MarkerRules::HistoryRecord record{h->currentItemIndex(), {}};
    for (const QWebEngineHistoryItem &item : h->items()) record.entries.append({item.url(), item.lastVisited()});
    return record;
}

bool CorvaneWebPage::mainFrameMovingInHistory(const QUrl &url) const
{
    return MarkerRules::mainFrameMovesInHistory(historyRecord(), m_frameMove, url);
}

void CorvaneWebPage::moveFromApplication(WebAction action)
{
    QWebEngineHistory *h = history();
    if (action == Reload) m_rules.applicationHistoryMove(h->currentItem().url(), MarkerRules::Reload);
    else if (action == Back && h->canGoBack())
        m_rules.applicationHistoryMove(h->backItem().url(), MarkerRules::BackForward);
    else if (action == Forward && h->canGoForward())
        m_rules.applicationHistoryMove(h->forwardItem().url(), MarkerRules::BackForward);
    triggerAction(action);
}

void CorvaneWebPage::noteCommits()
{
    // The engine stamps the entry of every document that takes the main
    // frame, one at the same address included, which changes no address.
    QWebEngineHistory *h = history();
    const QWebEngineHistoryItem item = h->currentItem();
    const CommitStamp stamp{h->currentItemIndex(), h->count(), item.url(), item.lastVisited()};
    if (stamp == m_commit) return;
    m_commit = stamp;
    m_rules.documentShown(stamp.url);
}

bool CorvaneWebPage::markerRequest(const MarkerRules::Request &request)
{
    noteCommits();
    if (request.url == m_unreported) m_unreported.clear();
    const bool marker = isMarkerAddress(request.url);
    return decideMarker(request.url, m_rules.request(request, marker));
}

bool CorvaneWebPage::decideMarker(const QUrl &url, MarkerRules::Verdict verdict)
{
    switch (verdict) {
    case MarkerRules::Verdict::Load: return false;
    case MarkerRules::Verdict::Act: act(url); break;
    case MarkerRules::Verdict::RefusedHop:
        logLine(QStringLiteral("Partner marker reached through a redirect from another origin refused"),
                LogLevelWarning);
        break;
    case MarkerRules::Verdict::RefusedInitiator: refuseInitiator(m_rules.initiator()); break;
    case MarkerRules::Verdict::RefusedHistory:
        logLine(QStringLiteral("Partner marker reached by a history move refused"), LogLevelWarning);
        break;
    case MarkerRules::Verdict::Stopped: break;   // after acting, no marker loads either
    case MarkerRules::Verdict::AtItsRequest: return false;
    }
    return true;
}

void CorvaneWebPage::noteUnreported(const QUrl &url)
{
    if (m_unreported.isEmpty() || url != m_unreported) return;
    m_unreported.clear();
    // Nothing tells who started it: refused, and nothing acts.
    logLine(QStringLiteral("Partner marker whose request the engine never reported refused"), LogLevelWarning);
}

void CorvaneWebPage::refuseInitiator(const QUrl &initiator)
{
    // The origin of another site is no secret; the address may be.
    logLine(QStringLiteral("Partner marker started by another document (%1) refused")
                .arg(initiator.isEmpty() ? QStringLiteral("none") : initiator.toString().left(128)),
            LogLevelWarning);
}

void CorvaneWebPage::act(const QUrl &url)
{
    const std::function<void(const QUrl &)> act = m_markers.act;
    if (act) QTimer::singleShot(0, this, [act, url] { act(url); });
}

bool CorvaneWebPage::takeScriptLine()
{
    if (m_scriptLines < MaxScriptLines && m_pageLines < MaxPageLines) {
        ++m_scriptLines;
        ++m_pageLines;
        return true;
    }
    ++m_droppedLines;
    return false;
}

bool CorvaneWebPage::logLine(const QString &text, unsigned level)
{
    if (!takeScriptLine()) return false;
    log(text, level);
    return true;
}

bool CorvaneWebPage::consoleLine(const QString &text)
{
    if (!takeScriptLine()) return false;
    Redaction::consoleLog(text.left(1024));
    return true;
}

void CorvaneWebPage::newDocument()
{
    flushDroppedLines(false);
    m_scriptLines = 0;
}

void CorvaneWebPage::flushDroppedLines(bool last)
{
    if (m_droppedLines == 0) return;
    // The count is a line too: once the page's bound is reached, it is told
    // only when the page goes.
    if (!last && m_pageLines >= MaxPageLines) return;
    ++m_pageLines;
    log(QStringLiteral("Web page script output: %1 more lines dropped").arg(m_droppedLines), LogLevelWarning);
    m_droppedLines = 0;
}

void CorvaneWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                              int lineNumber, const QString &)
{
    // The console only; the text may hold what the operator typed.
    consoleLine(QStringLiteral("js console (%1) line %2: %3").arg(int(level)).arg(lineNumber).arg(message.left(200)));
}

void CorvaneWebPage::noteDialog(const QString &kind, const QString &text)
{
    if (!takeScriptLine()) return;
    m_dialogs << kind + QStringLiteral(": ") + text.left(200);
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
    logLine(QStringLiteral("Web page asked for a new window; refused"), LogLevelWarning);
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
    // Only a place: the view's own window lies over it.
    m_viewHolder = new QWidget(this);
    m_viewHolder->setObjectName(QStringLiteral("WebViewArea"));
    layout->addWidget(m_spinning, 0, Qt::AlignCenter);
    layout->addWidget(m_message);
    layout->addWidget(m_retry, 0, Qt::AlignHCenter);
    layout->addWidget(m_viewHolder, 1);
    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    m_timeout->setTimerType(Qt::PreciseTimer);   // a coarse one may end the wait early
    connect(m_timeout, &QTimer::timeout, this, [this] {
        if (!m_waitingFirstLoad) return;
        log(QStringLiteral("Web page load timed out after %1 ms").arg(m_timeout->interval()), LogLevelError);
        firstLoadEnded(false);
    });
    m_warmWait = new QTimer(this);
    m_warmWait->setSingleShot(true);
    m_warmWait->setTimerType(Qt::PreciseTimer);
    connect(m_warmWait, &QTimer::timeout, this, &WebPane::warmPageUntold);
    m_probe = new QTimer(this);
    m_probe->setInterval(150);
    connect(m_probe, &QTimer::timeout, this, [this] { probeDocument(); });
    connect(m_retry, &QPushButton::clicked, this, [this] {
        const std::function<void()> action = m_retryAction ? m_retryAction : m_lastLoad;
        m_message->hide();
        m_retry->hide();
        if (action) action();
    });
    watchAncestors();
}

WebPane::~WebPane()
{
    for (const QPointer<QWidget> &w : std::as_const(m_watched))
        if (w) w->removeEventFilter(this);
    m_watched.clear();
    const bool wasActive = m_window && m_window->isActiveWindow();
    // The view goes with its pane; its window waits for the next pane.
    if (m_page) m_page->clearDecider();
    delete m_view;
    returnViewWindow(m_window);
    if (wasActive && m_overWindow && m_overWindow->isVisible()) m_overWindow->activateWindow();
}

void WebPane::watchAncestors()
{
    for (const QPointer<QWidget> &w : std::as_const(m_watched))
        if (w) w->removeEventFilter(this);
    m_watched.clear();
    for (QWidget *w = m_viewHolder; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        w->installEventFilter(this);
        m_watched << w;
    }
}

bool WebPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        // The window is made anew when the view first composes into it, and
        // a new window maps on top: beneath it goes again before it maps.
        const QEvent::Type type = event->type();
        if (m_drawingBeneath && (type == QEvent::WinIdChange || type == QEvent::Show)) m_window->lower();
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::ParentChange:
        // Taken out of its window (a page replaced): off the screen at once.
        watchAncestors();
        placeViewWindow();
        break;
    case QEvent::Hide: placeViewWindow(); break;
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        // Once the layouts have settled and the window below is mapped.
        placeViewWindowSoon();
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void WebPane::placeViewWindowSoon()
{
    if (m_placePending) return;
    m_placePending = true;
    QTimer::singleShot(0, this, [this] { placeViewWindow(); });
}

void WebPane::placeViewWindow()
{
    m_placePending = false;
    if (!m_window) return;
    QWidget *top = m_viewHolder->window();
    const bool onScreen =
        m_view && !m_view->isHidden() && m_viewHolder->isVisible() && !(top->windowState() & Qt::WindowMinimized);
    if (!onScreen) {
        if (m_window->isVisible()) {
            // The keyboard goes back to the window the page lay over.
            const bool wasActive = m_window->isActiveWindow();
            m_window->hide();
            if (wasActive && m_overWindow && m_overWindow->isVisible()) m_overWindow->activateWindow();
        }
        return;
    }
    if (m_drawingBeneath) {
        placeBeneath();
        return;
    }
    const QRect area(m_viewHolder->mapToGlobal(QPoint(0, 0)), m_viewHolder->size());
    if (m_window->geometry() != area) m_window->setGeometry(area);
    if (m_window->isVisible() && m_overWindow == top) return;
    m_overWindow = top;
    m_window->winId();
    if (QWindow *w = m_window->windowHandle()) w->setTransientParent(top->windowHandle());
    // The page takes the keyboard when the window it lies over had it.
    const bool activate = top->isActiveWindow();
    m_window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    m_window->show();
    m_window->raise();
    if (activate) m_window->activateWindow();
    m_view->setFocus();
}

QRect WebPane::shownViewArea() const
{
    // Once the page shows, the view area alone fills the pane's layout.
    const QRect inPane = layout() ? layout()->contentsRect() : m_viewHolder->geometry();
    return QRect(mapToGlobal(inPane.topLeft()), inPane.size());
}

void WebPane::placeBeneath()
{
    // The page's window lies where the page will show, beneath the window
    // the pane is in: the engine draws the page while it loads, unseen, and
    // the operator sees the pane's spinner meanwhile.
    const QRect area = shownViewArea();
    if (m_window->geometry() != area) m_window->setGeometry(area);
    if (m_window->isVisible()) return;
    m_overWindow = nullptr;
    m_window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    m_window->winId();
    if (QWindow *w = m_window->windowHandle()) w->setTransientParent(nullptr);
    m_window->lower();   // before it is mapped, so it never shows above
    m_window->show();
    m_window->lower();
}

void WebPane::setFirstLoadTimeoutForTesting(int ms) { s_timeoutForTesting = ms; }

void WebPane::setWarmPageWaitForTesting(int ms) { s_warmWaitForTesting = ms; }

void WebPane::setDecider(CorvaneWebPage::Decider decider)
{
    m_decider = std::move(decider);
    if (m_page) m_page->setDecider(m_decider);
}

void WebPane::setMarkers(CorvaneWebPage::Markers markers)
{
    m_markers = std::move(markers);
    if (m_page) m_page->setMarkers(m_markers);
}

void WebPane::startFirstLoad(std::function<void(CorvaneWebPage *)> start)
{
    clear();
    if (!m_window) {
        m_window = takeViewWindow();
        m_window->installEventFilter(this);
    }
    m_start = std::move(start);
    m_warmWaited.start();
    m_waitingFirstLoad = true;
    m_firstLoadOpen = false;
    startSpinning();
    // The time-out covers the main document only: once it has arrived the
    // page shows, however long its images take. The wait for the warm page
    // counts against it.
    m_timeout->start(s_timeoutForTesting > 0 ? s_timeoutForTesting : m_timeoutMs);
    // The warm-up's renderer is up or nearly so: loading in its page saves
    // starting another. Until the engine has told of its blank load's end
    // the page is only bound to the view; the word may be late or never
    // come, so the wait for it has a bound, past which a page of our own loads.
    if (CorvaneWebPage *warm = CorvaneWebPage::takeWarmPageLoading()) {
        makeView(warm);
        // The engine tells of a load's end from a timer of its own, outside
        // its callbacks: the load may start right there, without another turn.
        m_warmEnded = connect(warm, &CorvaneWebPage::warmUpEnded, this, [this, warm] {
            if (warm != m_page) return;
            log(QStringLiteral("Web page: loads in the warm-up's page, after %1 ms").arg(m_warmWaited.elapsed()),
                LogLevelInfo);
            startLoad();
        });
        m_warmWait->start(s_warmWaitForTesting > 0 ? s_warmWaitForTesting : WarmPageWaitMs);
        return;
    }
    CorvaneWebPage *ready = CorvaneWebPage::takeWarmPage();
    if (ready) log(QStringLiteral("Web page: loads in the warm-up's page, at once"), LogLevelInfo);
    makeView(ready);
    startLoad();
}

void WebPane::warmPageUntold()
{
    if (!m_start || !m_view) return;
    log(QStringLiteral("Web page: the warm-up's blank load was not told to have ended within %1 ms; "
                       "the page loads in a page of its own")
            .arg(m_warmWaited.elapsed()),
        LogLevelInfo);
    stopWaitingForWarmPage();
    // The blank page goes with its view; nothing of ours ever loaded in it.
    m_page->clearDecider();
    m_view->hide();
    retireView(m_view);
    makeView(nullptr);
    startLoad();
}

void WebPane::stopWaitingForWarmPage()
{
    m_warmWait->stop();
    disconnect(std::exchange(m_warmEnded, {}));
}

void WebPane::makeView(CorvaneWebPage *page)
{
    m_view = new QWebEngineView(m_window);
    m_page = page;
    if (m_page) m_page->setParent(m_view);
    else m_page = new CorvaneWebPage(m_view);
    m_page->setDecider(m_decider);
    m_page->setMarkers(m_markers);
    m_view->setPage(m_page);
    connect(m_page, &CorvaneWebPage::loadChanged, this, [this, page = m_page](const QWebEngineLoadingInfo &info) {
        if (page == m_page) loadingChanged(info);
    });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this, page = m_page](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (page != m_page || !m_reloadOnCrash || status == QWebEnginePage::NormalTerminationStatus) return;
                if (++m_crashReloads > 3) return;
                Redaction::consoleLog(QStringLiteral("WebContent process crashed; reloading"));
                page->moveFromApplication(QWebEnginePage::Reload);
            });
    // The view draws the page while it loads, beneath the pane's window:
    // the engine then has the page's first frame ready when it shows.
    m_drawingBeneath = true;
    m_window->layout()->addWidget(m_view);
    m_view->resize(shownViewArea().size());
    m_view->show();
    placeViewWindow();
}

void WebPane::startLoad()
{
    stopWaitingForWarmPage();
    const std::function<void(CorvaneWebPage *)> start = std::exchange(m_start, nullptr);
    if (!start || !m_page) return;
    m_probe->start();
    emit pageMade(m_page);
    start(m_page);
}

void WebPane::loadingChanged(const QWebEngineLoadingInfo &info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        // A navigation after the first page showed is no part of its load.
        if (!m_waitingFirstLoad) m_firstLoadOpen = false;
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        if (info.isErrorPage()) break;
        m_firstLoadOpen = false;
        if (m_waitingFirstLoad) probeDocument();   // an empty document is no page
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        m_firstLoadOpen = false;
        if (m_waitingFirstLoad) probeDocument();
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus: break;
    }
    if (!m_waitingFirstLoad && !m_firstLoadOpen) return;
    // A navigation that another replaced (a page moving on by script at
    // once) or that was cancelled ends as aborted: the load goes on with its
    // successor, or shows the document it has; the time-out still holds.
    constexpr int Aborted = -3;
    if (!info.isErrorPage() && info.errorCode() == Aborted
        && info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain) {
        if (m_waitingFirstLoad) probeDocument();
        return;
    }
    // Anything else fails the page, an HTTP error with a body of its own included.
    log(QStringLiteral("Web page load failed: error %1 of domain %2%3")
            .arg(info.errorCode())
            .arg(int(info.errorDomain()))
            .arg(info.isErrorPage() ? QStringLiteral(", error page") : QString()),
        LogLevelError);
    m_firstLoadOpen = false;
    firstLoadEnded(false, info.errorDomain() == QWebEngineLoadingInfo::CertificateErrorDomain
                              ? QStringLiteral("Web_Certificate_Refused")
                              : QString());
}

void WebPane::probeDocument()
{
    if (!m_waitingFirstLoad || !m_page) return;
    m_page->runJavaScript(
        QString::fromLatin1(kDocumentProbe), QWebEngineScript::ApplicationWorld,
        [pane = QPointer<WebPane>(this), page = QPointer<CorvaneWebPage>(m_page)](const QVariant &answer) {
            if (!pane || !page || page != pane->m_page || !pane->m_waitingFirstLoad) return;
            const QString state = answer.toString();
            if (state == QLatin1String("ready")) pane->firstLoadEnded(true);
            else if (state == QLatin1String("error")) {
                log(QStringLiteral("Web page load failed: the engine shows its error page"), LogLevelError);
                pane->firstLoadEnded(false);
            }
            // An empty document is no verdict: a navigation may still replace
            // it (a page moving on by script, which the engine may tell of
            // only later, or never as loading once it took over the warm-up's
            // page). The engine's word or the time-out decides.
        });
}

void WebPane::load(const QUrl &url)
{
    m_retryAction = nullptr;
    m_lastLoad = [this, url] { load(url); };
    startFirstLoad([url](CorvaneWebPage *page) { page->loadFromApplication(url); });
}

void WebPane::loadHtml(const QString &html, const QUrl &baseUrl)
{
    m_retryAction = nullptr;
    m_lastLoad = [this, html, baseUrl] { loadHtml(html, baseUrl); };
    startFirstLoad([html, baseUrl](CorvaneWebPage *page) { page->loadHtmlFromApplication(html, baseUrl); });
}

void WebPane::firstLoadEnded(bool ok, const QString &failureKey)
{
    // Shown before the engine's outcome: its failure may still come.
    m_firstLoadOpen = ok && m_waitingFirstLoad;
    m_waitingFirstLoad = false;
    m_drawingBeneath = false;
    m_timeout->stop();
    m_probe->stop();
    stopWaitingForWarmPage();
    m_start = nullptr;
    if (!ok) {
        // A page declared failed is stopped for good, scripts and all: the
        // view and its page go; the operator gets a way on.
        if (m_page) m_page->clearDecider();
        if (m_view) {
            m_view->hide();
            m_view->deleteLater();
        }
        m_view = nullptr;
        m_page = nullptr;
        placeViewWindow();
        showFailure(Localized::text(failureKey.isEmpty() ? QStringLiteral("Web_Load_Failed") : failureKey));
        emit firstLoadFailed();
        return;
    }
    stopSpinning();
    // A page that began as the blank warm-up page forgets it: going back
    // leads nowhere, as in a page made for this load.
    if (m_page) m_page->history()->clear();
    // The view area takes its final size now, the size the page was drawn at
    // beneath (every size change redraws it), and the page's window rises.
    if (layout()) layout()->activate();
    placeViewWindow();
    emit firstLoadFinished();
}

void WebPane::clear()
{
    m_waitingFirstLoad = false;
    m_firstLoadOpen = false;
    m_drawingBeneath = false;
    m_timeout->stop();
    m_probe->stop();
    stopWaitingForWarmPage();
    m_start = nullptr;
    if (m_view) {
        if (m_page) m_page->clearDecider();
        m_view->hide();
        retireView(m_view);
    }
    m_view = nullptr;
    m_page = nullptr;
    placeViewWindow();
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

bool WebPane::isWebShown() const { return m_view && !m_view->isHidden() && !m_drawingBeneath; }
bool WebPane::isSpinning() const { return m_spinning->isVisibleTo(this); }
bool WebPane::isShowingFailure() const { return m_message->isVisibleTo(this); }
QString WebPane::failureText() const { return m_message->text(); }
