#pragma once
// Work off the main thread with an owner.
//
//   AsyncTask::run(owner, [] { return readSomething(); },
//                  [](Result r) { /* main thread, owner still alive */ });
//
// The work runs on the application's worker pool; its result is handed to
// done() on the main thread, and only while owner exists, so an owner that
// goes away early never hears of it. No thread is ever detached: at the end
// of the application (and in tests, through waitForDone) the pool waits for
// the work that is still running, so none outlives the run. Work should
// therefore be bounded; a long wait belongs in a cancellable transfer on the
// main thread, not here.
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <functional>
#include <type_traits>
#include <utility>

namespace AsyncTask {

// The pool every task runs on. Main thread: created on first use, waited for
// when the application is about to quit.
QThreadPool &pool();

// Waits until every task started so far has run and its result, if any, has
// been delivered (main thread only; handles events meanwhile). False on time-out.
bool waitForDone(int timeoutMs);
// Tasks started and not yet delivered.
int pending();

namespace detail {
void begin();
void end();
// Hands job to the pool (main thread). The job object is complete before it
// is queued and is read on the worker only after it has been taken over.
void start(std::function<void()> job);
// Queues fn to the main thread, where it runs unless the owner is gone; the
// same hand-over the other way.
void deliver(QPointer<QObject> owner, std::function<void()> fn);
}   // namespace detail

template <typename Work, typename Done> void run(QObject *owner, Work work, Done done)
{
    QPointer<QObject> guard(owner);
    detail::begin();
    detail::start([guard, work = std::move(work), done = std::move(done)]() mutable {
        if constexpr (std::is_void_v<std::invoke_result_t<Work>>) {
            work();
            detail::deliver(guard, [done = std::move(done)]() mutable { done(); });
        } else {
            auto result = work();
            detail::deliver(
                guard, [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
        }
    });
}

}   // namespace AsyncTask
