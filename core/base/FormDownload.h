#pragma once
// A download whose end is proven: a form posted over HTTP(S) and the reply's
// body streamed into a file, through libcurl rather than Qt. Qt 6.4 ends a
// transfer without an error on a chunk-size line it cannot read (it takes it
// for the last chunk) and on a gzip stream that stops before its end; libcurl
// fails a broken chunked framing, and the content encoding is undone here
// with zlib, which tells a stream that ended from one that stopped (gzip,
// zlib or raw deflate). A plain body counts only when its framing ended: the
// length libcurl read reached, or the last chunk read; one that ends where
// the connection closes is refused, as a cut looks the same. The transfer
// speaks HTTP/1.1 alone: libcurl reports success for an HTTP/2 stream reset
// before its end, so a stream's end would prove nothing.
// Whether the body was chunked is read from the header lines libcurl hands
// over, and only from well-formed ones: a reply with any other line is
// refused, so that no proof rests on a guess of how libcurl read a line. A
// status line ("HTTP/" version SP three digits [SP reason]) stands first,
// after an interim answer, or after a redirect libcurl follows (a 3xx with a
// Location) and its trailer; every other line is a field (a token, its colon
// at once, a value without control bytes but tab) or the blank line that
// ends the answer. Each answer is read from its own lines, as libcurl reads
// it (it heeds no coding nor length of a 1xx, and starts afresh for each
// request): a transfer coding other than exactly chunked, a length of
// anything but digits, two different lengths or two different file names
// end the transfer; the trailer's fields frame nothing.
//
// The transfer runs on a thread of its own, never the main thread. TLS is
// verified like every connection (Tls): peer and host name, against the
// system's authorities plus the "extra-ca" setting's. No proxy, no cookies,
// redirects only to http(s) and never from https to http.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

namespace FormDownload {

struct Request {
    QUrl url;
    QByteArray formBody;   // sent as it is, "application/x-www-form-urlencoded"
    QString file;   // an existing file, written from its start
    qint64 maxBytes = 0;   // the most the decoded body may hold
    int timeoutMs = 0;   // a deadline for the whole exchange
};

struct Outcome {
    // Why the body did not provably arrive whole ("" when it did, whatever
    // its HTTP status): no connection, TLS, a broken or cut framing, a body
    // over the bound, an encoding that did not end, the deadline, the file.
    QString error;
    int httpStatus = 0;   // the last answer's, 0 without one
    QByteArray contentDisposition;   // the last answer's header
    QUrl url;   // the address finally answered
    qint64 bytes = 0;   // decoded body bytes written to the file
};

// Posts request and calls done with the outcome on the main thread, unless
// context is gone by then (main thread only). The quit's beginning ends every
// transfer at once: from then on each outcome is an error, and a post made
// after it starts none.
void post(const Request &request, QObject *context, std::function<void(const Outcome &)> done);

}   // namespace FormDownload
