// Forced first into every file that tools/posix-check compiles, with
// _GNU_SOURCE undefined and _POSIX_C_SOURCE/_XOPEN_SOURCE set: the C library
// then declares only what POSIX (with its XSI part) offers, as macOS and the
// BSDs do. libstdc++ is built for glibc and reaches for two Linux-only calls
// of its own (a futex through syscall(), pthread_cond_clockwait) when told
// they exist; its configuration is read here first and told they do not.
#include <bits/c++config.h>
#undef _GLIBCXX_USE_PTHREAD_COND_CLOCKWAIT
#undef _GLIBCXX_HAVE_LINUX_FUTEX
