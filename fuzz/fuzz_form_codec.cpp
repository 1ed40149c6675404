// The form encoder against a plain decoder: text pairs come back unchanged.
#include "fuzz/FuzzSupport.h"
#include "core/base/CustomAPI.h"
#include <QUrl>

namespace {
// Turns '+' into a space before percent-decoding, so a literal '+' reads as a space while an
// encoded "%2B" still comes back as '+'. Decoding first would turn "%2B" into '+' and then wrongly
// into a space.
QString decodePart(QByteArray part)
{
    part.replace('+', ' ');
    return QUrl::fromPercentEncoding(part);
}
}   // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::ensureApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Pieces are read as alternating names and values. The loop's i + 1 bound skips an odd last
    // piece that has no value.
    const QList<QByteArray> p = Fuzz::parts(Fuzz::bytes(data, size), 8);
    QVariantMap params;
    for (int i = 0; i + 1 < p.size(); i += 2) {
        // Text as the service sees it: valid UTF-16 only (lone surrogates have no UTF-8 form).
        const QString key = QString::fromUtf8(p[i]);
        const QString value = QString::fromUtf8(p[i + 1]);
        // Empty names are dropped before encoding, so the round trip compares only named pairs. A
        // repeated name keeps its last value in the map.
        if (key.isEmpty()) continue;
        params.insert(key, value);
    }
    const QByteArray body = CustomAPI::formEncode(params);
    QVariantMap decoded;
    // An empty body holds no pairs. Splitting it anyway would yield one empty pair, decoded as
    // name "", which params never holds.
    if (!body.isEmpty()) {
        for (const QByteArray &pair : body.split('&')) {
            const qsizetype eq = pair.indexOf('=');
            // A pair without '=' is read as a name with an empty value.
            const QString key = decodePart(eq < 0 ? pair : pair.left(eq));
            if (decoded.contains(key)) Fuzz::fail("a name twice in the body", body);
            decoded.insert(key, eq < 0 ? QString() : decodePart(pair.mid(eq + 1)));
        }
    }
    // QVariantMap keeps its keys sorted, so equal key lists mean the same set of names, whatever
    // order the body used.
    if (decoded.keys() != params.keys()) Fuzz::fail("names changed in the round trip", body);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        if (decoded.value(it.key()).toString() != it.value().toString())
            Fuzz::fail("a value changed in the round trip", body);
    return 0;
}
