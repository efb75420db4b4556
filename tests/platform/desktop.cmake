# SPDX-License-Identifier: MIT
vorelt_add_test(NAME test_desktop LABEL unit SOURCES test_desktop.cpp LIBS vorelt_platform)
