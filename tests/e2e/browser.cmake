# SPDX-License-Identifier: MIT
vorelt_add_test(NAME test_browser_e2e LABEL e2e TIMEOUT 240
    SOURCES browser_test.cpp e2eutils.cpp e2eutils.h
    LIBS vorelt_engine vorelt_core vorelt_platform Qt6::Gui X11)
