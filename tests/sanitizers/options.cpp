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

const char *__tsan_default_options()
{
    return "suppressions=" VORELT_SANITIZER_DIR "/tsan.supp:print_suppressions=0"
           ":second_deadlock_stack=1:history_size=4";
}

} // extern "C"
