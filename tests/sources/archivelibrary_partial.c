// SPDX-License-Identifier: MIT
// A library that offers only the version call: the loader must call it incomplete.
#include <stdint.h>

__attribute__((visibility("default"))) int16_t UnlhaGetVersion(void)
{
    return 120;
}
