#include "core/base/Redaction.h"
#include "core/base/AppDelegate.h"
#include "core/base/Settings.h"
#include <QCoreApplication>
#include <QMutex>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <cstdio>

namespace {
QMutex g_lock;
QStringList g_secrets;

// Secret key names, matched as whole keys. Any key ending in "token" or
// "password" counts ("EXAM_TOKEN", "ExamToken", "QuarrowAccessToken");
// "store_code", "actionCode" and "print_code" are not secrets.
const char kKeys[] =
    "(?:[a-z0-9_]*token|[a-z0-9_]*password|entrance_code|sms_code|smscode|verify_code|"
    "verification_code|auth_code|passwd|pwd|secret|authorization)";

const QRegularExpression &keyValuePattern()
{
    // key, optional closing quote, ":" or "=", then a quoted or a bare value.
    static const QRegularExpression re(
        QStringLiteral("(?<![A-Za-z0-9_])(%1)((?:\\\\?[\"'])?\\s*[:=]\\s*)"
                       "(\\\\?\"(?:[^\"\\\\]|\\\\[^\"])*\\\\?\"|'[^']*'|[^&;,\\s}\\])\"']+)")
            .arg(QLatin1String(kKeys)),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &debugDumpPattern()
{
    // Qt's map dumps: ("EXAM_TOKEN", QVariant(QString, "value"))
    static const QRegularExpression re(
        QStringLiteral("(?<![A-Za-z0-9_])(%1)(\"\\s*,\\s*QVariant\\([^,]*,\\s*)(\"[^\"]*\")")
            .arg(QLatin1String(kKeys)),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString maskValue(const QString &value)
{
    // Keep the quoting so that JSON and dumps stay readable.
    const QString mask = QLatin1String(Redaction::Mask);
    if (value.startsWith(QLatin1String("\\\"")))
        return QLatin1String("\\\"") + mask + QLatin1String("\\\"");
    if (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\'')))
        return value.at(0) + mask + value.at(0);
    return mask;
}

QString replaceAll(const QRegularExpression &re, const QString &text)
{
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    if (!it.hasNext()) return text;
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart(3) - last);
        out += maskValue(m.captured(3));
        last = m.capturedEnd(3);
    }
    out += QStringView(text).mid(last);
    return out;
}

// Cheap test before the patterns run: most trace lines name no secret key.
bool mayHoldSecretKey(const QString &text)
{
    static const char *const hints[] = {"token", "code", "pass", "pwd", "secret", "authorization"};
    for (const char *hint : hints)
        if (text.contains(QLatin1String(hint), Qt::CaseInsensitive)) return true;
    return false;
}

QtMessageHandler g_previousHandler = nullptr;

void redactingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString clean = Redaction::redact(message);
    if (g_previousHandler) g_previousHandler(type, context, clean);
    else fprintf(stderr, "%s\n", clean.toLocal8Bit().constData());
}
} // namespace

QString Redaction::redact(const QString &text)
{
    QString out = text;
    {
        QMutexLocker locker(&g_lock);
        for (const QString &secret : std::as_const(g_secrets))
            if (out.contains(secret)) out.replace(secret, QLatin1String(Mask));
    }
    if (!mayHoldSecretKey(out)) return out;
    out = replaceAll(keyValuePattern(), out);
    out = replaceAll(debugDumpPattern(), out);
    return out;
}

void Redaction::registerSecret(const QString &value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.size() < 4) return;
    QStringList forms{trimmed};
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(trimmed));
    if (encoded != trimmed) forms << encoded;
    QMutexLocker locker(&g_lock);
    for (const QString &form : forms) {
        if (g_secrets.contains(form)) continue;
        g_secrets << form;
    }
    // Longest first, so a secret that contains another is masked whole.
    std::sort(g_secrets.begin(), g_secrets.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
}

void Redaction::refreshKnownSecrets()
{
    if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    const AppDelegate &app = AppDelegate::shared();
    registerSecret(app.ExamToken);
    registerSecret(app.QuarrowAccessToken);
    registerSecret(app.QuarrowRefreshToken);
    registerSecret(Settings::instance().entranceCode);
}

void Redaction::clearSecrets()
{
    QMutexLocker locker(&g_lock);
    g_secrets.clear();
}

void Redaction::consoleLog(const QString &text)
{
    const QByteArray line = redact(text).toLocal8Bit();
    fprintf(stderr, "%s\n", line.constData());
}

void Redaction::installMessageHandler()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    g_previousHandler = qInstallMessageHandler(redactingHandler);
}
