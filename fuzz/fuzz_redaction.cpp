// The redactor: a registered secret never survives, in none of its forms,
// whatever text surrounds it (raw, percent-encoded, JSON, JSON inside JSON,
// form and dump styles), also when a queued line is masked again; a logged
// line stays one line and reads back as written; a value masked by its key
// ends at its end, and the text after it is kept.
#include "fuzz/FuzzSupport.h"
#include "core/base/Redaction.h"
#include <algorithm>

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
    for (const QString &text : {before, after})
        if (Redaction::fromOneLine(Redaction::oneLine(text)) != text)
            Fuzz::fail("a one-line text does not read back as written", text.toUtf8());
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
        // Masked again as the trace log does before a queued line leaves.
        const QString again = Redaction::fromOneLine(Redaction::remaskLogLine(Redaction::logLine(line)));
        for (const QString &form : forms)
            if (again.contains(form)) Fuzz::fail("a secret survived masking a queued line again", again.toUtf8());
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
    // Each end of a value, raw and as an escape: the mask stops there, when
    // the line is made and when it is masked again.
    static const QString kept = QStringLiteral("KEPT-TEXT");
    static const QStringList ends = {
        QStringLiteral("&"),     QStringLiteral(" "),     QStringLiteral("\t"),    QStringLiteral("\n"),
        QStringLiteral("\r"),    QString(QChar(0x85)),    QString(QChar(0x2028)),  QStringLiteral("\""),
        QStringLiteral(R"(\t)"), QStringLiteral(R"(\n)"), QStringLiteral(R"(\r)"), QStringLiteral(R"(\u2028)"),
    };
    for (const QString &form : forms) {
        for (const QString &end : ends) {
            const QString key = QStringLiteral("EXAM_TOKEN=");
            const QString line = key + form + end + kept;
            const QString masked = key + QLatin1String(Redaction::Mask) + end + kept;
            // Only where no form reaches past this one (then the text around it is a secret's too).
            auto reachesOut = [&](const QString &f) {
                for (qsizetype at = line.indexOf(f); at >= 0; at = line.indexOf(f, at + 1))
                    if (at < key.size() || at + f.size() > key.size() + form.size()) return true;
                return masked.contains(f);
            };
            if (std::any_of(forms.cbegin(), forms.cend(), reachesOut)) continue;
            if (Redaction::redact(line) != masked)
                Fuzz::fail("a mask ate past its value's end", Redaction::redact(line).toUtf8());
            const QString queued = Redaction::logLine(line);
            if (Redaction::fromOneLine(queued) != masked || Redaction::remaskLogLine(queued) != queued)
                Fuzz::fail("a queued line's mask ate past its value's end", queued.toUtf8());
        }
    }
    Redaction::clearSecrets();
    return 0;
}
