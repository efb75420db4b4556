# SPDX-License-Identifier: MIT
vorelt_add_test(NAME test_editsets LABEL widget SOURCES test_editsets.cpp LIBS vorelt_ui_settings vorelt_platform)
if(TARGET unlha32)
    add_dependencies(test_editsets unlha32)
endif()
