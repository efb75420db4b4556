# SPDX-License-Identifier: MIT
vorelt_add_test(NAME test_bmpwriter LABEL unit SOURCES test_bmpwriter.cpp LIBS vorelt_engine)
