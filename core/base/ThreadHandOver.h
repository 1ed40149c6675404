#pragma once
// Marks for the thread sanitizer where an object passes to another thread
// through a queue of the Qt library (the thread pool's, an event queue).
// Debian's Qt is not built with the sanitizer, so the locks those queues take
// are invisible to it and it would see the receiving thread read memory the
// giving thread wrote with nothing in between. In any other build the marks
// are nothing.
#if defined(__SANITIZE_THREAD__)
#define CORVANE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CORVANE_THREAD_SANITIZER 1
#endif
#endif
#ifdef CORVANE_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace ThreadHandOver {

// On the giving thread, once the object is complete and before it is queued.
inline void give([[maybe_unused]] void *object)
{
#ifdef CORVANE_THREAD_SANITIZER
    __tsan_release(object);
#endif
}

// On the receiving thread, before the object is read.
inline void take([[maybe_unused]] void *object)
{
#ifdef CORVANE_THREAD_SANITIZER
    __tsan_acquire(object);
#endif
}

}   // namespace ThreadHandOver
