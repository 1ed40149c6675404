#pragma once
// The tab view without visible tabs (right side of the main split view): one
// page per tab item, shown by tab number. Lookups from rows and identifiers to
// tab indices are class-wide so that any page can use them.
//
// Use: create, addTabItem() for every page (identifier = its row key), then
// viewDidLoad() once after login (allKeys known). The main tab view drops the
// pages the exam does not list and keeps the partner recycle tab last.
// Lives in core/base because the partner recycle container (flows/) derives
// from it.
#include <QWidget>
#include <QStringList>
#include <functional>

class QStackedWidget;
class QTimer;

class TabViewController : public QWidget {
    Q_OBJECT
public:
    // The identifier of the partner recycle tab (always the last tab).
    static const QString RecycleTabIdentifier;

    explicit TabViewController(bool isMainTabView = true, QWidget *parent = nullptr);

    void addTabItem(const QString &identifier, QWidget *page);
    // A page made when its tab is first selected (or first asked for), so
    // that the tab view appears at once; until then the tab holds a blank.
    void addTabItem(const QString &identifier, std::function<QWidget *()> make);
    // Whether the page of a tab exists yet.
    bool isPageMade(int index) const;
    // Runs the tab set-up once (main tab view only; a container just loads).
    virtual void viewDidLoad();
    bool isLoaded() const { return m_loaded; }

    int count() const;
    int selectedIndex() const;
    QString identifierAt(int index) const;
    // The page, made now if its tab has not been shown yet.
    QWidget *pageAt(int index) const;
    QWidget *pageWithIdentifier(const QString &identifier) const;
    QStringList identifiers() const { return m_ids; }

    // Shows a tab now (the queued part of updateTab ends here). Once the page
    // has been on show for MakeAheadDelayMs with no other selection, the main
    // tab view makes the page of the next row in the test order, so that
    // showing it later costs only its showing; when the page is still on show
    // after as long again, the page after that one (MakeAheadPages at most,
    // one per turn).
    void selectTab(int index);
    static constexpr int MakeAheadDelayMs = 150;
    static constexpr int MakeAheadPages = 2;
    // The tab of the first row after the rows of the tab on show whose tab
    // is another (-1 when none).
    int nextTabInTestOrder() const;
    // The tabs of the rows after the tab on show, in the test order, each
    // once and none the tab on show; at most count of them.
    QList<int> nextTabsInTestOrder(int count) const;
    // Makes the page of the first row (the one shown first) before the tab
    // view appears; nothing else of the set-up runs.
    void makeFirstPageAhead();

    static int getTabNumWithTableRowNew(int row);
    static int getTabNumWithIdentifier(const QString &identifier);
    static int getTableRowWithIdentifier(const QString &key);
    // The class-wide tab list (identifiers of the main tab view's tabs).
    static QStringList tabList();

    void updateTab();

protected:
    virtual void viewWillAppear();
    virtual void viewDidAppear();
    void showEvent(QShowEvent *event) override;
    void removeTab(int index, bool deletePage);

private:
    void markMissingItemsNotAvailable();
    void appendTab(const QString &identifier, QWidget *page, std::function<QWidget *()> make);
    QWidget *ensurePage(int index) const;
    void makeNextPageWhenIdle();
    void selectRequestedTabSoon();

    QTimer *m_makeAhead = nullptr;
    QTimer *m_showMade = nullptr;

    QStackedWidget *m_stack = nullptr;
    QStringList m_ids;
    mutable QList<std::function<QWidget *()>> m_makers;   // per tab; empty once its page exists
    bool m_main = true;
    bool m_loaded = false;
    static QStringList s_tabList;
};
