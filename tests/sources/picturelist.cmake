# SPDX-License-Identifier: MIT
vorelt_add_test(NAME test_picturelist LABEL unit SOURCES test_picturelist.cpp LIBS vorelt_sources)

# Archive sets need the real archive library, built next to the test.
if(TARGET unlha32)
    vorelt_add_test(NAME test_picturelist_archive LABEL unit
        SOURCES test_picturelist_archive.cpp LIBS vorelt_sources)
    add_dependencies(test_picturelist_archive unlha32)
endif()
