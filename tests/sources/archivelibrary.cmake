# SPDX-License-Identifier: MIT
if(TARGET unlha32)
    add_library(unlha32_partial MODULE ${CMAKE_CURRENT_LIST_DIR}/archivelibrary_partial.c)
    set_target_properties(unlha32_partial PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/unlha32-partial)
    vorelt_add_test(NAME test_archivelibrary LABEL unit
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_archivelibrary.cpp
                ${PROJECT_SOURCE_DIR}/tests/unlha32/lhawriter.h
        LIBS vorelt_sources Qt6::Core)
    add_dependencies(test_archivelibrary unlha32 unlha32_v96 unlha32_partial)
    target_compile_definitions(test_archivelibrary PRIVATE
        PARTIAL_LIBRARY="$<TARGET_FILE:unlha32_partial>"
        OLD_LIBRARY="$<TARGET_FILE:unlha32_v96>")
endif()
