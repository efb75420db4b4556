# SPDX-License-Identifier: MIT
vorelt_add_test(NAME test_wallpaper LABEL widget SOURCES test_wallpaper.cpp wallpaperpictures.h
                LIBS vorelt_engine Qt6::Gui)
# Archive members are extracted by the real archive library.
if(TARGET unlha32)
    add_dependencies(test_wallpaper unlha32)
endif()
