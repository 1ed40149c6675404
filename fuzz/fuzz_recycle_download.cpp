// The recycling partner's agreement download: a Content-Disposition header,
// an address and a body. A name that is kept is one plain PDF file name, and
// only a whole PDF document (its header first, its end-of-file marker last)
// is stored, inside the PDF folder.
#include "fuzz/FuzzSupport.h"
#include "flows/RecycleDocument.h"
#include "flows/RecycleRules.h"
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::ensureApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir root;
    static const bool configured = [] {
        RecycleDocument::setDocumentsFolderForTesting(root.filePath(QStringLiteral("Documents")));
        return true;
    }();
    Q_UNUSED(configured);
    const QList<QByteArray> p = Fuzz::parts(Fuzz::bytes(data, size), 3);
    const QByteArray header = p.value(0);
    const QUrl url(QString::fromUtf8(p.value(1)));
    const QByteArray body = p.value(2);

    const QString suggested = RecycleDocument::suggestedFileName(header, url);
    const std::optional<QString> name = RecycleDocument::safeFileName(suggested);
    if (name) {
        if (name->contains(QLatin1Char('/')) || name->contains(QLatin1Char('\\')) || name->contains(QLatin1String(".."))
            || name->startsWith(QLatin1Char('.')) || !name->endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            Fuzz::fail("a kept name is not one plain PDF file name", name->toUtf8());
    }
    const RecycleDocument::Stored stored = RecycleDocument::store(suggested, body);
    if (!stored.path.isEmpty()) {
        if (!body.startsWith("%PDF-")) Fuzz::fail("stored content that is not a PDF", body);
        QByteArray end = body;
        while (!end.isEmpty() && QByteArrayView("\0\t\n\f\r ", 6).contains(end.back())) end.chop(1);
        if (!end.endsWith("%%EOF")) Fuzz::fail("stored a PDF without its end-of-file marker", body);
        const QFileInfo file(stored.path);
        if (file.absolutePath() != QDir(RecycleDocument::folder()).absolutePath() || !file.isFile())
            Fuzz::fail("stored outside the PDF folder", stored.path.toUtf8());
        QFile::remove(stored.path);
    } else if (stored.problem.isEmpty()) {
        Fuzz::fail("nothing stored and no reason", header);
    }

    // The same bytes as a partner's reply: never a success without a numeric result.
    PartnerRequest::Result r;
    r.transportOk = true;
    r.httpStatus = 200;
    r.body = body;
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject()) {
        r.object = doc.object();
        if (r.object->value(QStringLiteral("result")).isDouble())
            r.result = r.object->value(QStringLiteral("result")).toDouble();
    }
    const RecycleRules::Reply reply = RecycleRules::read(r);
    if (reply.kind == RecycleRules::Reply::Accepted && !(r.result && *r.result == 0))
        Fuzz::fail("accepted without result 0", body);
    if (reply.kind == RecycleRules::Reply::Failed && reply.problem.isEmpty())
        Fuzz::fail("a failure without a reason", body);
    return 0;
}
