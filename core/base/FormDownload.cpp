#include "core/base/FormDownload.h"
#include "core/base/Quitting.h"
#include "core/base/Settings.h"
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <curl/curl.h>
#include <list>
#include <memory>
#include <utility>
#include <zlib.h>

namespace FormDownload {
namespace {

const QString kEndedAtTheQuit = QStringLiteral("the download was ended at the quit");

// What a transfer's thread shares with the main thread: the outcome is
// written there and read here only after the thread has finished.
struct State {
    std::atomic<bool> cancel{false};
    Outcome outcome;
};

// A header line as libcurl reads it, which alone decides the framing it
// uses: one that begins with CR or LF ends the headers, whatever follows; any
// other is a field only by its name and colon at the line's very start. A
// blank before the colon, or a folded line (libcurl unfolds none), names no
// field, so such a line proves nothing here either.
struct HeaderLine {
    bool end = false;
    QByteArray name;   // lower case; empty when the line is no field
    QByteArray value;
};
HeaderLine readHeaderLine(const QByteArray &line)
{
    if (line.isEmpty() || line.front() == '\r' || line.front() == '\n') return {true, {}, {}};
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) return {};
    const QByteArray name = line.left(colon);
    for (const char c : name)
        if (quint8(c) <= ' ') return {};
    return {false, name.toLower(), line.mid(colon + 1).trimmed()};
}

// The body on its way into the file, as libcurl hands it over.
class Body {
public:
    Body(const QString &file, qint64 maxBytes, const std::atomic<bool> &cancel)
        : m_out(file),
          m_max(maxBytes),
          m_cancel(cancel)
    {
    }
    ~Body()
    {
        if (m_zlib) inflateEnd(&m_z);
    }
    bool open() { return m_out.open(QIODevice::WriteOnly | QIODevice::Truncate); }
    QString fileError() const { return m_out.errorString(); }

    // One header line, read as libcurl reads it (readHeaderLine); a status
    // line begins another answer (a redirect's, an interim 100), whose
    // headers replace the last one's. A field given on several lines is read
    // from all of them together, as one comma-joined list in their order; the
    // trailer's lines, after the headers' end, frame nothing. False ends the
    // transfer: lines of one field that disagree (two lengths, two names for
    // the file), or codings that were not asked for.
    bool header(const QByteArray &line)
    {
        if (line.startsWith("HTTP/")) {
            m_encodings.clear();
            m_transferCodings.clear();
            m_lengths.clear();
            m_disposition.clear();
            m_headersEnded = false;
            return true;
        }
        if (m_headersEnded) return true;
        const HeaderLine field = readHeaderLine(line);
        if (field.end) {
            m_headersEnded = true;
            return headersAgree();
        }
        const QByteArray &name = field.name, &value = field.value;
        if (name == "content-encoding") m_encodings << value;
        if (name == "transfer-encoding") m_transferCodings << value;
        if (name == "content-length") m_lengths << value;
        if (name == "content-disposition") {
            if (!m_disposition.isNull() && m_disposition != value)
                return fail(QStringLiteral("the reply names its file twice, differently"));
            m_disposition = value;
        }
        return true;
    }

    // False ends the transfer, with the reason in problem().
    bool take(const char *data, qint64 size)
    {
        if (size == 0) return true;
        m_raw += size;
        if (m_raw > m_max) return fail(tooLarge());
        if (!transferCodingAllowed()) return false;
        if (m_coding == Coding::Unknown) {
            // A deflate body is told apart by its first two bytes: a zlib
            // header, or else raw deflate.
            m_head.append(data, size);
            if (encoding() == "deflate" && m_head.size() < 2) return true;
            if (!startDecoding()) return false;
            const QByteArray head = std::exchange(m_head, {});
            return decode(head.constData(), head.size());
        }
        return decode(data, size);
    }

    // After a transfer without a transport error: whether the body provably
    // reached its end ("" when it did). A compressed body ends with its own
    // stream; a plain one with its framing: the announced length reached
    // (libcurl fails a shorter body), the last chunk read, or an HTTP/2 or
    // HTTP/3 stream's end. A plain body that ends where the connection
    // closed may have been cut anywhere.
    QString unfinished(bool lengthKnown, bool framedStream) const
    {
        if (m_coding == Coding::Zlib)
            return m_ended ? QString() : QStringLiteral("the compressed body stopped before its end");
        if (m_coding == Coding::Unknown && !m_head.isEmpty())
            return QStringLiteral("the compressed body stopped before its end");
        if (lengthKnown || transferCoding() == "chunked" || framedStream) return {};
        return QStringLiteral("the reply has neither a length nor chunked framing: its end is not proven");
    }
    bool flush() { return m_out.flush(); }

    QString problem() const { return m_problem; }
    QByteArray disposition() const { return m_disposition; }
    qint64 written() const { return m_written; }
    QString tooLarge() const { return QStringLiteral("the reply is larger than %1 bytes").arg(m_max); }
    bool cancelled() const { return m_cancel.load(); }

private:
    enum class Coding { Unknown, Identity, Zlib };

    // The content codings of all the lines, in order.
    QByteArray encoding() const { return m_encodings.join(", ").toLower(); }
    // Only chunked is asked for: any other coding, on the line of chunked or
    // on a line of its own, and chunked twice are refused.
    QByteArray transferCoding() const
    {
        return m_transferCodings.join(',').toLower().replace(' ', "").replace('\t', "");
    }
    bool transferCodingAllowed()
    {
        const QByteArray coding = transferCoding();
        if (coding.isEmpty() || coding == "chunked") return true;
        return fail(QStringLiteral("the body has a transfer coding that was not asked for: %1")
                        .arg(QString::fromLatin1(coding.left(64))));
    }
    // At the headers' end: one length, however often it is given, and codings
    // that were asked for.
    bool headersAgree()
    {
        QByteArrayList lengths;
        for (const QByteArray &line : std::as_const(m_lengths))
            for (const QByteArray &length : line.split(',')) lengths << length.trimmed();
        if (lengths.size() > 1 && lengths.count(lengths.first()) != lengths.size())
            return fail(QStringLiteral("the reply announces different lengths: %1")
                            .arg(QString::fromLatin1(lengths.join(", ").left(64))));
        return transferCodingAllowed();
    }

    bool decode(const char *data, qint64 size)
    {
        if (m_coding == Coding::Identity) return write(data, size);
        if (m_ended) return fail(QStringLiteral("bytes follow the end of the compressed body"));
        m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        m_z.avail_in = uInt(size);
        char out[64 * 1024];
        while (m_z.avail_in > 0 && !m_ended) {
            m_z.next_out = reinterpret_cast<Bytef *>(out);
            m_z.avail_out = sizeof out;
            const int r = inflate(&m_z, Z_NO_FLUSH);
            if (r != Z_OK && r != Z_STREAM_END)
                return fail(QStringLiteral("the compressed body is broken (%1)").arg(int(r)));
            if (!write(out, qint64(sizeof out - m_z.avail_out))) return false;
            m_ended = r == Z_STREAM_END;
        }
        if (m_ended && m_z.avail_in > 0) return fail(QStringLiteral("bytes follow the end of the compressed body"));
        return true;
    }

    bool startDecoding()
    {
        const QByteArray encoding = this->encoding();
        if (encoding.isEmpty() || encoding == "identity") {
            m_coding = Coding::Identity;
            return true;
        }
        if (encoding != "gzip" && encoding != "x-gzip" && encoding != "deflate")
            return fail(QStringLiteral("the body has an encoding that was not asked for: %1")
                            .arg(QString::fromLatin1(encoding.left(64))));
        // 32 + 15: a gzip or a zlib stream, told apart by its header; -15: raw
        // deflate (a deflate body without the zlib header, as some servers
        // send it), whose last block ends it all the same.
        const auto cmf = quint8(m_head.at(0)), flg = quint8(m_head.size() > 1 ? m_head.at(1) : 0);
        const bool zlibHeader = (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0;
        const bool gzipHeader = cmf == 0x1f && flg == 0x8b;
        const int window = encoding == "deflate" && !zlibHeader && !gzipHeader ? -15 : 32 + 15;
        if (inflateInit2(&m_z, window) != Z_OK) return fail(QStringLiteral("the body cannot be decompressed"));
        m_zlib = true;
        m_coding = Coding::Zlib;
        return true;
    }
    bool write(const char *data, qint64 size)
    {
        if (size == 0) return true;
        if (m_written + size > m_max) return fail(tooLarge());
        if (m_out.write(data, size) != size)
            return fail(QStringLiteral("the download cannot be written: %1").arg(m_out.errorString()));
        m_written += size;
        return true;
    }
    bool fail(const QString &why)
    {
        if (m_problem.isEmpty()) m_problem = why;
        return false;
    }

    QFile m_out;
    const qint64 m_max;
    const std::atomic<bool> &m_cancel;
    QByteArrayList m_encodings;   // each line's value, in order
    QByteArrayList m_transferCodings;
    QByteArrayList m_lengths;
    QByteArray m_disposition;
    bool m_headersEnded = false;
    QByteArray m_head;   // the first bytes, until the coding is known
    Coding m_coding = Coding::Unknown;
    z_stream m_z{};
    bool m_zlib = false;
    bool m_ended = false;
    qint64 m_raw = 0;
    qint64 m_written = 0;
    QString m_problem;
};

size_t onHeader(char *data, size_t size, size_t count, void *body)
{
    // Anything but count bytes ends the transfer as a write error.
    return static_cast<Body *>(body)->header(QByteArray(data, qsizetype(size * count))) ? size * count : 0;
}

size_t onData(char *data, size_t size, size_t count, void *body)
{
    // Anything but count bytes ends the transfer as a write error.
    return static_cast<Body *>(body)->take(data, qint64(size * count)) ? size * count : 0;
}

int onProgress(void *body, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Body *>(body)->cancelled() ? 1 : 0;
}

struct Easy {
    CURL *handle = curl_easy_init();
    curl_slist *headers = nullptr;
    ~Easy()
    {
        curl_slist_free_all(headers);
        if (handle) curl_easy_cleanup(handle);
    }
};

// The whole transfer, on its own thread.
void transfer(const Request &request, const QString &extraCa, State &state)
{
    Outcome &o = state.outcome;
    o.url = request.url;
    Body body(request.file, request.maxBytes, state.cancel);
    if (!body.open()) {
        o.error = QStringLiteral("the download cannot be written: %1").arg(body.fileError());
        return;
    }
    Easy easy;
    if (!easy.handle) {
        o.error = QStringLiteral("no transfer could be made");
        return;
    }
    CURL *c = easy.handle;
    char errors[CURL_ERROR_SIZE] = {};
    const QByteArray url = request.url.toEncoded();
    const QByteArray extra = QFile::encodeName(extraCa);
    const bool https = request.url.scheme() == QLatin1String("https");
    // As Qt sent this request: no Accept header, the encodings it decodes.
    for (const char *h : {"Content-Type: application/x-www-form-urlencoded",
                          "Accept:", "Expect:", "Accept-Encoding: gzip, deflate", "User-Agent: Mozilla/5.0"})
        easy.headers = curl_slist_append(easy.headers, h);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 50L);
    // Never from https down to http (Qt's default policy).
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.formBody.size()));
    curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, request.formBody.constData());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, easy.headers);
    // The body is decoded here, where a stream that stops early shows.
    curl_easy_setopt(c, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // With OpenSSL both apply: the system's hashed folder and the extra file.
    curl_easy_setopt(c, CURLOPT_CAPATH, "/etc/ssl/certs");
    if (!extra.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, extra.constData());
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(request.timeoutMs));
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBytes));
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &body);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &body);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    const CURLcode result = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    o.httpStatus = int(status);
    char *effective = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        o.url = QUrl::fromEncoded(QByteArray(effective));
    o.contentDisposition = body.disposition();
    o.bytes = body.written();
    curl_off_t length = -1;
    curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    long version = 0;
    curl_easy_getinfo(c, CURLINFO_HTTP_VERSION, &version);
    const bool framedStream = version == CURL_HTTP_VERSION_2_0 || version == CURL_HTTP_VERSION_3;
    if (result == CURLE_OK) o.error = body.unfinished(length >= 0, framedStream);
    else if (!body.problem().isEmpty()) o.error = body.problem();
    else if (result == CURLE_OPERATION_TIMEDOUT)
        o.error = QStringLiteral("no whole reply within %1 ms").arg(request.timeoutMs);
    else if (result == CURLE_FILESIZE_EXCEEDED) o.error = body.tooLarge();
    else if (result == CURLE_ABORTED_BY_CALLBACK) o.error = kEndedAtTheQuit;
    else
        o.error = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(curl_easy_strerror(result)),
                                                QString::fromUtf8(errors).trimmed());
    if (o.error.isEmpty() && !body.flush())
        o.error = QStringLiteral("the download cannot be written: %1").arg(body.fileError());
}

// Transfers still running, with their threads (main thread only).
struct Running {
    QThread *thread;
    std::shared_ptr<State> state;
};
std::list<Running> &running()
{
    static std::list<Running> list;
    return list;
}

// Ends every running transfer: each thread comes back within one of
// libcurl's progress calls (at least one a second).
void cancelAll()
{
    for (Running &r : running()) r.state->cancel = true;
}

// Ends every running transfer and waits for its thread.
void endAll()
{
    cancelAll();
    for (Running &r : running()) r.thread->wait();
}

}   // namespace

void post(const Request &request, QObject *context, std::function<void(const Outcome &)> done)
{
    static const bool ready = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, endAll);
        qAddPostRoutine(endAll);
        // The quit ends a download at once: its document is neither stored
        // nor opened while the application goes.
        QObject::connect(&Quitting::shared(), &Quitting::began, &Quitting::shared(), cancelAll);
        return true;
    }();
    Q_UNUSED(ready);
    if (Quitting::begun()) {
        if (context)
            QTimer::singleShot(0, context, [request, done = std::move(done)] {
                Outcome o;
                o.url = request.url;
                o.error = kEndedAtTheQuit;
                done(o);
            });
        return;
    }
    auto state = std::make_shared<State>();
    const QString extraCa = Settings::instance().extraCaFile;
    QThread *thread = QThread::create([request, extraCa, state] { transfer(request, extraCa, *state); });
    thread->setObjectName(QStringLiteral("download"));
    const auto it = running().insert(running().end(), {thread, state});
    QObject::connect(thread, &QThread::finished, QCoreApplication::instance(), [thread, it] {
        running().erase(it);
        thread->deleteLater();
    });
    if (context)
        QObject::connect(thread, &QThread::finished, context, [state, done = std::move(done)] {
            // Whatever arrived after the quit began is not taken.
            if (Quitting::begun()) state->outcome.error = kEndedAtTheQuit;
            done(state->outcome);
        });
    thread->start();
}

}   // namespace FormDownload
