#pragma once
// The home page: a small news table with one fixed article, the product's
// official web site; clicking a title opens its link in the browser.
#include <QWidget>
#include <QString>
#include <QList>
#include <QUrl>
#include <functional>

class QTableWidget;
class QLabel;

class ArticleObject {
public:
    ArticleObject(double dateWithTimeInterval, const QString &title, const QString &link)
        : m_date(dateWithTimeInterval),
          m_title(title),
          m_link(link)
    {
    }
    double dateWithTimeInterval() const { return m_date; }
    QString title() const { return m_title; }
    QString link() const { return m_link; }

private:
    double m_date;
    QString m_title;
    QString m_link;
};

class HomePageViewController : public QWidget {
    Q_OBJECT
public:
    explicit HomePageViewController(QWidget *parent = nullptr);

    QList<ArticleObject> testDataArray() const { return m_articles; }
    void setTestDataArray(const QList<ArticleObject> &articles);
    QTableWidget *ArticleTableView() const { return m_table; }
    // The row and column the operator clicked (row -1: below the last row).
    void tableItemClicked(int row, int column);
    // The operator sorted by a column's header: the rows in that order (date
    // or title; equal keys keep their order), the table drawn again.
    void sortDescriptorsDidChange(int column, Qt::SortOrder order);

    // Replaces how a link opens (tests); an empty opener restores the
    // platform's default browser.
    static void setUrlOpener(std::function<void(const QUrl &)> opener);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reload();
    QLabel *m_title = nullptr;
    QTableWidget *m_table = nullptr;
    QList<ArticleObject> m_articles;
};
