// SPDX-License-Identifier: MIT
// A stand-in archive library that lingers in every call and remembers the most calls that
// were inside it at once: the loader must let only one in at a time. Its archive check can
// also be held, as an archive on a mount that does not answer would hold it.
#include <stdatomic.h>
#include <stdint.h>
#include <string.h>
#include <time.h>

#define EXPORTED __attribute__((visibility("default")))

static atomic_int inside;
static atomic_int most;
static atomic_int held;
static int handle;

static void Enter(void)
{
    const int now = atomic_fetch_add(&inside, 1) + 1;
    int seen = atomic_load(&most);
    while (now > seen && !atomic_compare_exchange_weak(&most, &seen, now)) {
    }
    // Long enough that two unserialised calls all but surely overlap.
    const struct timespec linger = {0, 5 * 1000 * 1000};
    nanosleep(&linger, NULL);
}

static void Leave(void)
{
    atomic_fetch_sub(&inside, 1);
}

EXPORTED int CountingMostInside(void)
{
    return atomic_load(&most);
}

// While held, archive checks wait (at most about five seconds).
EXPORTED void CountingHoldChecks(int hold)
{
    atomic_store(&held, hold);
}

EXPORTED int Unlha(void *hwnd, const char *cmdline, char *output, uint32_t outputSize)
{
    (void)hwnd, (void)cmdline, (void)output, (void)outputSize;
    Enter();
    Leave();
    return 0;
}

EXPORTED int16_t UnlhaGetVersion(void)
{
    return 120;
}

EXPORTED int UnlhaGetRunning(void)
{
    return atomic_load(&inside) > 0;
}

EXPORTED int UnlhaCheckArchive(const char *path, int mode)
{
    (void)path, (void)mode;
    Enter();
    const struct timespec moment = {0, 1000 * 1000};
    for (int i = 0; i < 5000 && atomic_load(&held); ++i)
        nanosleep(&moment, NULL);
    Leave();
    return 1;
}

EXPORTED void *UnlhaOpenArchive(void *hwnd, const char *path, uint32_t mode)
{
    (void)hwnd, (void)path, (void)mode;
    Enter();
    Leave();
    return &handle;
}

EXPORTED int UnlhaFindFirst(void *archive, const char *wildcards, void *record)
{
    (void)archive, (void)wildcards;
    Enter();
    memset(record, 0, 558);
    Leave();
    return 0;
}

EXPORTED int UnlhaFindNext(void *archive, void *record)
{
    (void)archive, (void)record;
    Enter();
    Leave();
    return -1;
}

EXPORTED int UnlhaCloseArchive(void *archive)
{
    (void)archive;
    Enter();
    Leave();
    return 0;
}
