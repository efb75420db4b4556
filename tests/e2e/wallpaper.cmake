# SPDX-License-Identifier: MIT
find_package(X11 REQUIRED)
vorelt_add_test(NAME test_wallpaper_x11 LABEL e2e SOURCES test_wallpaper_x11.cpp
                LIBS vorelt_engine Qt6::Gui X11::X11 TIMEOUT 120)
