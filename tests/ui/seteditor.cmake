# SPDX-License-Identifier: MIT
vorelt_add_test(NAME test_setfile LABEL widget SOURCES test_setfile.cpp LIBS vorelt_ui_seteditor)
vorelt_add_test(NAME test_folderlists LABEL widget SOURCES test_folderlists.cpp LIBS vorelt_ui_seteditor)
if(TARGET unlha32)
    add_dependencies(test_setfile unlha32 unlha32_v96 unlha32_v97)
endif()
