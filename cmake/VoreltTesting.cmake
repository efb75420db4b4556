# SPDX-License-Identifier: MIT
# vorelt_add_test(NAME n SOURCES a.cpp ... LIBS ... LABEL unit|widget|e2e|desktop|screenshot
#                 [TIMEOUT s] [DEPENDS targets built before the test runs] [ARGS test arguments]
#                 [SESSION script])
#   unit:    no display at all
#   widget:  Qt's offscreen platform
#   e2e:     a private Xvfb with the trayer tray host (tests/run-e2e.sh)
#   desktop: as e2e, inside a real desktop component that SESSION starts (tests/desktop/);
#            exit status 77 means skipped (the desktop's packages are missing)
# Every test runs in a sandbox HOME with its own XDG folders (tests/sandbox.sh).
set(VORELT_TEST_OUTPUT ${CMAKE_BINARY_DIR}/test-output)
function(vorelt_add_test)
    cmake_parse_arguments(ARG "" "NAME;LABEL;TIMEOUT;SESSION" "SOURCES;LIBS;ARGS;DEPENDS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    if(VORELT_SANITIZE)
        # Instrumented code runs several times slower (ThreadSanitizer up to ten times).
        math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 4")
    endif()
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE Qt6::Test ${ARG_LIBS})
    if(ARG_DEPENDS)
        add_dependencies(${ARG_NAME} ${ARG_DEPENDS})
    endif()
    if(VORELT_SANITIZE)
        # The sanitizers' options and suppressions (tests/sanitizers/).
        target_sources(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/sanitizers/options.cpp)
        target_compile_definitions(${ARG_NAME} PRIVATE
            VORELT_SANITIZER_DIR="${PROJECT_SOURCE_DIR}/tests/sanitizers")
    endif()
    # One target per label builds those tests only: `cmake --build b --target tests-unit`.
    if(NOT TARGET tests-${ARG_LABEL})
        add_custom_target(tests-${ARG_LABEL})
    endif()
    add_dependencies(tests-${ARG_LABEL} ${ARG_NAME})
    target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests
        ${CMAKE_BINARY_DIR}/generated)
    target_compile_definitions(${ARG_NAME} PRIVATE
        VORELT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        VORELT_BINARY_DIR="${CMAKE_BINARY_DIR}"
        VORELT_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
    if(ARG_LABEL STREQUAL "e2e" OR ARG_LABEL STREQUAL "desktop")
        set(runner ${PROJECT_SOURCE_DIR}/tests/run-e2e.sh)
    else()
        set(runner ${PROJECT_SOURCE_DIR}/tests/sandbox.sh)
    endif()
    add_test(NAME ${ARG_NAME}
        COMMAND ${runner} ${VORELT_TEST_OUTPUT}/${ARG_NAME} ${ARG_SESSION} $<TARGET_FILE:${ARG_NAME}> ${ARG_ARGS})
    set(env "QT_QPA_PLATFORM=offscreen")
    if(ARG_LABEL STREQUAL "e2e" OR ARG_LABEL STREQUAL "desktop")
        set(env "QT_QPA_PLATFORM=xcb")
    endif()
    set_tests_properties(${ARG_NAME} PROPERTIES
        LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${env}" SKIP_RETURN_CODE 77)
endfunction()
