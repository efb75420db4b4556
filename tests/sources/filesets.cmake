# SPDX-License-Identifier: MIT
vorelt_add_test(NAME test_filesets LABEL unit SOURCES test_filesets.cpp LIBS vorelt_sources)
