/*
 * Runs the test list beside the tab view: TestListModel reads each row's key and status from
 * AppDelegate, and TableViewController turns a selected row into a tab number that it posts. Its
 * static reporters set a row's status and queue the result to the service. Notifications drive the
 * list: "arrayUpdated" refreshes the model, and "SelectedRowUpdated" selects a row. That selection
 * fires the selection handler, which posts the row's tab number. "enableTable" adds or removes a
 * veil over the list. Replies from the service that do not succeed end in a modal alert.
 */
#include "core/base/TableViewController.h"
#include "core/base/ServiceReply.h"
#include "core/base/AppDelegate.h"
#include "core/base/Alerts.h"
#include "core/base/ApiError.h"
#include "core/base/CustomAPI.h"
#include "core/base/DeviceFactsAccess.h"
#include "core/base/Localized.h"
#include "core/base/NotificationCenter.h"
#include "core/base/ResultOutbox.h"
#include "core/base/TabViewController.h"
#include "core/base/TableRowToTabNum.h"
#include "core/base/ZevLogSender.h"
#include <QEvent>
#include <QHash>
#include <QIcon>
#include <QItemSelectionModel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {
const QString kSeparator = QStringLiteral("separator");

// The list follows the item on show while auto-run moves on. On every scroll
// the view asks the window system where the pointer is (a round trip that
// waits for a busy display server), only to update the hover under it: asked
// only while the pointer is over the list.
class MenuListView : public QListView {
public:
    using QListView::QListView;

protected:
    // Skipping the base handler while the pointer is elsewhere only skips the hover update; the
    // scroll itself still moves the viewport.
    void verticalScrollbarValueChanged(int value) override
    {
        if (viewport()->underMouse()) QListView::verticalScrollbarValueChanged(value);
    }
};

bool isHiddenPageRow(const QString &key)
{
    // These rows keep their place in allKeys but get no text or icon and a zero height in data(),
    // so they take no room in the list.
    return key == QLatin1String("ContactPage") || key == QLatin1String("WarrantyPage");
}

// Status icons: the bundle's "pass", "fail", "NotAvailableIcon", "unchecked".
QIcon statusIcon(int status)
{
    // One pixmap is drawn per status value and reused for every later call; the cache is a
    // function-local static shared by all lists.
    static QHash<int, QIcon> cache;
    if (cache.contains(status)) return cache.value(status);
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill;
    switch (status) {
    case 1: fill = QColor(143, 226, 149); break;
    case 0: fill = QColor(249, 129, 114); break;
    case -2: fill = QColor(69, 165, 224); break;
    default: fill = QColor(200, 200, 200); break;
    }
    p.setPen(QPen(fill.darker(130), 1.5));
    // Status -1 is drawn as a white disc with a grey rim and no mark; any status other than 1, 0
    // and -2 gets the grey colour.
    p.setBrush(status == -1 ? QBrush(Qt::white) : QBrush(fill));
    p.drawEllipse(QRectF(2, 2, 16, 16));
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (status == 1) {
        p.drawPolyline(QPolygonF({QPointF(6, 10.5), QPointF(9, 13.5), QPointF(14.5, 7)}));
    } else if (status == 0) {
        p.drawLine(QPointF(7, 7), QPointF(13, 13));
        p.drawLine(QPointF(13, 7), QPointF(7, 13));
    } else if (status == -2) {
        p.drawLine(QPointF(6.5, 10), QPointF(13.5, 10));
    }
    p.end();
    cache.insert(status, QIcon(pm));
    return cache.value(status);
}

// Draws the selection as an inset rounded rectangle, like the list's row view.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        if (opt.state & QStyle::State_Selected) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(opt.rect).adjusted(2, 2, -2, -2), 2, 2);
            painter->fillPath(path, QColor::fromRgbF(0.4f, 0.4f, 0.4f));
            painter->setPen(QColor::fromRgbF(0.3f, 0.3f, 0.3f));
            painter->drawPath(path);
            painter->restore();
            // Clearing the selected flag stops the base delegate from painting its own highlight
            // over the rounded one; the text turns white to stay readable on the dark fill.
            opt.state &= ~QStyle::State_Selected;
            opt.palette.setColor(QPalette::Text, Qt::white);
        }
        // Separator rows draw only a centred line and return before the base paint, so they show
        // no text or icon.
        if (index.data(Qt::UserRole).toString() == kSeparator) {
            painter->save();
            painter->setPen(QColor(210, 210, 210));
            const int y = opt.rect.center().y();
            painter->drawLine(opt.rect.left() + 4, y, opt.rect.right() - 4, y);
            painter->restore();
            return;
        }
        QStyledItemDelegate::paint(painter, opt, index);
    }
};

}   // namespace

// ---------------------------------------------------------------- model

int TestListModel::visibleRowsOfKeys() { return qMax(0, int(AppDelegate::shared().allKeys.size()) - 4); }

// A flat list: an index that has a parent has no rows below it.
int TestListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }

QVariant TestListModel::data(const QModelIndex &index, int role) const
{
    const AppDelegate &d = AppDelegate::shared();
    const int row = index.row();
    // m_rows changes only in refresh(), so allKeys can shrink before the model hears of it; the
    // second bound keeps at() in range in between.
    if (!index.isValid() || row < 0 || row >= m_rows || row >= d.allKeys.size()) return {};
    const QString &key = d.allKeys.at(row);
    switch (role) {
    case Qt::UserRole: return key;
    case Qt::DisplayRole:
        if (key == kSeparator || isHiddenPageRow(key)) return {};
        return Localized::text(key);
    case Qt::DecorationRole: {
        if (key == kSeparator || isHiddenPageRow(key)) return {};
        // Only the statuses 1, 0, -2 and -1 get an icon; any other value leaves the row without
        // one.
        const int s = d.rowStatus(row);
        if (s == 1 || s == 0 || s == -2 || s == -1) return statusIcon(s);
        return {};
    }
    case Qt::SizeHintRole:
        // Heights give separators 5 px, hidden page rows 0 px and other rows 30 px; uniform item
        // sizes are off in the view so these differ per row.
        if (key == kSeparator) return QSize(10, 5);
        if (isHiddenPageRow(key)) return QSize(10, 0);
        return QSize(10, 30);
    // The raw status, for callers that need the number rather than the icon.
    case Qt::UserRole + 1: return d.rowStatus(row);
    default: return {};
    }
}

Qt::ItemFlags TestListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    const AppDelegate &d = AppDelegate::shared();
    const int row = index.row();
    // Separators can be clicked but not selected, so a click on one never changes the tab.
    if (row < d.allKeys.size() && d.allKeys.at(row) == kSeparator) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void TestListModel::refresh()
{
    // visibleRowsOfKeys() drops the last four keys and never goes below zero: 10 keys give 6 rows,
    // 3 keys give 0.
    const int rows = visibleRowsOfKeys();
    // A change in row count needs a reset; with the same count only the contents changed, so every
    // row is marked changed to repaint its text and icon.
    if (rows != m_rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    } else if (m_rows > 0) {
        emit dataChanged(index(0), index(m_rows - 1));
    }
}

// ---------------------------------------------------------------- list

TableViewController::TableViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TableViewController"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_model = new TestListModel(this);
    m_table = new MenuListView(this);
    m_table->setObjectName(QStringLiteral("menuTable"));
    m_table->setModel(m_model);
    m_table->setItemDelegate(new RowDelegate(m_table));
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setIconSize(QSize(20, 20));
    m_table->setUniformItemSizes(false);
    m_table->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_table);
    // Sets m_rows before the view is first shown; the model starts with whatever m_rows holds
    // until this first refresh.
    m_model->refresh();

    // Both user clicks and setSelectedTableRow() reach tableViewSelectionDidChange() through this
    // signal.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewSelectionDidChange(); });
    // Resets replace the selection model's contents; keep following it.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_table->clearSelection(); });

    auto &nc = NotificationCenter::defaultCenter();
    nc.addObserver(this, QStringLiteral("arrayUpdated"), [this](const QVariantMap &) { updateTable(); });
    nc.addObserver(this, QStringLiteral("SelectedRowUpdated"), [this](const QVariantMap &) { setSelectedTableRow(); });
    nc.addObserver(this, QStringLiteral("enableTable"), [this](const QVariantMap &u) { enableTable(u); });
    // The list starts enabled; enableTable() clears this flag when it adds the veil.
    m_canEnable = true;
}

int TableViewController::selectedRow() const
{
    const QModelIndexList sel = m_table->selectionModel()->selectedIndexes();
    // Single selection, so the first selected index is the only one; -1 when nothing is selected.
    return sel.isEmpty() ? -1 : sel.first().row();
}

void TableViewController::tableViewSelectionDidChange()
{
    AppDelegate &d = AppDelegate::shared();
    const int row = selectedRow();
    // While LockPanel is 1, selecting a row changes the list only and posts no tab number.
    if (d.LockPanel == 1) return;
    // With no selection the row is -1, which getTabNumWithTableRowNew() turns into -1.
    d.setTabNumberAndPost(TabViewController::getTabNumWithTableRowNew(row));
}

void TableViewController::setSelectedTableRow()
{
    const AppDelegate &d = AppDelegate::shared();
    if (!d.SelectedRow) return;
    const int r = *d.SelectedRow;
    // Rows beyond the model's current count are ignored, including rows that exist in allKeys but
    // are not shown.
    if (r < 0 || r >= m_model->rowCount()) return;
    if (r == selectedRow()) {
        // Already selected: its page is shown all the same (the recycle tab,
        // for one, may be in front of it).
        tableViewSelectionDidChange();
        return;
    }
    const QModelIndex idx = m_model->index(r);
    // ClearAndSelect fires selectionChanged, so the tab follows through
    // tableViewSelectionDidChange(); NoUpdate then moves the current index without touching that
    // selection.
    m_table->selectionModel()->select(idx, QItemSelectionModel::ClearAndSelect);
    m_table->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    // scrollTo moves the list even when the pointer is not over it; MenuListView skips only the
    // hover update.
    m_table->scrollTo(idx);
}

void TableViewController::updateTable() { m_model->refresh(); }

void TableViewController::enableTable(const QVariantMap &userInfo)
{
    // Only the look changes: a dimmed list still takes clicks. The list shows
    // through a light grey veil (the rows at 30 % over the page's grey), which
    // lets every click through.
    if (userInfo.value(QStringLiteral("bool")).toBool()) {
        m_canEnable = true;
        // Deleting the veil is enough; the event filter stays installed, and eventFilter() ignores
        // resizes while m_fade is null.
        delete m_fade;
        m_fade = nullptr;
    } else {
        m_canEnable = false;
        // A second disable while the veil exists changes nothing but the flag.
        if (!m_fade) {
            m_fade = new QWidget(m_table);
            m_fade->setObjectName(QStringLiteral("TableFade"));
            m_fade->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_fade->setAttribute(Qt::WA_StyledBackground);
            m_fade->setStyleSheet(QStringLiteral("background-color: rgba(211, 211, 211, 70%);"));
            // The veil is a child of the list and is sized to it once here; eventFilter() resizes
            // it on each later resize of the list.
            m_fade->setGeometry(m_table->rect());
            m_table->installEventFilter(this);
            m_fade->show();
            // raise() keeps the veil above the viewport, which is also a child of the list.
            m_fade->raise();
        }
    }
}

bool TableViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The event is never consumed; the list still handles its own resize.
    if (watched == m_table && m_fade && event->type() == QEvent::Resize) m_fade->setGeometry(m_table->rect());
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- reporters

void TableViewController::NotTestedBox(const QString &key)
{
    AppDelegate &d = AppDelegate::shared();
    // "arrayUpdated" is posted only when setRowStatus() returns true; nothing goes to the service
    // for a not-tested mark.
    if (d.setRowStatus(d.rowOfKey(key), -1)) NotificationCenter::defaultCenter().post(QStringLiteral("arrayUpdated"));
}

void TableViewController::checkbox(const QString &key) { report(key, 1); }
void TableViewController::failbox(const QString &key) { report(key, 0); }
void TableViewController::NotAvailableBox(const QString &key) { report(key, -2); }

void TableViewController::report(const QString &key, int value)
{
    AppDelegate &d = AppDelegate::shared();
    auto &nc = NotificationCenter::defaultCenter();
    d.setRowStatus(d.rowOfKey(key), value);
    // For -2 the notification waits until the result is queued (below); every other value redraws
    // the lists first.
    if (value != -2) nc.post(QStringLiteral("arrayUpdated"));

    // Built on the first report and kept for the life of the program.
    static const QMap<QString, int> codes = ItemCodes::reporterCodeTable();
    const int code = codes.value(key, -1);
    // Keys missing from the table and the cosmetics key (mapped to -1) only change the row;
    // nothing is queued for them.
    if (code != -1) {
        const QVariantMap update = examUpdateBody(code, value);
        const QVariantMap end = examEndBody();
        // In order through the outbox: the exam end leaves once the update
        // is answered, so the service never sees an item's end before its
        // result, and a result that does not reach the service waits and
        // goes again rather than being lost.
        ResultOutbox &outbox = ResultOutbox::shared();
        outbox.enqueue(key, 14, update, [update](const QVariantMap &reply) { updateAPIReplied(reply, update); });
        // ExamResult is set between the two enqueues, after the update is queued and before the
        // end.
        d.ExamResult[QString::number(code)] = value;
        outbox.enqueue(key, 17, end, [end](const QVariantMap &reply) { examEndAPIReplied(reply, end); });
    }
    if (value == -2) nc.post(QStringLiteral("arrayUpdated"));
}

QVariantMap TableViewController::examUpdateBody(int code, int result)
{
    const QVariantMap item{{QStringLiteral("EXAM_TIME"), 0},
                           {QStringLiteral("ITEM_ID"), code},
                           {QStringLiteral("REASON"), QString(QLatin1String(""))},
                           {QStringLiteral("RESULT"), result}};
    // The update body is the end body (token and serial) plus a one-item EXAM_ITEMS list with time
    // 0 and an empty reason.
    QVariantMap body = examEndBody();
    body.insert(QStringLiteral("EXAM_ITEMS"), QVariantList{item});
    return body;
}

QVariantMap TableViewController::examEndBody()
{
    const AppDelegate &d = AppDelegate::shared();
    // A null token or serial is sent as an empty string, so both fields are always strings in the
    // body.
    return QVariantMap{{QStringLiteral("EXAM_TOKEN"), d.ExamToken.isNull() ? QString(QLatin1String("")) : d.ExamToken},
                       {QStringLiteral("IMEI"), DeviceFactsAccess::serialNumber().isNull()
                                                    ? QString(QLatin1String(""))
                                                    : DeviceFactsAccess::serialNumber()}};
}

// The request body passed back with the reply is not used; both replies go to the same handler.
void TableViewController::updateAPIReplied(const QVariantMap &reply, const QVariant &) { handleReply(reply); }
void TableViewController::examEndAPIReplied(const QVariantMap &reply, const QVariant &) { handleReply(reply); }

void TableViewController::handleReply(const QVariantMap &reply)
{
    const QVariant result = reply.value(QStringLiteral("RESULT"));
    // A successful reply ends here with no log and no alert.
    if (ServiceReply::succeeded(reply)) return;
    ZevLogSender::sharedInstance().addLog(QStringLiteral("API Error: %1, show alert")
                                              .arg(result.isValid() ? result.toString() : QStringLiteral("(null)")),
                                          LogLevelError);
    AlertSpec spec;
    spec.message = Localized::text(QStringLiteral("ALERT_API_Fail_Title"));
    // When the reply has no result, the message for CustomAPI::TransportFailure is shown instead.
    spec.informativeText =
        ApiError::getErrorStringFromResponse(ServiceReply::result(reply).value_or(CustomAPI::TransportFailure));
    spec.buttons = QStringList{Localized::text(QStringLiteral("OK"))};
    // Modal, so control returns here only once the operator closes the alert.
    Alerts::runModal(spec);
}
