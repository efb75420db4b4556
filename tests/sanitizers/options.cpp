// SPDX-License-Identifier: MIT
// The sanitizers' settings of every test program built with VORELT_SANITIZE, so a test run
// straight from ctest or a debugger reports the same way as scripts/test.sh. Options given in
// the environment (ASAN_OPTIONS, TSAN_OPTIONS, ...) still come on top of these.

#ifndef VORELT_SANITIZER_DIR
#error "VORELT_SANITIZER_DIR names the folder of the suppression files"
#endif

extern "C" {

// Called by the sanitizer runtimes before main; a weak default in the runtime otherwise.
const char *__asan_default_options()
{
    return "detect_leaks=1:check_initialization_order=1:strict_init_order=1"
           ":detect_stack_use_after_return=1";
}

const char *__lsan_default_options()
{
    return "suppressions=" VORELT_SANITIZER_DIR "/lsan.supp:print_suppressions=0";
}

const char *__ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

// Qt is not built with ThreadSanitizer: its own loads and stores are not seen at all, but the
// calls it makes into the C library (free, memcpy, ...) are, without the locks Qt took around
// them (QMutex waits on a futex of its own). ignore_noninstrumented_modules drops the accesses
// of such calls made from uninstrumented libraries; locks taken through pthreads are still
// followed, and every access made by our code is still checked.
// die_after_fork=0: QProcess starts programs with a vfork-like clone that shares this process's
// memory until the exec, so the mark TSan sets in a child after a multi-threaded fork is left
// in the test program itself, which TSan would then stop at its next new thread.
const char *__tsan_default_options()
{
    return "suppressions=" VORELT_SANITIZER_DIR "/tsan.supp:print_suppressions=0"
           ":ignore_noninstrumented_modules=1:die_after_fork=0"
           ":second_deadlock_stack=1:history_size=4";
}

} // extern "C"
