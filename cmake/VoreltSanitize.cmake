# SPDX-License-Identifier: MIT
# VORELT_SANITIZE: "address" (AddressSanitizer with UndefinedBehaviorSanitizer; leaks too) or
# "thread" (ThreadSanitizer); empty for a plain build. Everything we build is instrumented,
# the archive library included; Qt and the system libraries are not, so ThreadSanitizer does
# not see the locks taken inside Qt (tests/sanitizers/tsan.supp).
# Any report fails the test: undefined behaviour aborts at once, the others at exit.
set(VORELT_SANITIZE "" CACHE STRING "Sanitizers: address (ASan + UBSan), thread (TSan), or empty")
set_property(CACHE VORELT_SANITIZE PROPERTY STRINGS "" address thread)

if(VORELT_SANITIZE STREQUAL "address")
    set(VORELT_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
elseif(VORELT_SANITIZE STREQUAL "thread")
    set(VORELT_SANITIZE_FLAGS -fsanitize=thread)
elseif(NOT VORELT_SANITIZE STREQUAL "")
    message(FATAL_ERROR "VORELT_SANITIZE must be address, thread or empty, not '${VORELT_SANITIZE}'")
endif()

if(VORELT_SANITIZE_FLAGS)
    # Frame pointers give whole stacks in the reports at little cost.
    add_compile_options(${VORELT_SANITIZE_FLAGS} -fno-omit-frame-pointer)
    # These builds only run the tests: -O1 keeps the instrumented code fast enough and builds
    # faster than -O2, and line tables (-g1) are all a report's stack needs. They come after
    # the build type's flags, so they win.
    add_compile_options(-O1 -g1)
    # In the linker flags rather than add_link_options: a target that sets LINK_OPTIONS of
    # its own (the archive library) would drop them.
    list(JOIN VORELT_SANITIZE_FLAGS " " flags)
    foreach(kind EXE SHARED MODULE)
        string(APPEND CMAKE_${kind}_LINKER_FLAGS " ${flags}")
    endforeach()
endif()
