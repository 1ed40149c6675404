/*
 * Shows a two-column news table (date, underlined title) seeded with one article that points at
 * the configured official web site. Header clicks re-sort m_articles itself and redraw the table
 * through reload, so a row number always indexes m_articles in its current order. Clicks on cells
 * and clicks on the empty area below the rows both reach tableItemClicked, which logs them and
 * opens the title's link through the replaceable opener.
 */
#include "core/app/HomePageViewController.h"
#include "core/base/Localized.h"
#include "core/base/Settings.h"
#include "core/base/ZevLogSender.h"
#include "platform/Platform.h"
#include "platform/Desktop.h"
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Shared by every instance; setUrlOpener writes it and tableItemClicked reads it on each click.
std::function<void(const QUrl &)> g_opener;   // empty: the platform's browser
}

void HomePageViewController::setUrlOpener(std::function<void(const QUrl &)> opener) { g_opener = std::move(opener); }

HomePageViewController::HomePageViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HomePageViewController"));
    auto *layout = new QVBoxLayout(this);
    m_title = new QLabel(Localized::text(QStringLiteral("News_Page_Title")), this);
    QFont f = m_title->font();
    f.setPointSize(22);
    f.setBold(true);
    m_title->setFont(f);
    m_table = new QTableWidget(0, 2, this);
    m_table->setHorizontalHeaderLabels(
        {Localized::text(QStringLiteral("Date")), Localized::text(QStringLiteral("Title"))});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_title);
    layout->addWidget(m_table, 1);
    connect(m_table, &QTableWidget::cellClicked, this, [this](int r, int c) { tableItemClicked(r, c); });
    // The header sorts; the rows are ours, so the table itself does not. A
    // click on the header selects no column, as in a sorting table.
    QObject::disconnect(m_table->horizontalHeader(), SIGNAL(sectionPressed(int)), m_table, SLOT(selectColumn(int)));
    QObject::disconnect(m_table->horizontalHeader(), SIGNAL(sectionEntered(int)), m_table, SLOT(_q_selectColumn(int)));
    m_table->horizontalHeader()->setSectionsClickable(true);
    m_table->horizontalHeader()->setSortIndicatorShown(true);
    // Section -1 shows no indicator at first, so the rows keep their insertion order until the
    // operator picks a column.
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    connect(m_table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) { sortDescriptorsDidChange(column, order); });
    // A click below the last row hits no cell; it is logged all the same.
    m_table->viewport()->installEventFilter(this);

    const QDateTime when(QDate(2019, 9, 23), QTime(21, 0), Qt::LocalTime);
    m_articles << ArticleObject(double(when.toSecsSinceEpoch()), Localized::text(QStringLiteral("Official_Website")),
                                Settings::instance().officialWebSite);
    reload();
}

void HomePageViewController::setTestDataArray(const QList<ArticleObject> &articles)
{
    m_articles = articles;
    reload();
}

void HomePageViewController::sortDescriptorsDidChange(int column, Qt::SortOrder order)
{
    // Only the two data columns sort; any other section, such as -1 when the indicator is cleared,
    // leaves the rows as they are.
    if (column != 0 && column != 1) return;
    const auto less = [column](const ArticleObject &a, const ArticleObject &b) {
        return column == 0 ? a.dateWithTimeInterval() < b.dateWithTimeInterval() : a.title() < b.title();
    };
    // Descending swaps the arguments instead of negating the result, which keeps the comparison
    // strict, so stable_sort still leaves equal dates or titles in their previous relative order.
    if (order == Qt::AscendingOrder) std::stable_sort(m_articles.begin(), m_articles.end(), less);
    else
        std::stable_sort(m_articles.begin(), m_articles.end(),
                         [&less](const ArticleObject &a, const ArticleObject &b) { return less(b, a); });
    reload();
}

void HomePageViewController::reload()
{
    // The row count follows the list and every item is replaced, so no row is left over from a
    // longer earlier list; the table takes ownership of each new item.
    m_table->setRowCount(int(m_articles.size()));
    for (int r = 0; r < m_articles.size(); ++r) {
        const ArticleObject &a = m_articles.at(r);
        // The stored double is truncated to whole seconds and shown in local time, so fractions of
        // a second never show.
        const QDateTime when = QDateTime::fromSecsSinceEpoch(qint64(a.dateWithTimeInterval()));
        m_table->setItem(r, 0, new QTableWidgetItem(when.toString(QStringLiteral("MM/dd HH:mm"))));
        auto *title = new QTableWidgetItem(a.title());
        QFont f = title->font();
        f.setUnderline(true);
        title->setFont(f);
        title->setForeground(palette().color(QPalette::Link));
        title->setToolTip(a.link());
        m_table->setItem(r, 1, title);
    }
}

void HomePageViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only shows the program causes, such as switching to this page, are logged; spontaneous ones
    // from the window system are not.
    if (!event->spontaneous()) ZevLogSender::sharedInstance().addLog(QStringLiteral("Home View Did Appear"), 1);
}

bool HomePageViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // Only a left-button release on empty viewport space is reported, with row -1; releases
        // over a cell are left to cellClicked, so one click is never logged twice. columnAt gives
        // -1 when x lies right of the last column.
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && !m_table->indexAt(at).isValid())
            tableItemClicked(-1, m_table->columnAt(at.x()));
    }
    // Returning the base result lets the viewport still handle the release itself.
    return QWidget::eventFilter(watched, event);
}

void HomePageViewController::tableItemClicked(int row, int column)
{
    ZevLogSender::sharedInstance().addLog(
        QStringLiteral("Home View Table Clicked Row: %1 ,Cokumn: %2").arg(row).arg(column), 1);
    // Every click is logged, but only a title cell of an existing row opens anything; row -1 from
    // the event filter and date-column clicks stop here.
    if (column != 1 || row < 0 || row >= m_articles.size()) return;
    const QUrl url(m_articles.at(row).link());
    // A link that parses to an invalid or empty URL opens nothing.
    if (!url.isValid() || url.isEmpty()) return;
    if (g_opener) g_opener(url);
    else Platform::desktop().openUrl(url);
}
