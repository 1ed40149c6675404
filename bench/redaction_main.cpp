// Masking time against a line's length, with secrets whose masking can join
// text into them again (one beginning or ending with the mask's character,
// one beginning with the mask itself) and one holding a key, beside a plain
// secret: each line is made so that every masked stretch meets the next copy
// of the secret. Lines of 10 kB, 100 kB and 1 MB through redact, and the
// trace log's path (logLine, which masks a window of the line).
//
// Each figure is the wall time of one call, the median of the runs, measured
// in a child process of its own that is ended (by its id) when it runs over
// the limit; such a figure reads "> limit".
//
//   build/bench/corvane_bench_redaction [--runs N] [--limit SECONDS]
#include "core/base/Redaction.h"
#include <QString>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Kind {
    const char *label;
    QString secret;
    QString head;   // the line's start
    QString unit;   // then repeated up to the length
    QString tail;   // and its end
};

QString lineOf(const Kind &k, qsizetype length)
{
    QString line = k.head;
    line.reserve(length);
    while (line.size() + k.unit.size() + k.tail.size() <= length) line += k.unit;
    return line + k.tail;
}

double loadAverage()
{
    double one = 0;
    if (FILE *f = fopen("/proc/loadavg", "r")) {
        if (fscanf(f, "%lf", &one) != 1) one = 0;
        fclose(f);
    }
    return one;
}

// The median of runs calls in a child process, in milliseconds; -1 when the
// child ran over limitS seconds, -2 when it failed (a secret left unmasked).
double measure(const Kind &k, qsizetype length, bool logLine, int runs, int limitS)
{
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        close(fds[0]);
        Redaction::clearSecrets();
        Redaction::registerSecret(k.secret);
        const QString line = lineOf(k, length);
        std::vector<double> ms;
        for (int i = 0; i < runs; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const QString out = logLine ? Redaction::logLine(line) : Redaction::redact(line);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            if (out.contains(k.secret)) _exit(3);
        }
        std::sort(ms.begin(), ms.end());
        const double median = ms[ms.size() / 2];
        _exit(write(fds[1], &median, sizeof median) == sizeof median ? 0 : 2);
    }
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    double median = -1;
    const bool answered = poll(&p, 1, limitS * 1000) > 0;
    if (!answered) kill(child, SIGKILL);
    else if (read(fds[0], &median, sizeof median) != sizeof median) median = -2;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (answered && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) median = -2;
    return median;
}

}   // namespace

int main(int argc, char **argv)
{
    int runs = 5;
    int limitS = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--runs")) runs = std::max(1, atoi(argv[i + 1]));
        else if (!strcmp(argv[i], "--limit")) limitS = std::max(1, atoi(argv[i + 1]));
    }
    const std::vector<Kind> kinds = {
        {"ends in the mask's character", QStringLiteral("Zq9*"), {}, QStringLiteral("Zq9"), QStringLiteral("*")},
        {"begins with the mask's character", QStringLiteral("*Zq9"), QStringLiteral("*"), QStringLiteral("Zq9"), {}},
        {"begins with the mask", QStringLiteral("***Zq9"), QStringLiteral("***"), QStringLiteral("Zq9"), {}},
        {"holds a key", QStringLiteral("Zq9w x_token="), {}, QStringLiteral("EXAM_TOKEN=Zq9w x_token= KEPT-TEXT "), {}},
        {"a plain secret", QStringLiteral("s3cr3t-t0ken"), {}, QStringLiteral("state=2 s3cr3t-t0ken IMEI=C02X "), {}},
    };
    const qsizetype lengths[] = {10 * 1000, 100 * 1000, 1000 * 1000};
    printf("masking times, ms, median of %d runs (limit %d s); load average %.2f at the start\n", runs, limitS,
           loadAverage());
    printf("%-34s %-8s %12s %12s %12s\n", "secret", "call", "10 kB", "100 kB", "1 MB");
    for (const Kind &k : kinds) {
        for (const bool logLine : {false, true}) {
            printf("%-34s %-8s", k.label, logLine ? "logLine" : "redact");
            fflush(stdout);
            for (const qsizetype length : lengths) {
                const double ms = measure(k, length, logLine, runs, limitS);
                if (ms == -2) printf(" %12s", "failed");
                else if (ms < 0) printf(" %12s", qPrintable(QStringLiteral("> %1 s").arg(limitS)));
                else printf(" %12.2f", ms);
                fflush(stdout);
            }
            printf("\n");
        }
    }
    printf("load average %.2f at the end\n", loadAverage());
    return 0;
}
