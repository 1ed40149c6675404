#include "platform/Platform.h"
#include <QMutex>
#include <QtGlobal>
#include <atomic>

namespace {
// Read from worker threads (sysctl, SMC, scans); replaced only while no
// platform work runs, so a plain acquire load is enough for readers.
std::atomic<Backend *> g_backend{nullptr};
// Never destroyed: a worker still finishing at exit must find the machine
// as it was, not a destroyed one.
std::unique_ptr<Backend> &owned()
{
    static auto *b = new std::unique_ptr<Backend>;
    return *b;
}
QMutex g_installMutex;
}   // namespace

namespace Platform {

std::unique_ptr<Backend> install(std::unique_ptr<Backend> backend)
{
    QMutexLocker lock(&g_installMutex);
    std::unique_ptr<Backend> previous = std::move(owned());
    owned() = std::move(backend);
    g_backend.store(owned().get(), std::memory_order_release);
    return previous;
}

Backend &backend()
{
    Backend *b = g_backend.load(std::memory_order_acquire);
    if (!b) qFatal("no machine backend installed: call Platform::install() at start-up");
    return *b;
}

void missingService(const char *typeName) { qFatal("the installed machine backend provides no %s service", typeName); }

bool isInstalled() { return g_backend.load(std::memory_order_acquire) != nullptr; }

}   // namespace Platform
