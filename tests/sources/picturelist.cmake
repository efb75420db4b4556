# SPDX-License-Identifier: MIT
vorelt_add_test(NAME test_picturelist LABEL unit SOURCES test_picturelist.cpp LIBS vorelt_sources)
