/*
 * Final page of the flow. It asks the partner for a print code for the current order and user,
 * downloads the agreement PDF with that code into the documents PDF folder, and opens it on the
 * desktop. Each appearance starts getPrintCode. The status label reports each step, and on failure
 * a Retry button appears that reruns the whole chain. Stale work is dropped in two ways:
 * dropPendingReplies discards print-code replies, and m_download discards download replies. Both
 * advance when the page hides or a new attempt starts. Finish posts RecycleComplete.
 */
#include "flows/RecycleResultViewController.h"
#include "core/base/AppDelegate.h"
#include "core/base/Localized.h"
#include "core/base/NotificationCenter.h"
#include "core/base/ZevLogSender.h"
#include "flows/RecycleDocument.h"
#include "platform/Platform.h"
#include "platform/Desktop.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryFile>
#include <memory>

namespace {
// Log text is cut to its first 1024 characters.
void log(const QString &text, unsigned level) { ZevLogSender::sharedInstance().addLog(text.left(1024), level); }
}   // namespace

RecycleResultViewController::RecycleResultViewController(QWidget *parent)
    : RecyclePage(QStringLiteral("RecycleResultViewController"), parent)
{
    m_title = addTitle(QStringLiteral("TitleLabel"), QStringLiteral("RecycleAgreement"));
    m_complete = makeLabel(this, QStringLiteral("RecycleProcessCompleteLabel"), 20, false);
    m_complete->setAlignment(Qt::AlignCenter);
    m_complete->setText(Localized::text(QStringLiteral("RecycleProcessFinished")));
    m_status = makeLabel(this, QStringLiteral("DocumentStatusLabel"), 16, false);
    m_status->setAlignment(Qt::AlignCenter);
    m_retry = new QPushButton(Localized::text(QStringLiteral("Retry")), this);
    m_retry->setObjectName(QStringLiteral("RetryButton"));
    // Retry stays hidden until setStatus reports a failure.
    m_retry->hide();
    // The stretch above pushes the completion text, status and retry row down toward the buttons.
    pageLayout()->addStretch(1);
    pageLayout()->addWidget(m_complete);
    pageLayout()->addWidget(m_status);
    auto *retryRow = new QHBoxLayout();
    retryRow->addStretch(1);
    retryRow->addWidget(m_retry);
    retryRow->addStretch(1);
    pageLayout()->addLayout(retryRow);
    m_previous = flowButton(this, QStringLiteral("PreviousButton"), QStringLiteral("Previous"), true);
    m_finish = flowButton(this, QStringLiteral("FinishButton"), QStringLiteral("RecycleFinish"), true);
    addButtonRow({m_previous, m_finish}, true);
    connect(m_retry, &QPushButton::clicked, this, [this] { getPrintCode(); });
    connect(m_finish, &QPushButton::clicked, this, [this] { finishedButtonPressed(); });
    connect(m_previous, &QPushButton::clicked, this, [this] { PreviousButtonClicked(); });
}

void RecycleResultViewController::viewWillAppear()
{
    m_finish->setFocus();
    getPrintCode();
}

void RecycleResultViewController::viewWillDisappear()
{
    // A reply for an earlier visit neither stores nor opens anything.
    dropPendingReplies();
    // Advancing the download number makes the callback of any download still running return
    // without storing or opening.
    ++m_download;
}

void RecycleResultViewController::setStatus(const QString &key, bool failed)
{
    m_status->setText(Localized::text(key));
    // Failures show in red with Retry visible; any other status uses the default colour and hides
    // Retry.
    m_status->setStyleSheet(failed ? QStringLiteral("color: rgb(249, 129, 114);") : QString());
    m_retry->setVisible(failed);
}

void RecycleResultViewController::getPrintCode()
{
    const AppDelegate &d = AppDelegate::shared();
    // Without a valid order and user ID no request is sent; the failure status lets the user retry
    // once the IDs exist.
    if (!RecycleRules::isId(d.orderID) || !RecycleRules::isId(d.userID)) {
        setStatus(QStringLiteral("Recycle_No_Order"), true);
        return;
    }
    // A new attempt, such as a Retry click, drops replies and downloads of any earlier attempt
    // before sending.
    dropPendingReplies();
    ++m_download;
    setStatus(QStringLiteral("RecycleDocumentLoading"), false);
    send(RecycleRules::PrintCodePath, RecycleRules::printCodeBody(d.orderID, d.userID), QStringLiteral("print code"),
         [this](const RecycleRules::Reply &reply) {
             const std::optional<QString> code =
                 reply.kind == RecycleRules::Reply::Accepted ? RecycleRules::printCode(reply.object) : std::nullopt;
             if (!code) {
                 // An accepted reply without a usable code gets its own log line.
                 if (reply.kind == RecycleRules::Reply::Accepted)
                     log(QStringLiteral("print code: none"), LogLevelError);
                 setStatus(QStringLiteral("RecyclePrintCodeFailed"), true);
                 return;
             }
             downloadPDF(*code);
         });
}

void RecycleResultViewController::downloadPDF(const QString &printCode)
{
    // The number taken here is compared in the callback, so only the latest download may store and
    // open its file.
    const quint64 download = ++m_download;
    const QUrl url = RecycleRules::exportUrl();
    log(QStringLiteral("download agreement from %1").arg(url.toString()), LogLevelInfo);
    QString problem;
    // Written beside its final place, moved there only when whole and checked.
    std::shared_ptr<QTemporaryFile> file = RecycleDocument::newDownload(&problem);
    if (!file) {
        log(QStringLiteral("agreement not stored: %1").arg(problem), LogLevelError);
        setStatus(QStringLiteral("RecycleDocumentFailed"), true);
        return;
    }
    PartnerRequest::postFormToFile(
        url, RecycleRules::exportForm(printCode), file->fileName(), RecycleDocument::MaxBytes, this,
        [this, download, file](const PartnerRequest::Result &reply) {
            if (download != m_download) return;
            QString problem;
            // Checks run in order, and the first problem found is reported: transport, status,
            // empty body, then flushing the local file.
            if (!reply.transportOk) problem = reply.problem();
            // Only a 200 carries the whole document; a 206 is a part of it.
            else if (reply.httpStatus != 200) problem = QStringLiteral("HTTP status %1").arg(reply.httpStatus);
            else if (reply.bodySize == 0) problem = QStringLiteral("empty reply");
            else if (!file->flush())
                problem = QStringLiteral("the download cannot be written: %1").arg(file->errorString());
            RecycleDocument::Stored stored;
            if (problem.isEmpty()) {
                // The stored name comes from the reply's Content-Disposition, otherwise from the
                // reply address; place() checks it and the content before moving the file.
                stored = RecycleDocument::place(RecycleDocument::suggestedFileName(reply.contentDisposition, reply.url),
                                                file->fileName());
                problem = stored.problem;
            }
            if (!problem.isEmpty()) {
                log(QStringLiteral("agreement not stored: %1").arg(problem), LogLevelError);
                setStatus(QStringLiteral("RecycleDocumentFailed"), true);
                return;
            }
            log(QStringLiteral("agreement stored in the PDF folder (%1 bytes)").arg(reply.bodySize), LogLevelInfo);
            // The desktop service may be absent, which counts as failing to open the document.
            Desktop *desktop = Platform::find<Desktop>();
            if (!desktop || !desktop->openUrl(QUrl::fromLocalFile(stored.path))) {
                log(QStringLiteral("agreement not opened"), LogLevelError);
                setStatus(QStringLiteral("RecycleDocumentNotOpened"), true);
                return;
            }
            // The document is stored and opened; the status reports success and Retry is hidden.
            setStatus(QStringLiteral("RecycleDocumentOpened"), false);
        },
        60000);
}

void RecycleResultViewController::finishedButtonPressed()
{
    // Finishing posts the same RecycleComplete notification that ends the recycle elsewhere in the
    // flow.
    NotificationCenter::defaultCenter().post(QStringLiteral("RecycleComplete"));
}
