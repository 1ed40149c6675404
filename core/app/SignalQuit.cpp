/*
 * Turns SIGTERM and SIGINT into an ordinary quit through a socket pair. The handler writes the
 * signal number into one end. A notifier on the main thread reads it, logs it and calls the normal
 * termination.
 */
#include "core/app/SignalQuit.h"
#include "core/app/AppLaunch.h"
#include "core/base/ZevLogSender.h"
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Both ends stay -1 until install(); [1] is written by the handler, [0] read by the notifier.
int g_pipe[2] = {-1, -1};

void onSignal(int sig)
{
    // Async-signal-safe: one write, errno kept for the interrupted code.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
    errno = saved;
}
}   // namespace

bool SignalQuit::install()
{
    // A second call adds no notifier or handler.
    if (g_pipe[0] >= 0) return true;
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) return false;
    // A full pipe must never block the handler; one pending byte is enough.
    fcntl(g_pipe[1], F_SETFL, fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);

    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        unsigned char sig = 0;
        // One byte per activation; further queued bytes raise the notifier again.
        if (read(g_pipe[0], &sig, 1) != 1) return;
        ZevLogSender::sharedInstance().addLog(
            QStringLiteral("Signal %1 (%2) received: quitting").arg(sig).arg(QString::fromLocal8Bit(strsignal(sig))),
            LogLevelWarning);
        // Exit code 0 for either signal.
        AppLaunch::shared().terminate(0);
    });

    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // System calls interrupted by the signal resume instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    return sigaction(SIGTERM, &sa, nullptr) == 0 && sigaction(SIGINT, &sa, nullptr) == 0;
}
