#include "flows/RecycleDocument.h"
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace RecycleDocument {

namespace {
QString g_documentsForTesting;

// A quoted or bare parameter value of a header.
std::optional<QString> parameter(const QByteArray &header, const char *name)
{
    const QRegularExpression re(
        QStringLiteral("(?:^|;)\\s*%1\\s*=\\s*(?:\"((?:[^\"\\\\]|\\\\.)*)\"|([^;\\s]*))").arg(QLatin1String(name)),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(QString::fromLatin1(header));
    if (!m.hasMatch()) return std::nullopt;
    if (m.capturedStart(1) >= 0) {
        QString v = m.captured(1);
        v.replace(QRegularExpression(QStringLiteral("\\\\(.)")), QStringLiteral("\\1"));
        return v;
    }
    return m.captured(2);
}
}   // namespace

QString suggestedFileName(const QByteArray &contentDisposition, const QUrl &url)
{
    // filename*=UTF-8''percent-encoded
    if (const auto ext = parameter(contentDisposition, "filename\\*")) {
        const qsizetype quote = ext->indexOf(QLatin1String("''"));
        if (quote > 0 && ext->left(quote).compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0) {
            const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(ext->mid(quote + 2).toLatin1()));
            if (!name.isEmpty()) return name;
        }
    }
    if (const auto name = parameter(contentDisposition, "filename"); name && !name->isEmpty())
        return QString::fromUtf8(name->toLatin1());
    const QString path = url.path(QUrl::FullyDecoded);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

std::optional<QString> safeFileName(const QString &suggested)
{
    QString name = suggested.trimmed();
    // Trailing dots and blanks are no part of a name (file systems drop
    // them); dropped before the ending is added, so "a." becomes "a.pdf".
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))) name.chop(1);
    if (!name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) name += QStringLiteral(".pdf");
    // The rules hold for the name as stored.
    if (name == QLatin1String(".pdf") || name.contains(QLatin1String("..")) || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1Char('.')) || name.size() > 204)
        return std::nullopt;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return std::nullopt;
    return name;
}

bool isPdf(const QByteArray &content) { return content.startsWith("%PDF-"); }

bool endsWhole(const QByteArray &tail)
{
    QByteArrayView end = QByteArrayView(tail).last(qMin(tail.size(), qsizetype(EndWindow)));
    // PDF white space: NUL, tab, line feed, form feed, carriage return, space.
    const QByteArrayView white("\0\t\n\f\r ", 6);
    while (!end.isEmpty() && white.contains(end.back())) end.chop(1);
    return end.endsWith("%%EOF");
}

QString folder()
{
    QString documents = g_documentsForTesting;
    if (documents.isEmpty()) documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).filePath(QStringLiteral("PDF"));
}

void setDocumentsFolderForTesting(const QString &path) { g_documentsForTesting = path; }

std::unique_ptr<QTemporaryFile> newDownload(QString *problem)
{
    const QString dir = folder();
    if (!QDir().mkpath(dir)) {
        *problem = QStringLiteral("the PDF folder cannot be made");
        return nullptr;
    }
    auto file = std::make_unique<QTemporaryFile>(QDir(dir).filePath(QStringLiteral(".download-XXXXXX")));
    if (!file->open()) {
        *problem = QStringLiteral("the download cannot be written: %1").arg(file->errorString());
        return nullptr;
    }
    return file;
}

Stored place(const QString &suggestedName, const QString &downloadedPath)
{
    Stored s;
    const std::optional<QString> name = safeFileName(suggestedName);
    if (!name) {
        s.problem = QStringLiteral("the suggested file name is not a plain file name");
        return s;
    }
    QFile downloaded(downloadedPath);
    if (!downloaded.open(QIODevice::ReadOnly) || !isPdf(downloaded.read(8))) {
        s.problem = QStringLiteral("the download is not a PDF document");
        return s;
    }
    // A transfer that ended early without an error (broken framing, a length
    // shorter than the document) leaves a document without its end.
    if (!downloaded.seek(qMax(qint64(0), downloaded.size() - EndWindow)) || !endsWhole(downloaded.read(EndWindow))) {
        s.problem = QStringLiteral("the download is not a whole PDF document (no end-of-file marker at its end)");
        return s;
    }
    downloaded.close();
    // Joined as text and checked: QDir::filePath takes a name beginning with
    // ':' for a resource path and returns it alone, outside the folder.
    const QString dir = QDir(folder()).absolutePath();
    const QString path = dir + QLatin1Char('/') + *name;
    const QFileInfo target(path);
    if (target.fileName() != *name || target.absolutePath() != dir || (target.exists() && !target.isFile())) {
        s.problem = QStringLiteral("the document would not be a plain file in the PDF folder");
        return s;
    }
    // rename() replaces an earlier copy in one step, so no half file is ever seen.
    if (std::rename(QFile::encodeName(downloadedPath).constData(), QFile::encodeName(path).constData()) != 0) {
        s.problem =
            QStringLiteral("the document cannot be stored: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return s;
    }
    s.path = path;
    return s;
}

Stored store(const QString &suggestedName, const QByteArray &content)
{
    Stored s;
    const std::unique_ptr<QTemporaryFile> file = newDownload(&s.problem);
    if (!file) return s;
    if (file->write(content) != content.size() || !file->flush()) {
        s.problem = QStringLiteral("the document cannot be written: %1").arg(file->errorString());
        return s;
    }
    return place(suggestedName, file->fileName());
}

}   // namespace RecycleDocument
