# SPDX-License-Identifier: MIT
vorelt_add_test(NAME test_nextwallpaper LABEL unit SOURCES test_nextwallpaper.cpp
    LIBS vorelt_engine vorelt_sources)
