#pragma once
// Shared by the harnesses: an application object for the code that expects
// one, and helpers that cut the fuzzer's bytes into parts.
#include "platform/sim/SimPlatform.h"
#include "CorvanePaths.h"
#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace Fuzz {
inline void ensureApp()
{
    static int argc = 1;
    static char name[] = "corvane-fuzz";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    // The machine is the simulated Mac, as in the application.
    static bool installed = false;
    if (!installed) {
        installed = true;
        Platform::useSimulated({QString(), QStringLiteral(CORVANE_SOURCE_RESOURCE_DIR)});
    }
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The input cut at NUL bytes, at most max parts (the last keeps the rest).
inline QList<QByteArray> parts(const QByteArray &in, int max)
{
    QList<QByteArray> out;
    qsizetype start = 0;
    while (out.size() + 1 < max) {
        const qsizetype nul = in.indexOf('\0', start);
        if (nul < 0) break;
        out << in.mid(start, nul - start);
        start = nul + 1;
    }
    out << in.mid(start);
    while (out.size() < max) out << QByteArray();
    return out;
}

// A broken invariant: report and abort, so the fuzzer keeps the input.
[[noreturn]] inline void fail(const char *what, const QByteArray &detail = {})
{
    fprintf(stderr, "invariant broken: %s\n%s\n", what, detail.left(2000).constData());
    abort();
}
}   // namespace Fuzz
