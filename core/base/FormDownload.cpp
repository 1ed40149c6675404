#include "core/base/FormDownload.h"
#include "core/base/Quitting.h"
#include "core/base/Settings.h"
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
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

const QString kNotWellFormed = QStringLiteral("the reply has a header line that is not well-formed HTTP");

// One line libcurl hands the header callback, read by HTTP's grammar alone.
// Only a well-formed line is read at all, so that no framing rests on a
// guess of how libcurl read a line it might take otherwise.
struct HeaderLine {
    enum Kind { Bad, Blank, Status, Field } kind = Bad;
    int status = 0;
    QByteArray name;   // lower case
    QByteArray value;   // without the blanks around it
};

bool isControl(char c) { return (quint8(c) < 0x20 && c != '\t') || c == 0x7f; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c)
           || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}
bool isToken(QByteArrayView s) { return !s.isEmpty() && std::all_of(s.begin(), s.end(), isTokenChar); }
bool isText(QByteArrayView s) { return std::none_of(s.begin(), s.end(), isControl); }
QByteArrayView withoutBlanks(QByteArrayView s)
{
    while (!s.isEmpty() && (s.front() == ' ' || s.front() == '\t')) s = s.sliced(1);
    while (!s.isEmpty() && (s.back() == ' ' || s.back() == '\t')) s.chop(1);
    return s;
}

// "HTTP/" DIGIT ["." DIGIT] SP 3DIGIT [SP reason], or a field: a token, its
// colon, a value of text; or the blank line. Nothing else: no folding, no
// blank before the colon, no line that begins with a blank or a CR.
HeaderLine readHeaderLine(QByteArrayView line)
{
    if (!line.endsWith('\n')) return {};
    line.chop(line.endsWith("\r\n") ? 2 : 1);
    if (line.isEmpty()) return {HeaderLine::Blank, 0, {}, {}};
    if (line.startsWith("HTTP/")) {
        QByteArrayView rest = line.sliced(5);
        const bool minor = rest.size() > 2 && rest[1] == '.' && isDigit(rest[2]);
        if (rest.isEmpty() || !isDigit(rest[0])) return {};
        rest = rest.sliced(minor ? 3 : 1);
        if (rest.size() < 4 || rest[0] != ' ' || !std::all_of(rest.begin() + 1, rest.begin() + 4, isDigit)) return {};
        if (rest.size() > 4 && (rest[4] != ' ' || !isText(rest.sliced(5)))) return {};
        return {HeaderLine::Status, rest.sliced(1, 3).toInt(), {}, {}};
    }
    const qsizetype colon = line.indexOf(':');
    const QByteArrayView value = line.sliced(colon + 1);
    if (colon < 0 || !isToken(line.first(colon)) || !isText(value)) return {};
    return {HeaderLine::Field, 0, line.first(colon).toByteArray().toLower(), withoutBlanks(value).toByteArray()};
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

    // One header line. An answer begins with its status line: first, after
    // an interim (1xx) answer, or after a redirect libcurl follows (a 3xx
    // with a Location), whose chunked trailer may come first; each answer is
    // read from its own lines alone. A field given on several lines is read
    // from all of them together; the final answer's trailer frames nothing.
    // False ends the transfer: a line that is not well-formed, or out of its
    // place, lines of one field that disagree (two lengths, two names for
    // the file), or codings that were not asked for.
    bool header(const QByteArray &text)
    {
        const HeaderLine line = readHeaderLine(text);
        switch (m_stage) {
        case Stage::Start:
        case Stage::Interim:
            if (line.kind == HeaderLine::Status) return begin(line);
            break;
        case Stage::Redirected:
            if (line.kind == HeaderLine::Status) return begin(line);
            if (line.kind == HeaderLine::Field) return true;
            break;
        case Stage::Fields:
            if (line.kind == HeaderLine::Field) return field(line);
            if (line.kind == HeaderLine::Blank) return endOfFields();
            break;
        case Stage::Trailer:
            if (line.kind == HeaderLine::Field) return true;
            break;
        }
        return fail(kNotWellFormed);
    }

    // False ends the transfer, with the reason in problem().
    bool take(const char *data, qint64 size)
    {
        if (size == 0) return true;
        // A body before the final answer's fields ended is one libcurl read
        // otherwise (a 101 it takes for the final answer).
        if (m_stage != Stage::Trailer) return fail(kNotWellFormed);
        m_raw += size;
        if (m_raw > m_max) return fail(tooLarge());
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
    // (libcurl fails a shorter body) or the last chunk read. A plain body
    // that ends where the connection closed may have been cut anywhere.
    QString unfinished(bool lengthKnown) const
    {
        if (m_coding == Coding::Zlib)
            return m_ended ? QString() : QStringLiteral("the compressed body stopped before its end");
        if (m_coding == Coding::Unknown && !m_head.isEmpty())
            return QStringLiteral("the compressed body stopped before its end");
        if (lengthKnown || m_transferCodings == QByteArrayList{"chunked"}) return {};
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
    // Where the next line stands: the first status line; an answer's fields;
    // after an interim answer (its status line next); after a followed
    // redirect (its trailer, or the next status line); the final answer's
    // trailer.
    enum class Stage { Start, Fields, Interim, Redirected, Trailer };

    bool begin(const HeaderLine &status)
    {
        m_stage = Stage::Fields;
        m_status = status.status;
        m_encodings.clear();
        m_transferCodings.clear();
        m_lengths.clear();
        m_disposition.clear();
        m_location = false;
        return true;
    }
    bool field(const HeaderLine &line)
    {
        const QByteArray &name = line.name, &value = line.value;
        if (name == "content-encoding") m_encodings << value;
        if (name == "location" && !value.isEmpty()) m_location = true;
        if (name == "transfer-encoding") {
            // An empty value names no coding, yet counts as a line of its own.
            if (value.isEmpty()) m_transferCodings << QByteArray();
            else
                for (const QByteArray &coding : value.split(',')) {
                    const QByteArrayView token = withoutBlanks(coding);
                    if (!isToken(token)) return fail(kNotWellFormed);
                    m_transferCodings << token.toByteArray().toLower();
                }
        }
        if (name == "content-length") {
            if (value.isEmpty() || !std::all_of(value.begin(), value.end(), isDigit)) return fail(kNotWellFormed);
            m_lengths << value;
        }
        if (name == "content-disposition") {
            if (!m_disposition.isNull() && m_disposition != value)
                return fail(QStringLiteral("the reply names its file twice, differently"));
            m_disposition = value;
        }
        return true;
    }
    // At an answer's blank line: one length, however often it is given, and
    // only chunked, once, as a transfer coding (or none).
    bool endOfFields()
    {
        if (m_status / 100 == 1) m_stage = Stage::Interim;
        else if (m_status / 100 == 3 && m_location) m_stage = Stage::Redirected;
        else m_stage = Stage::Trailer;
        if (m_lengths.count(m_lengths.value(0)) != m_lengths.size())
            return fail(QStringLiteral("the reply announces different lengths: %1")
                            .arg(QString::fromLatin1(m_lengths.join(", ").left(64))));
        if (m_transferCodings.isEmpty() || m_transferCodings == QByteArrayList{""}
            || m_transferCodings == QByteArrayList{"chunked"})
            return true;
        return fail(QStringLiteral("the body has a transfer coding that was not asked for: %1")
                        .arg(QString::fromLatin1(m_transferCodings.join(',').left(64))));
    }

    // The content codings of all the lines, in order.
    QByteArray encoding() const { return m_encodings.join(", ").toLower(); }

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
    Stage m_stage = Stage::Start;
    int m_status = 0;
    bool m_location = false;
    QByteArrayList m_encodings;   // each line's value, in order
    QByteArrayList m_transferCodings;   // each coding of all the lines, lower case
    QByteArrayList m_lengths;
    QByteArray m_disposition;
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
    // HTTP/1.1 alone, h2 never offered: libcurl reports success for an
    // HTTP/2 stream reset before its end, so that framing would prove nothing.
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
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
    if (result == CURLE_OK) o.error = body.unfinished(length >= 0);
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
