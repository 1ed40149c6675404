#include "autotests/support/StandIn.h"
#include "core/base/Settings.h"
#include "core/base/Tls.h"
#include "CorvanePaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslCertificate>
#include <QTest>

StandIn::StandIn() = default;

StandIn::~StandIn()
{
    if (!m_process) return;
    // Only the process this fixture started, by its own handle.
    if (m_process->state() != QProcess::NotRunning) {
        // A polite stop first; kill only if the process is still running after 5 s.
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(2000);
        }
    }
    delete m_process;
}

bool StandIn::start(const QStringList &extraArguments)
{
    // A second call starts nothing and answers from the base address the first call left.
    if (m_process) return !m_base.isEmpty();
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid()) return false;

    m_process = new QProcess;
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    // The script gets the folder it writes ready.json into and this process's pid.
    m_process->start(QStringLiteral("python3"),
                     QStringList{QStringLiteral(CORVANE_STANDIN_SCRIPT), QStringLiteral("--state-dir"), m_dir->path(),
                                 QStringLiteral("--parent-pid"), QString::number(QCoreApplication::applicationPid())}
                         + extraArguments);
    if (!m_process->waitForStarted(5000)) {
        qWarning("stand-in: python3 did not start: %s", qPrintable(m_process->errorString()));
        return false;
    }

    const QString readyPath = m_dir->filePath(QStringLiteral("ready.json"));
    QDeadlineTimer deadline(60000);   // python start-up is slow on a loaded machine
    while (!deadline.hasExpired()) {
        QFile f(readyPath);
        // The file can be seen before it is fully written; a partial or unparsable read yields
        // zero or empty values, and the loop tries again until port, base and CA are all present.
        if (f.open(QIODevice::ReadOnly)) {
            const QJsonObject ready = QJsonDocument::fromJson(f.readAll()).object();
            m_port = ready.value(QStringLiteral("port")).toInt();
            m_otherPort = ready.value(QStringLiteral("other_port")).toInt();
            m_base = ready.value(QStringLiteral("base")).toString();
            m_ca = ready.value(QStringLiteral("ca")).toString();
            m_code = ready.value(QStringLiteral("entrance_code")).toString();
            if (m_port > 0 && !m_base.isEmpty() && !m_ca.isEmpty()) return true;
        }
        if (m_process->state() == QProcess::NotRunning) {
            qWarning("stand-in: exited before it was ready (code %d)", m_process->exitCode());
            return false;
        }
        // Serves as a 50 ms pause that ends early if the process exits, so the NotRunning check
        // above sees the exit on the next round.
        m_process->waitForFinished(50);
    }
    qWarning("stand-in: not ready after 10 s");
    // With no base address, control() returns empty and later start() calls report failure.
    m_base.clear();
    return false;
}

QString StandIn::baseUrl() const { return m_base; }
QString StandIn::caPath() const { return m_ca; }
int StandIn::port() const { return m_port; }
QString StandIn::otherPortBase() const { return QStringLiteral("https://127.0.0.1:%1/").arg(m_otherPort); }
QString StandIn::entranceCode() const { return m_code; }

void StandIn::applySettings()
{
    Settings &s = Settings::instance();
    s.apiBase = m_base;
    s.loggerUrl = m_base + QStringLiteral("logger/api/upload_log");
    s.quarrowBase = m_base + QStringLiteral("quarrow");
    s.pelmoraBase = m_base + QStringLiteral("pelmora");
    s.pelmoraDocsBase = m_base + QStringLiteral("pelmora-docs");
    s.portalBase = m_base + QStringLiteral("portal/");
    // The %1 is left for the caller to fill in.
    s.modelLookupUrl = m_base + QStringLiteral("vendor/sp/product?cc=%1");
    s.warrantyUrl = m_base + QStringLiteral("vendor/coverage/");
    s.officialWebSite = m_base + QStringLiteral("site/");
    s.extraCaFile = m_ca;
    s.entranceCode = m_code;
}

QByteArray StandIn::control(const QByteArray &method, const QString &path, const QByteArray &body) const
{
    if (m_base.isEmpty()) return {};
    QSslConfiguration tls = Tls::configuration();
    tls.addCaCertificates(QSslCertificate::fromPath(m_ca, QSsl::Pem));

    QNetworkRequest request(QUrl(m_base + path.mid(path.startsWith(QLatin1Char('/')) ? 1 : 0)));
    request.setSslConfiguration(tls);
    request.setTransferTimeout(10000);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));

    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The reply can already be finished, and exec() would then wait for a signal that has already
    // been sent.
    if (!reply->isFinished()) loop.exec();
    QByteArray data;
    // On any error the result stays empty, so requests() yields an empty array and script() warns.
    if (reply->error() == QNetworkReply::NoError) data = reply->readAll();
    else qWarning("stand-in control %s failed: %s", qPrintable(path), qPrintable(reply->errorString()));
    delete reply;
    return data;
}

QJsonArray StandIn::requests(const QString &path) const
{
    QString control = QStringLiteral("_standin/requests");
    // The path is fully percent-encoded, slashes included: "/api/app/exam/start" is sent as
    // "%2Fapi%2Fapp%2Fexam%2Fstart".
    if (!path.isEmpty()) control += QStringLiteral("?path=") + QString::fromLatin1(QUrl::toPercentEncoding(path));
    return QJsonDocument::fromJson(this->control("GET", control)).array();
}

bool StandIn::waitForRequests(const QString &path, int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // The count is checked before the deadline, so even a timeout of 0 makes one check.
        if (requests(path).size() >= count) return true;
        if (deadline.hasExpired()) return false;
        QTest::qWait(50);
    }
}

void StandIn::script(const QJsonObject &rule)
{
    const QByteArray reply =
        control("POST", QStringLiteral("_standin/script"), QJsonDocument(rule).toJson(QJsonDocument::Compact));
    // A refused rule only warns; the test goes on without it.
    if (!QJsonDocument::fromJson(reply).object().value(QStringLiteral("ok")).toBool())
        qWarning("stand-in: script rule refused: %s", reply.constData());
}

void StandIn::reset() { control("POST", QStringLiteral("_standin/reset")); }
