#pragma once
// The one web page of every web-view page: an off-the-record profile (nothing
// on disk), the "quarrow" scheme served by nothing so that its navigations
// reach the decision, every navigation decided in one place from its address,
// type and frame, script dialogs and file choosers answered without a modal
// dialog, and certificate errors accepted only for chains that verify against
// the extra authority for the host asked for.
//
// Markers (addresses that make the application act) are decided on the
// engine's report of the marker's own request (flows/MarkerRules): only a
// main-frame request to the partner's origin (or the application's scheme)
// started by a document of the partner's own origin (or the application's
// own load or history move; never another move in the page's history), and
// redirected (if at all) by the partner's origin alone, acts. A marker address is never loaded, and a
// refused one is cancelled, so the page that asked stays as it was. Every
// line a page makes the application log counts against an allowance per
// document and a bound for the page's whole life.
//
// WebPane is the page's place in a window: a busy indicator until the first
// document has arrived, then the view (its images may still be loading); a
// message with Retry when the engine fails that load or it takes too long
// (an empty document waits: a navigation may still replace it).
//
// The view itself lives in a frameless window of its own, laid exactly over
// the pane's view area while the pane is on screen and following it. A web
// view inside a window switches that window to texture composition for good,
// and every later full repaint of the main window (the item pages) would pay
// a whole-window upload; kept apart, only the web page's own window pays.
#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWidget>
#include "flows/MarkerRules.h"
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWebEngineLoadingInfo;
class QWebEngineProfile;
class QWebEngineUrlRequestInterceptor;
class QWebEngineView;

namespace WebSchemes {
// Registers the schemes with the web engine; must run before the application object exists.
void registerSchemes();
}

namespace WebRendering {
// Pages are drawn by Qt's software scene graph and no GL context is made,
// unless the environment names a scene graph backend itself. Must run before
// the application object exists.
void chooseSoftware();
}

class CorvaneWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    // What a page does with one navigation: true loads it, false cancels it.
    // currentUrl is the address of the document shown in the main frame.
    using Decider = std::function<bool(const QUrl &url, NavigationType type, bool isMainFrame, const QUrl &currentUrl)>;

    explicit CorvaneWebPage(QObject *parent = nullptr);

    // The profile every page shares: off the record, with the scheme handler.
    static QWebEngineProfile *sharedProfile();
    // Starts the engine ahead of the first web page: the shared profile and a
    // blank page (its processes come up meanwhile). Nothing goes on the wire.
    // The first web pane shows its page in that blank page, and takes over
    // its renderer, once the engine has told of the blank load's end (it
    // waits for that word within WebPane::WarmPageWaitMs).
    static void warmUp();
    // The blank page of warmUp(), once, when the engine has told that its
    // blank load ended. Before that word nothing may load in it (the engine
    // would tell of the two loads as one), and the word may never come: the
    // blank page is then let go and nullptr returned, so that the caller
    // loads in a page of its own at once rather than wait.
    static CorvaneWebPage *takeWarmPage();
    // Whether there is a blank page whose blank load the engine told has ended.
    static bool warmPageReady();
    // The blank page whose blank load's end is still untold (nullptr when
    // there is none): it emits warmUpEnded once that word comes.
    static CorvaneWebPage *warmPageLoading();
    // The same page, once, for a caller that loads nothing in it before warmUpEnded.
    static CorvaneWebPage *takeWarmPageLoading();

    ~CorvaneWebPage() override;

    void setDecider(Decider decider) { m_decider = std::move(decider); }
    // Stops every further decision (after a page has acted on a marker, or
    // its pane let it go); marker addresses stay refused.
    void clearDecider()
    {
        m_decider = nullptr;
        m_rules.stop();
    }

    // The addresses that make the page act, and what they do. isMarker sees
    // the fully encoded absolute address; act runs once per page, outside the
    // engine's callback, for a marker the partner's own document started.
    struct Markers {
        QUrl partnerBase;
        std::function<bool(const QString &address)> isMarker;
        std::function<void(const QUrl &url)> act;
    };
    void setMarkers(Markers markers)
    {
        m_markers = std::move(markers);
        m_rules.setPartnerBase(m_markers.partnerBase);
    }
    // Loads url as the application's own load (no document starts it), at once.
    void loadFromApplication(const QUrl &url);
    // The same for an HTML text whose links resolve against baseUrl.
    void loadHtmlFromApplication(const QString &html, const QUrl &baseUrl);
    // The application's own move in the page's history (Back, Forward, Reload).
    void moveFromApplication(WebAction action);
    // For a main-frame request of url the engine names a redirect: whether its
    // history record shows the main frame going to an entry it holds
    // (MarkerRules::mainFrameMovesInHistory); the other types tell by themselves.
    bool mainFrameMovingInHistory(const QUrl &url) const;

    // The engine's report of a main-frame request, before it goes out: true
    // when it is a marker (then it is never loaded), acting when the rules let it.
    bool markerRequest(const MarkerRules::Request &request);
    // Whether url is one of the partner's markers (on its origin or in the application's scheme).
    bool isMarkerAddress(const QUrl &url) const;
    // Where a marker's request is sent instead of the wire: the navigation
    // ends there, cancelled, and the page that asked stays.
    static QUrl cancelledUrl();

    // Script dialogs seen so far (for tests), as far as they were logged:
    // "alert: text", "confirm: text", ...
    QStringList dialogs() const { return m_dialogs; }
    // Lines a page may cause per document, and in its whole life; the rest
    // are counted, and the count logged once when the page goes.
    static constexpr int MaxScriptLines = 20;
    static constexpr int MaxPageLines = 100;
    // A line the page caused: to the trace log, or the console only; false
    // when the allowance is spent (the line is counted, not written).
    bool logLine(const QString &text, unsigned level);
    bool consoleLine(const QString &text);

signals:
    // loadingChanged of the loads the page was given (the warm-up's blank load is none).
    void loadChanged(const QWebEngineLoadingInfo &info);
    // The engine told of the warm-up's blank load's end: a load may start in the page.
    void warmUpEnded();

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    void noteDialog(const QString &kind, const QString &text);
    // Whether one more line may be logged for this document.
    bool takeScriptLine();
    void flushDroppedLines(bool last);
    void newDocument();
    // Acts on or refuses a marker as the rules decided; false when url is no marker.
    bool decideMarker(const QUrl &url, MarkerRules::Verdict verdict);
    void refuseInitiator(const QUrl &initiator);
    // A marker the check let go whose load ended without the engine's report
    // of its request: refused and logged.
    void noteUnreported(const QUrl &url);
    // Tells the rules of a document that took the main frame since the last look.
    void noteCommits();
    void act(const QUrl &url);
    Decider m_decider;
    Markers m_markers;
    QStringList m_dialogs;
    QWebEngineUrlRequestInterceptor *m_interceptor = nullptr;
    MarkerRules m_rules;
    // The last marker the check let go on to its request, until the engine reports that request.
    QUrl m_unreported;
    // The engine's record of the main frame's document when last looked at.
    struct CommitStamp {
        int index = -1;
        int count = 0;
        QUrl url;
        QDateTime stamped;
        bool operator==(const CommitStamp &) const = default;
    };
    CommitStamp m_commit;
    MarkerRules::HistoryRecord historyRecord() const;
    // The record when the engine last reported a frame's own back or forward.
    std::optional<MarkerRules::HistoryRecord> m_frameMove;
    // The blank load of warmUp() has not been told to have ended.
    bool m_warmUpLoad = false;
    int m_scriptLines = 0;
    int m_pageLines = 0;
    int m_droppedLines = 0;
    bool m_documentCounted = false;   // its document's allowance has been given
};

class WebPane : public QWidget {
    Q_OBJECT
public:
    explicit WebPane(QWidget *parent = nullptr);
    ~WebPane() override;

    // A new view and page for url (the previous view goes); the view is added
    // only once this first load has finished.
    void load(const QUrl &url);
    // The same for an HTML text whose links resolve against baseUrl.
    void loadHtml(const QString &html, const QUrl &baseUrl);
    // Removes the view (the page disappears) and stops any wait.
    void clear();

    // Busy indicator on, message off (a page that waits for its own request).
    void startSpinning();
    void stopSpinning();
    // Shows message with a Retry button; Retry runs retry (or reloads the last address).
    void showFailure(const QString &message, std::function<void()> retry = {});

    void setDecider(CorvaneWebPage::Decider decider);
    void setMarkers(CorvaneWebPage::Markers markers);
    // How long the first load may take before it counts as failed.
    void setFirstLoadTimeout(int ms) { m_timeoutMs = ms; }
    // How long the first pane waits for the engine's word that the warm-up's
    // blank load ended before it lets that page go and loads in one of its own.
    static constexpr int WarmPageWaitMs = 2000;
    // For tests that must see the warm page taken on a loaded machine (0: WarmPageWaitMs).
    static void setWarmPageWaitForTesting(int ms);
    // For tests whose pages may take longer on a loaded machine than the
    // panes allow: every pane's time-out (0: each pane's own).
    static void setFirstLoadTimeoutForTesting(int ms);
    // Reload (a few times at most) when the page's renderer process dies.
    void setReloadOnCrash(bool reload) { m_reloadOnCrash = reload; }

    CorvaneWebPage *page() const { return m_page; }
    QWebEngineView *view() const { return m_view; }
    // The window the view lives in (nullptr until the first load starts); a
    // window of the application's own, not a child of the pane.
    QWidget *viewWindow() const { return m_window; }
    // Whether the first document has arrived and the view is shown (its
    // window is on screen only while the pane is).
    bool isWebShown() const;
    bool isSpinning() const;
    bool isShowingFailure() const;
    QString failureText() const;
    QPushButton *retryButton() const { return m_retry; }

signals:
    // The page of a first load, made or taken from the warm-up, just before its load starts.
    void pageMade(CorvaneWebPage *page);
    void firstLoadFinished();
    void firstLoadFailed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Starts a first load: a new view and page (the warm-up's, its load
    // waiting for its blank end within WarmPageWaitMs), then start runs on it.
    void startFirstLoad(std::function<void(CorvaneWebPage *)> start);
    // A new view showing page, or a page of its own.
    void makeView(CorvaneWebPage *page);
    void startLoad();
    // The bound passed without the word: the load goes to a page of its own.
    void warmPageUntold();
    void stopWaitingForWarmPage();
    void firstLoadEnded(bool ok, const QString &failureKey = QString());
    void loadingChanged(const QWebEngineLoadingInfo &info);
    // Lays the view's window over the view area, or hides it when the view
    // or the pane is not on screen; now, or once the pending events are done.
    void placeViewWindow();
    void placeViewWindowSoon();
    void placeBeneath();
    QRect shownViewArea() const;
    // Watches the view area and every widget above it (moves, resizes, showing, hiding, reparenting).
    void watchAncestors();
    // Asks the page whether its main document has arrived.
    void probeDocument();

    QProgressBar *m_spinning = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_retry = nullptr;
    QWidget *m_viewHolder = nullptr;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_overWindow;   // the window the view's window lies over
    QList<QPointer<QWidget>> m_watched;
    bool m_placePending = false;
    QWebEngineView *m_view = nullptr;
    CorvaneWebPage *m_page = nullptr;
    QTimer *m_timeout = nullptr;
    QTimer *m_probe = nullptr;
    QTimer *m_warmWait = nullptr;   // the bound on the wait for the warm page
    QMetaObject::Connection m_warmEnded;
    QElapsedTimer m_warmWaited;   // since the first load was asked for
    std::function<void(CorvaneWebPage *)> m_start;   // the first load, until it starts
    CorvaneWebPage::Decider m_decider;
    CorvaneWebPage::Markers m_markers;
    std::function<void()> m_retryAction;
    std::function<void()> m_lastLoad;
    bool m_waitingFirstLoad = false;
    // The first load was shown before the engine gave its outcome: a failure
    // of that load (an HTTP error, say) still fails it.
    bool m_firstLoadOpen = false;
    bool m_drawingBeneath = false;   // the page loads, drawn beneath the pane's window
    int m_timeoutMs = 30000;
    bool m_reloadOnCrash = false;
    int m_crashReloads = 0;
};
