#include "core/base/Alerts.h"
#include "core/base/Redaction.h"
#include "core/base/ZevLogSender.h"
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QEvent>
#include <algorithm>
#include <memory>

namespace {
struct OpenSheet {
    QPointer<QWidget> page;
    QPointer<QMessageBox> box;
    AlertSpec spec;
    std::function<void(int)> completion;
    bool done = false;
};

Alerts::Responder g_responder;
QList<AlertSpec> g_history;
QList<std::shared_ptr<OpenSheet>> g_sheets;
QList<QPointer<QMessageBox>> g_modal;   // open modal alerts, innermost last
bool g_ending = false;

QStringList buttonsOf(const AlertSpec &spec)
{
    return spec.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : spec.buttons;
}

int execBox(QMessageBox &box, const QStringList &buttons)
{
    QList<QAbstractButton *> made;
    for (const QString &title : buttons)
        made << box.addButton(title, made.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    box.setDefaultButton(qobject_cast<QPushButton *>(made.first()));
    box.exec();
    const int idx = made.indexOf(box.clickedButton());
    return idx < 0 ? Alerts::Stopped : Alerts::FirstButton + idx;
}

void finish(const std::shared_ptr<OpenSheet> &s, std::optional<int> answer)
{
    if (s->done) return;
    s->done = true;
    g_sheets.removeAll(s);
    if (s->box) {
        // Off the screen now: a deferred delete waits for the event loop it
        // was asked in, and the quit's waits run in loops of their own.
        s->box->hide();
        s->box->deleteLater();
    }
    // Only an answer given while the page is still on screen (its item the
    // current one) runs the completion: a late answer acts on no later page.
    if (answer && s->page && s->page->isVisible() && s->completion) s->completion(*answer);
}

// Watches the page so that a hidden or destroyed page ends its sheets silently.
class PageWatcher : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (ev->type() == QEvent::Hide) Alerts::endSheets(qobject_cast<QWidget *>(obj));
        return false;
    }
};
}   // namespace

namespace {
// An alert shows at most a bounded text, whatever a service sent.
AlertSpec boundedSpec(AlertSpec spec)
{
    spec.message = Redaction::bounded(spec.message, Redaction::MaxAlertChars);
    spec.informativeText = Redaction::bounded(spec.informativeText, Redaction::MaxAlertChars);
    spec.accessoryText = Redaction::bounded(spec.accessoryText, Redaction::MaxAlertChars);
    return spec;
}

// The informative area: the accessory text large and bold, then the informative text.
void setInformative(QMessageBox &box, const AlertSpec &spec)
{
    if (spec.accessoryText.isEmpty()) {
        box.setInformativeText(spec.informativeText);
        return;
    }
    box.setTextFormat(Qt::RichText);
    QString html = QStringLiteral("<p align=\"center\" style=\"font-size:%1pt; font-weight:bold;\">%2</p>")
                       .arg(spec.accessoryPointSize)
                       .arg(spec.accessoryText.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>")));
    if (!spec.informativeText.isEmpty()) html += QStringLiteral("<p>%1</p>").arg(spec.informativeText.toHtmlEscaped());
    box.setInformativeText(html);
    // The answer to confirm stays on its line (a model name, "2019 Week 42"), in a field at least
    // 500 points wide: the box's own width would wrap it after its first word.
    QFont big = box.font();
    big.setPointSize(spec.accessoryPointSize);
    big.setBold(true);
    int width = 500;
    for (const QString &line : spec.accessoryText.split(QLatin1Char('\n')))
        width = std::max(width, QFontMetrics(big).horizontalAdvance(line) + 24);
    width = std::min(width, 1200);
    for (QLabel *label : box.findChildren<QLabel *>())
        if (label->text() == html) label->setMinimumWidth(width);
}
}   // namespace

int Alerts::runModal(const AlertSpec &specIn)
{
    const AlertSpec spec = boundedSpec(specIn);
    if (g_ending && spec.closeAfterMs <= 0) {
        ZevLogSender::sharedInstance().addLog(
            QStringLiteral("Alert not shown, the application is ending: %1").arg(spec.message), LogLevelWarning);
        return Stopped;
    }
    g_history.append(spec);
    if (g_responder) {
        if (auto a = g_responder(spec)) return *a;
    }
    QMessageBox box;
    box.setText(spec.accessoryText.isEmpty() ? spec.message : spec.message.toHtmlEscaped());
    setInformative(box, spec);
    // A promised bound: a coarse timer may close it a twentieth early or late.
    if (spec.closeAfterMs > 0) QTimer::singleShot(spec.closeAfterMs, Qt::PreciseTimer, &box, [&box] { box.done(0); });
    g_modal.append(&box);
    const int answer = execBox(box, buttonsOf(spec));
    g_modal.removeAll(&box);
    return answer;
}

void Alerts::setApplicationEnding(bool ending)
{
    g_ending = ending;
    if (ending) closeOpen();
}

void Alerts::closeOpen()
{
    // Each returns from its own loop once the handler that runs inside it has.
    for (const QPointer<QMessageBox> &box : std::as_const(g_modal))
        if (box) box->done(0);
    const auto sheets = g_sheets;
    for (const auto &s : sheets) finish(s, std::nullopt);
}

void Alerts::beginSheet(QWidget *page, const AlertSpec &specIn, std::function<void(int)> completion)
{
    if (g_ending) return;   // nobody left to answer: it runs nothing, as an ended sheet
    AlertSpec spec = boundedSpec(specIn);
    spec.sheet = true;
    g_history.append(spec);
    auto s = std::make_shared<OpenSheet>();
    s->page = page;
    s->spec = spec;
    s->completion = std::move(completion);
    g_sheets.append(s);
    if (page && !page->isVisible()) {
        // Its item is not the current one (the page left before this came):
        // nothing to ask.
        finish(s, std::nullopt);
        return;
    }
    if (page) {
        QObject::connect(page, &QObject::destroyed, [s] { finish(s, std::nullopt); });
        if (!page->property("_corvaneSheetWatch").toBool()) {
            page->setProperty("_corvaneSheetWatch", true);
            page->installEventFilter(new PageWatcher(page));
        }
    }
    if (g_responder) {
        if (auto a = g_responder(spec)) {
            const int answer = *a;
            QTimer::singleShot(0, [s, answer] { finish(s, answer); });
        }
        return;
    }
    auto *box = new QMessageBox(page);
    box->setWindowModality(Qt::WindowModal);
    box->setText(spec.accessoryText.isEmpty() ? spec.message : spec.message.toHtmlEscaped());
    setInformative(*box, spec);
    QList<QAbstractButton *> made;
    for (const QString &title : buttonsOf(spec))
        made << box->addButton(title, made.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    s->box = box;
    QObject::connect(box, &QMessageBox::buttonClicked, box, [s, made](QAbstractButton *b) {
        const int idx = made.indexOf(b);
        finish(s, idx < 0 ? Alerts::Stopped : Alerts::FirstButton + idx);
    });
    box->open();
}

void Alerts::endSheets(QWidget *page)
{
    const auto sheets = g_sheets;
    for (const auto &s : sheets)
        if (s->page == page || !s->page) finish(s, std::nullopt);
}

void Alerts::setResponder(Responder responder) { g_responder = std::move(responder); }
QList<AlertSpec> Alerts::history() { return g_history; }
void Alerts::clearHistory() { g_history.clear(); }
int Alerts::openSheetCount() { return g_sheets.size(); }

bool Alerts::sheetOpen(const QWidget *page)
{
    return page && std::any_of(g_sheets.cbegin(), g_sheets.cend(), [page](const auto &s) { return s->page == page; });
}

bool Alerts::answerOpenSheet(int answer)
{
    if (g_sheets.isEmpty()) return false;
    finish(g_sheets.first(), answer);
    return true;
}
