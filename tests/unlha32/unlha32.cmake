# SPDX-License-Identifier: MIT
if(TARGET unlha32)
    vorelt_add_test(NAME test_unlha32 LABEL unit
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_unlha32.cpp ${CMAKE_CURRENT_LIST_DIR}/lhawriter.h
        LIBS unlha32 Qt6::Core)
endif()
