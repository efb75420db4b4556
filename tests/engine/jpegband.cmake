# SPDX-License-Identifier: MIT
vorelt_add_test(NAME test_jpegband LABEL unit SOURCES test_jpegband.cpp jpegfixtures.h
                LIBS vorelt_engine JPEG::JPEG)
