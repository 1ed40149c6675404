#pragma once
// The test list (left column of the main split view) and the four result
// reporters every item page records its result through.
//
// The class lives in core/base (not core/app) so that item pages and flow
// pages, which link below the application library, can call the reporters.
#include <QWidget>
#include <QAbstractListModel>
#include <QVariantMap>

class QListView;
class QWidget;

// Rows of the list: allKeys minus the last four (never shown). The model only
// reads the shared state; the row count is a snapshot taken by refresh(), so
// views never see a count that changes under them.
class TestListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Re-reads allKeys: a reset when the number of rows changed, a redraw otherwise.
    void refresh();
    // Rows as allKeys gives them now (entries minus 4, never below 0).
    static int visibleRowsOfKeys();

private:
    int m_rows = 0;
};

class TableViewController : public QWidget {
    Q_OBJECT
public:
    explicit TableViewController(QWidget *parent = nullptr);

    // Result reporters. Each takes an item key; main thread only.
    static void NotTestedBox(const QString &key);
    static void checkbox(const QString &key);
    static void failbox(const QString &key);
    static void NotAvailableBox(const QString &key);

    // Reply handlers of the exam update (14) and exam end (17).
    static void updateAPIReplied(const QVariantMap &reply, const QVariant &identifier);
    static void examEndAPIReplied(const QVariantMap &reply, const QVariant &identifier);

    // The bodies the reporters send (exposed for tests and for the result page).
    static QVariantMap examUpdateBody(int code, int result);
    static QVariantMap examEndBody();

    QListView *menuTable() const { return m_table; }
    TestListModel *model() const { return m_model; }
    bool canEnable() const { return m_canEnable; }
    int selectedRow() const;

    // Notification handlers.
    void updateTable();
    void setSelectedTableRow();
    void enableTable(const QVariantMap &userInfo);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tableViewSelectionDidChange();
    static void report(const QString &key, int value);
    static void handleReply(const QVariantMap &reply);

    QListView *m_table = nullptr;
    TestListModel *m_model = nullptr;
    QWidget *m_fade = nullptr;   // the veil over a dimmed list
    bool m_canEnable = true;
};
