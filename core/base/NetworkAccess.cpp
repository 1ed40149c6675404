#include "core/base/NetworkAccess.h"
#include "core/base/AsyncTask.h"
#include "core/base/Tls.h"
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <cstring>
#include <functional>
#include <utility>

namespace {
const char kDeadline[] = "corvaneDeadlineMs";
const char kDeadlinePassed[] = "corvaneDeadlinePassed";
const char kStopped[] = "corvaneStopped";   // why the transfer was ended here
std::function<void(QNetworkReply *)> g_sentObserver;

// A request body that can be read through once. Qt's HTTP channel resends a
// request whose connection closed before the reply by rewinding its body
// (reset()); refusing the rewind once reading has begun turns that resend
// into the reply's ContentReSendError, before anything is written again. A
// rewind before the first read (nothing sent yet) is allowed. Not a QBuffer:
// Qt copies a QBuffer's bytes and rewinds the copy itself.
class SendOnceBody : public QIODevice {
public:
    explicit SendOnceBody(const QByteArray &data) : m_data(data) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_data.size(); }
    bool reset() override { return !m_read && QIODevice::reset(); }
    bool seek(qint64 pos) override { return (!m_read || pos == this->pos()) && QIODevice::seek(pos); }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        m_read = true;
        const qint64 n = qMin(max, qint64(m_data.size()) - pos());
        if (n <= 0) return 0;
        std::memcpy(out, m_data.constData() + pos(), size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray m_data;
    bool m_read = false;
};

// The errors Qt gives a reply for its HTTP error status; it gives them only
// once the reply has arrived whole.
bool isHttpStatusError(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError: return true;
    default: return false;
    }
}
// Ends the transfer (once) and keeps why; after the reply has finished only the
// reason is kept, and the reply counts as failed all the same.
void stop(QNetworkReply *reply, const QString &why)
{
    if (reply->property(kStopped).isValid()) return;
    reply->setProperty(kStopped, why);
    if (!reply->isFinished()) reply->abort();
}

QString tooLarge(qint64 maxBytes) { return QStringLiteral("the reply is larger than %1 bytes").arg(maxBytes); }

// Holds the reply's body to maxBytes, as it arrives; see send().
void bound(QNetworkReply *reply, qint64 maxBytes)
{
    // Qt keeps at most this much unread and reads no more from the connection
    // until it is read; nothing reads the body before its end, so a body is
    // never held past its bound and one byte.
    const qint64 readBuffer = maxBytes + 1;
    // Qt's network thread hears of the size only once the request has been
    // handed to it, and drops a size set earlier; until it hears, it reads on
    // without limit. A GET is handed over within get(), so the size set now
    // follows it at once. A request with a body is handed over by a call Qt
    // has queued on this thread, so the size is set again right after that
    // call: before Qt asks this thread for the body, so Qt's thread has it
    // before the request is whole and before any reply can be read.
    reply->setReadBufferSize(readBuffer);
    QMetaObject::invokeMethod(
        reply, [reply, readBuffer] { reply->setReadBufferSize(readBuffer); }, Qt::QueuedConnection);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes] {
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && announced > maxBytes) stop(reply, tooLarge(maxBytes));
    });
    // What is unread is all that came.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, maxBytes] {
        if (reply->bytesAvailable() > maxBytes) stop(reply, tooLarge(maxBytes));
    });
    // A body that ended cleanly is as long as announced. Qt ends a body at the
    // announced length and fails one cut short; this holds the caller to it.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
        if (reply->error() != QNetworkReply::NoError || reply->property(kStopped).isValid()) return;
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        const qint64 got = reply->bytesAvailable();
        if (known && got != announced)
            stop(reply, QStringLiteral("the body ended after %1 of the %2 bytes announced").arg(got).arg(announced));
    });
}

QList<QPointer<QNetworkAccessManager>> &managers()
{
    static QList<QPointer<QNetworkAccessManager>> made;
    return made;
}

// From the application object's destructor, before the object is gone: as
// one of its children, a manager would end after it, and its thread would
// close TLS connections when TLS can no longer reach the application.
void endManagers()
{
    const QList<QPointer<QNetworkAccessManager>> made = std::exchange(managers(), {});
    for (const QPointer<QNetworkAccessManager> &manager : made) delete manager.data();
}

QNetworkAccessManager &managerIn(QPointer<QNetworkAccessManager> &slot)
{
    if (!slot) slot = NetworkAccess::newManager();
    return *slot;
}
}   // namespace

QNetworkAccessManager *NetworkAccess::newManager()
{
    static bool routineAdded = false;
    if (!std::exchange(routineAdded, true)) qAddPostRoutine(endManagers);
    // Owned by the application: requests still in flight at exit end with it.
    auto *manager = new QNetworkAccessManager(QCoreApplication::instance());
    manager->setCookieJar(new QNetworkCookieJar(manager));
    managers() << manager;
    return manager;
}

QNetworkAccessManager &NetworkAccess::service()
{
    static QPointer<QNetworkAccessManager> manager;
    return managerIn(manager);
}

QNetworkAccessManager &NetworkAccess::direct()
{
    static QPointer<QNetworkAccessManager> manager;
    return managerIn(manager);
}

void NetworkAccess::warmUp(const QList<QUrl> &serviceAddresses, const QList<QUrl> &directAddresses)
{
    AsyncTask::run(
        QCoreApplication::instance(), [] { return Tls::configuration(); },
        [serviceAddresses, directAddresses](QSslConfiguration tls) {
            // Offered as the requests offer it (HTTP/2, else HTTP/1.1), so that they take this connection.
            tls.setAllowedNextProtocols({QSslConfiguration::ALPNProtocolHTTP2, QSslConfiguration::NextProtocolHttp1_1});
            const auto open = [&tls](QNetworkAccessManager &manager, const QList<QUrl> &addresses) {
                for (const QUrl &url : addresses)
                    if (url.scheme() == QLatin1String("https") && !url.host().isEmpty())
                        manager.connectToHostEncrypted(url.host(), quint16(url.port(443)), tls);
            };
            open(service(), serviceAddresses);
            open(direct(), directAddresses);
        });
}

QNetworkReply *NetworkAccess::send(QNetworkAccessManager &manager, QNetworkRequest request, const QByteArray &verb,
                                   const QByteArray &body, int timeoutMs, qint64 maxReplyBytes)
{
    QNetworkReply *reply = nullptr;
    if (verb == "GET" && body.isEmpty()) {
        reply = manager.get(request);
    } else {
        auto *device = new SendOnceBody(body);
        request.setHeader(QNetworkRequest::ContentLengthHeader, qint64(body.size()));
        reply = verb == "POST" ? manager.post(request, device) : manager.sendCustomRequest(request, verb, device);
        device->setParent(reply);
    }
    bound(reply, maxReplyBytes);
    if (g_sentObserver) g_sentObserver(reply);
    if (timeoutMs > 0) {
        reply->setProperty(kDeadline, timeoutMs);
        auto *deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        // A bound, not a hint: a coarse timer may end the exchange early.
        deadline->setTimerType(Qt::PreciseTimer);
        QObject::connect(deadline, &QTimer::timeout, reply, [reply] {
            if (reply->isFinished()) return;
            reply->setProperty(kDeadlinePassed, true);
            reply->abort();
        });
        deadline->start(timeoutMs);
    }
    return reply;
}

QString NetworkAccess::transferError(const QNetworkReply *reply)
{
    if (reply->property(kDeadlinePassed).toBool())
        return QStringLiteral("no whole reply within %1 ms").arg(reply->property(kDeadline).toInt());
    if (const QVariant why = reply->property(kStopped); why.isValid()) return why.toString();
    const QNetworkReply::NetworkError e = reply->error();
    if (e == QNetworkReply::NoError) return {};
    if (e == QNetworkReply::ContentReSendError)
        return QStringLiteral("the connection closed before the reply (not sent again)");
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400 && isHttpStatusError(e)) return {};
    const QString text = reply->errorString();
    return text.isEmpty() ? QStringLiteral("transfer error %1").arg(int(e)) : text;
}

void NetworkAccess::giveUp(QNetworkReply *reply, const QString &why)
{
    if (reply && !reply->isFinished()) stop(reply, why);
}

void NetworkAccess::setSentObserverForTesting(std::function<void(QNetworkReply *)> observer)
{
    g_sentObserver = std::move(observer);
}
