#pragma once
// The recycling agreement the partner's document host sends: where it may be
// stored and what may be opened. A downloaded name is outside input: only a
// plain file name is taken, only a whole PDF document is kept, and an earlier
// copy is replaced only by a whole new file.
#include <QByteArray>
#include <QString>
#include <QTemporaryFile>
#include <QUrl>
#include <memory>
#include <optional>

namespace RecycleDocument {

// The name a download suggests: the Content-Disposition file name (filename*
// in UTF-8 first), else the address's last path segment.
QString suggestedFileName(const QByteArray &contentDisposition, const QUrl &url);

// The name to store under, or none when it is not one plain file name: empty,
// ".." anywhere, a slash or backslash, a control character, or a leading dot.
// Trailing dots and blanks are dropped and a name without the ".pdf" ending
// gets it, so the document opens as a PDF; the rules hold for that name.
std::optional<QString> safeFileName(const QString &suggested);

// Content that begins with the PDF header "%PDF-".
bool isPdf(const QByteArray &content);
// Whether a document whose last bytes are tail (at least its last EndWindow
// bytes) ends as a whole PDF does: with the end-of-file marker "%%EOF" and
// only white space after it, where readers look for it. A document cut short
// ends elsewhere.
constexpr qint64 EndWindow = 1024;
bool endsWhole(const QByteArray &tail);

// The user's documents folder plus "PDF".
QString folder();
// Tests keep their documents elsewhere; empty restores the user's folder.
void setDocumentsFolderForTesting(const QString &path);

// An agreement is a few megabytes; a larger download is no agreement.
constexpr qint64 MaxBytes = 50 * 1024 * 1024;

struct Stored {
    QString path;   // the file written; empty on failure
    QString problem;   // why nothing was written (for the trace log and the page)
};
// A hidden temporary file in folder() (the folder made when missing) that a
// download is written into; it removes itself unless place() moved it. None,
// with the reason in problem, when it cannot be made.
std::unique_ptr<QTemporaryFile> newDownload(QString *problem);
// Moves a whole download (a file of newDownload()) to folder()/name, over an
// earlier copy, when the name is a plain file name and the content a whole
// PDF document (isPdf() and endsWhole()).
Stored place(const QString &suggestedName, const QString &downloadedPath);
// Writes content as folder()/name the same way (newDownload(), then place()).
Stored store(const QString &suggestedName, const QByteArray &content);

}   // namespace RecycleDocument
