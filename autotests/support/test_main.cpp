// Shared main for every test executable: a QApplication (offscreen in CI) and GoogleTest.
#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>
#include "core/base/Settings.h"
#include "flows/WebPage.h"
#include "core/app/MachineBackend.h"
#include "core/base/ThreadHandOver.h"

#ifdef CORVANE_THREAD_SANITIZER
#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

// Under the thread sanitizer (scripts/tsan.sh). Its clone() takes every child
// for a fork, also one that shares this process's memory, as QProcess starts
// its children: the child's bookkeeping then lands on the starting thread's own
// state, which from then on ignores its locks and every later thread start is
// refused. Such a child only execs, so it goes to the C library's clone()
// directly; every other clone() still goes through the sanitizer.
extern "C" int __interceptor_clone(int (*fn)(void *), void *stack, int flags, void *arg, ...);
extern "C" int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...)
{
    va_list ap;
    va_start(ap, arg);
    auto *parentTid = va_arg(ap, pid_t *);
    void *tls = va_arg(ap, void *);
    auto *childTid = va_arg(ap, pid_t *);
    va_end(ap);
    if (flags & CLONE_VM) {
        using Clone = int (*)(int (*)(void *), void *, int, void *, ...);
        static const Clone libcClone =
            reinterpret_cast<Clone>(dlsym(dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD), "clone"));
        return libcClone(fn, stack, flags, arg, parentTid, tls, childTid);
    }
    return __interceptor_clone(fn, stack, flags, arg, parentTid, tls, childTid);
}
#endif

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The real-X tests fail with a plain message rather than the platform plugin's abort.
    const bool listing = argc > 1 && QByteArray(argv[1]).startsWith("--gtest_list_tests");
    if (!listing && qgetenv("QT_QPA_PLATFORM") == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "%s: this test needs an X display and DISPLAY is not set (run it under xvfb-run)\n",
                     argv[0]);
        return 1;
    }
    // No test may reach past loopback: every service address defaults to a closed
    // local port unless a test points it at the stand-in.
    const char *addressSettings[][2] = {
        {"CORVANE_API_BASE", "https://127.0.0.1:9/"},
        {"CORVANE_LOGGER_URL", "https://127.0.0.1:9/logger/api/upload_log"},
        {"CORVANE_PORTAL_BASE", "https://127.0.0.1:9/portal/"},
        {"CORVANE_QUARROW_BASE", "https://127.0.0.1:9/quarrow"},
        {"CORVANE_PELMORA_BASE", "https://127.0.0.1:9/pelmora"},
        {"CORVANE_PELMORA_DOCS_BASE", "https://127.0.0.1:9/pelmora-docs"},
        {"CORVANE_OFFICIAL_SITE", "https://127.0.0.1:9/site/"},
        {"CORVANE_MODEL_LOOKUP_URL", "https://127.0.0.1:9/vendor/sp/product?cc=%1"},
        {"CORVANE_WARRANTY_URL", "https://127.0.0.1:9/vendor/coverage"},
    };
    for (const auto &s : addressSettings)
        if (qEnvironmentVariableIsEmpty(s[0])) qputenv(s[0], s[1]);
    WebSchemes::registerSchemes();
    WebRendering::chooseSoftware();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Test flags are not the application's options: settings come from the environment.
    Settings::instance().load(app.arguments().mid(0, 1));
    // Tests choose the machine as the application does.
    if (QString error; !installMachineBackend(Settings::instance(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    return RUN_ALL_TESTS();
}
