#include "backup/background.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace background {

#ifdef Q_OS_LINUX
namespace {

// The kernel's I/O priority words (linux/ioprio.h), not in the C library's headers.
constexpr int IoprioWhoProcess = 1;
constexpr int IoprioClassIdle = 3;
constexpr int IoprioClassShift = 13;

}  // namespace
#endif

bool lowerThisThread()
{
#ifdef Q_OS_LINUX
    // On Linux each of these is the calling thread's own, and a thread it starts inherits it.
    const auto thread = pid_t(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, id_t(thread), 19);
    ::syscall(SYS_ioprio_set, IoprioWhoProcess, thread, IoprioClassIdle << IoprioClassShift);
    sched_param none{};
    none.sched_priority = 0;
    return ::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &none) == 0;
#else
    return false;
#endif
}

}  // namespace background
