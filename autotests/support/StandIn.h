#pragma once
// The stand-in services (standin/corvane_standin.py) for tests: starts one
// on loopback with a throw-away CA, points Settings at it, and reads back what
// it received. Control calls are synchronous and verify the stand-in's
// certificate like every other connection.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class QProcess;

class StandIn {
public:
    StandIn();
    ~StandIn();
    StandIn(const StandIn &) = delete;
    StandIn &operator=(const StandIn &) = delete;

    // Launches the server (with further command-line options, e.g.
    // {"--cert-names", "DNS:localhost"}) and waits until it listens.
    bool start(const QStringList &extraArguments = {});

    QString baseUrl() const;   // "https://127.0.0.1:N/"
    QString caPath() const;   // PEM of the stand-in's certificate authority
    int port() const;
    // The same host on a second port, another origin: "https://127.0.0.1:M/"
    // (it serves the other site's /elsewhere/ pages only).
    QString otherPortBase() const;
    QString entranceCode() const;   // the code its login accepts

    // Points every address of Settings::instance() at the stand-in and trusts its CA.
    void applySettings();

    // Recorded requests, oldest first; only those of one path when given.
    // Each: method, path, query, headers, body and "form" or "json".
    QJsonArray requests(const QString &path = {}) const;
    // Spins the event loop until at least count requests for path arrived.
    bool waitForRequests(const QString &path, int count, int timeoutMs = 5000) const;

    // Adds a scripted reply, e.g. {"path": "/api/app/exam/start", "status": 500}.
    void script(const QJsonObject &rule);
    // Forgets the record and all scripts.
    void reset();

    // Raw control request; returns the reply body (empty on failure).
    QByteArray control(const QByteArray &method, const QString &path, const QByteArray &body = {}) const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess *m_process = nullptr;
    QString m_base;
    QString m_ca;
    QString m_code;
    int m_port = 0;
    int m_otherPort = 0;
};
