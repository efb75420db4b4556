# SPDX-License-Identifier: MIT
vorelt_add_test(NAME test_folderlisting LABEL unit SOURCES test_folderlisting.cpp LIBS vorelt_sources)
