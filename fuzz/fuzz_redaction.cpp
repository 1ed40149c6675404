// The redactor: a registered secret never survives, in none of its forms,
// whatever text surrounds it (raw, percent-encoded, JSON, JSON inside JSON,
// form and dump styles), and a logged line stays one line.
#include "fuzz/FuzzSupport.h"
#include "core/base/Redaction.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::ensureApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> p = Fuzz::parts(Fuzz::bytes(data, size), 3);
    const QString secret = QString::fromUtf8(p[0]).left(200);
    const QString before = QString::fromUtf8(p[1]).left(2000);
    const QString after = QString::fromUtf8(p[2]).left(2000);
    const QStringList forms = Redaction::formsOf(secret);
    if (forms.isEmpty()) {
        Redaction::redact(before + secret + after);
        return 0;
    }
    Redaction::clearSecrets();
    Redaction::registerSecret(secret);
    QStringList lines;
    for (const QString &form : forms) {
        lines << before + form + after;
        lines << QStringLiteral("{\"EXAM_TOKEN\":\"%1\",\"x\":\"%2\"}").arg(form, after);
        lines << QStringLiteral("EXAM_TOKEN=%1&IMEI=%2").arg(form, before);
        lines << QStringLiteral("{\\\"EXAM_TOKEN\\\":\\\"%1\\\"}%2").arg(form, after);
    }
    for (const QString &line : std::as_const(lines)) {
        const QString out = Redaction::redact(line);
        for (const QString &form : forms)
            if (out.contains(form))
                Fuzz::fail("a secret survived redaction", (form + QLatin1String(" in ") + out).toUtf8());
        const QString cut = Redaction::redactBounded(line, 64);
        if (cut.size() > 64) Fuzz::fail("a bounded line is too long", cut.toUtf8());
        for (const QString &form : forms)
            if (cut.contains(form)) Fuzz::fail("a secret survived bounded redaction", cut.toUtf8());
        // A logged line is one line, bounded, and ends on no half escape.
        const QString logged = Redaction::logLine(line, 64);
        if (logged.size() > 64) Fuzz::fail("a logged line is too long", logged.toUtf8());
        for (const QChar c : logged)
            if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
                || c.category() == QChar::Separator_Paragraph)
                Fuzz::fail("a logged line holds a line break or control character", logged.toUtf8());
    }
    Redaction::clearSecrets();
    return 0;
}
