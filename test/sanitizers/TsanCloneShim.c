// Preloaded into the thread-checked test runs (OBK_SANITIZE=thread).
//
// Qt starts child processes with clone(CLONE_VM | CLONE_VFORK): the child runs
// in the parent's memory until it calls exec. The thread checker's clone()
// wrapper takes that child for a forked copy and marks the state it shares with
// the parent as "forked while threaded", so the parent's next new thread is
// refused and the process dies. This clone() goes straight to the C library's.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <sched.h>
#include <stdarg.h>
#include <stddef.h>
#include <sys/types.h>

typedef int (*CloneFunction)(int (*)(void *), void *, int, void *, ...);

static CloneFunction libcClone;

__attribute__((constructor)) static void findLibcClone(void)
{
    void *libc = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (libc) {
        libcClone = (CloneFunction) dlsym(libc, "clone");
    }
}

int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...)
{
    if (!libcClone) {
        errno = ENOSYS;
        return -1;
    }
    // The optional arguments are read as the C library reads them: always three.
    va_list extra;
    va_start(extra, arg);
    pid_t *parentTid = va_arg(extra, pid_t *);
    void *tls = va_arg(extra, void *);
    pid_t *childTid = va_arg(extra, pid_t *);
    va_end(extra);
    return libcClone(fn, stack, flags, arg, parentTid, tls, childTid);
}
