# SPDX-License-Identifier: MIT
# Each library sees only its own folder and the folders below it: its include path is a
# folder of its own in the build tree holding links named after those source folders
# (include/vorelt_engine/core -> <source>/core), so "core/settings.h" is spelt as anywhere
# else while an upward include ("ui/main/frmmain.h" from engine/) fails to compile.
function(vorelt_see_folders target)
    set(stage ${CMAKE_BINARY_DIR}/include/${target})
    # Made anew on every configure, so a folder taken off the list is gone (links are removed,
    # never followed).
    file(REMOVE_RECURSE ${stage})
    file(MAKE_DIRECTORY ${stage})
    foreach(dir IN LISTS ARGN)
        if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${dir})
            message(FATAL_ERROR "${target}: no source folder ${dir}")
        endif()
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${dir} ${stage}/${dir} SYMBOLIC)
    endforeach()
    # The generated config.h is for everyone.
    target_include_directories(${target} PUBLIC ${stage} ${CMAKE_BINARY_DIR}/generated)
endfunction()

# One static library per source folder: every .cpp/.h in the folder (not in tests).
# SEES: the source folders it may include from, its own first.
function(vorelt_add_library name)
    cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE;SEES" ${ARGN})
    if(NOT ARG_SEES)
        message(FATAL_ERROR "${name}: say which folders it may include from (SEES)")
    endif()
    file(GLOB srcs CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(ex IN LISTS ARG_EXCLUDE)
        list(FILTER srcs EXCLUDE REGEX "/${ex}$")
    endforeach()
    add_library(${name} STATIC ${srcs})
    vorelt_see_folders(${name} ${ARG_SEES})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
