# SPDX-License-Identifier: MIT
vorelt_add_test(NAME test_browsergeometry LABEL unit SOURCES test_browsergeometry.cpp LIBS vorelt_engine)
vorelt_add_test(NAME test_thumbnails LABEL unit SOURCES test_thumbnails.cpp LIBS vorelt_engine)
add_dependencies(test_thumbnails unlha32)
