# SPDX-License-Identifier: MIT
vorelt_add_test(NAME test_browser LABEL widget SOURCES test_browser.cpp browser_fixtures.h
    LIBS vorelt_ui_browser vorelt_platform)
vorelt_add_test(NAME test_browser_cache LABEL widget SOURCES test_browser_cache.cpp browser_fixtures.h
    LIBS vorelt_ui_browser vorelt_platform)
add_dependencies(test_browser_cache unlha32)
vorelt_add_test(NAME test_browser_main LABEL widget SOURCES test_browser_main.cpp
    LIBS vorelt_ui_main vorelt_platform)
