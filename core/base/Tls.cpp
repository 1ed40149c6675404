/*
 * Builds the TLS configuration from the system authorities plus those in the extra-ca PEM file,
 * caching the file's certificates per path behind a lock, and warms that cache on a worker through
 * prepare(). A separate check uses OpenSSL to verify a peer's chain against the extra authorities
 * alone, reading the file afresh on each call.
 */
#include "core/base/Tls.h"
#include "core/base/AsyncTask.h"
#include "core/base/Settings.h"
#include <QCoreApplication>
#include <QSslSocket>
#include <QTimer>
#include <QSslCertificate>
#include <QHostAddress>
#include <QMutex>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

namespace {
// The configuration for the extra authorities in path, read once per path (any thread).
QSslConfiguration configurationFor(const QString &path)
{
    // The lock guards the cached path and list together; the file is read again only when the
    // setting names a different path, and an empty path caches an empty list.
    static QMutex lock;
    static QString loadedFrom;
    static QList<QSslCertificate> extra;
    QMutexLocker locker(&lock);
    if (path != loadedFrom) {
        extra = path.isEmpty() ? QList<QSslCertificate>{} : QSslCertificate::fromPath(path, QSsl::Pem);
        loadedFrom = path;
    }
    // Each call starts from a copy of the default configuration, so a caller may change what it
    // gets without touching the cache.
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    if (!extra.isEmpty()) conf.addCaCertificates(extra);
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return conf;
}
}   // namespace

QSslConfiguration Tls::configuration() { return configurationFor(Settings::instance().extraCaFile); }

void Tls::prepare()
{
    static bool asked = false;
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application nothing is marked as asked, so a later call, once one exists, still
    // schedules the work.
    if (asked || !app) return;
    asked = true;
    // A moment later: loading the library holds the dynamic loader, which the
    // page that asked may still need while it first appears. The setting is
    // read on the main thread; the worker gets a copy.
    QTimer::singleShot(PrepareDelayMs, app, [app] {
        AsyncTask::run(
            app,
            [path = Settings::instance().extraCaFile] {
                // This call loads the TLS library on the worker, and configurationFor fills the
                // cache for the copied path; nothing comes back, hence the empty finish step.
                QSslSocket::supportsSsl();
                configurationFor(path);
            },
            [] {});
    });
}

namespace {
QList<QSslCertificate> extraAuthorities()
{
    const QString path = Settings::instance().extraCaFile;
    return path.isEmpty() ? QList<QSslCertificate>{} : QSslCertificate::fromPath(path, QSsl::Pem);
}

X509 *toX509(const QSslCertificate &cert)
{
    const QByteArray der = cert.toDer();
    const unsigned char *p = reinterpret_cast<const unsigned char *>(der.constData());
    return d2i_X509(nullptr, &p, long(der.size()));
}
}   // namespace

bool Tls::chainVerifiesWithExtraCa(const QList<QSslCertificate> &chain, const QString &host)
{
    const QList<QSslCertificate> roots = extraAuthorities();
    if (chain.isEmpty() || roots.isEmpty() || host.isEmpty()) return false;

    // The store holds only the extra authorities, never the system ones, so the chain must end at
    // one of them.
    X509_STORE *store = X509_STORE_new();
    STACK_OF(X509) *untrusted = sk_X509_new_null();
    X509 *leaf = toX509(chain.first());
    X509_STORE_CTX *ctx = X509_STORE_CTX_new();
    bool ok = store && untrusted && leaf && ctx;
    for (const QSslCertificate &root : roots) {
        if (!ok) break;
        X509 *x = toX509(root);
        // The store takes its own reference, so the local one is freed at once.
        if (x) X509_STORE_add_cert(store, x);
        X509_free(x);
    }
    for (qsizetype i = 1; ok && i < chain.size(); ++i)
        if (X509 *x = toX509(chain.at(i))) sk_X509_push(untrusted, x);
    if (ok) ok = X509_STORE_CTX_init(ctx, store, leaf, untrusted) == 1;
    if (ok) {
        // Host names and addresses are both checked by the verification itself.
        X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_param(ctx);
        const QByteArray name = host.toLatin1();
        const QHostAddress address(host);
        if (!address.isNull()) ok = X509_VERIFY_PARAM_set1_ip_asc(param, name.constData()) == 1;
        else ok = X509_VERIFY_PARAM_set1_host(param, name.constData(), size_t(name.size())) == 1;
        X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
    }
    if (ok) ok = X509_verify_cert(ctx) == 1;
    X509_STORE_CTX_free(ctx);
    X509_free(leaf);
    sk_X509_pop_free(untrusted, X509_free);
    X509_STORE_free(store);
    return ok;
}
