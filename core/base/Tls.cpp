#include "core/base/Tls.h"
#include "core/base/Settings.h"
#include <QSslCertificate>
#include <QMutex>

QSslConfiguration Tls::configuration()
{
    static QMutex lock;
    static QString loadedFrom;
    static QList<QSslCertificate> extra;
    QMutexLocker locker(&lock);
    const QString path = Settings::instance().extraCaFile;
    if (path != loadedFrom) {
        extra = path.isEmpty() ? QList<QSslCertificate>{} : QSslCertificate::fromPath(path, QSsl::Pem);
        loadedFrom = path;
    }
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    if (!extra.isEmpty()) conf.addCaCertificates(extra);
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return conf;
}
