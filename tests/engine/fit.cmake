# SPDX-License-Identifier: MIT
vorelt_add_test(NAME test_fit LABEL unit SOURCES test_fit.cpp LIBS vorelt_engine)
