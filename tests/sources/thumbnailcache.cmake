# SPDX-License-Identifier: MIT
vorelt_add_test(NAME test_thumbnailcache LABEL unit SOURCES test_thumbnailcache.cpp LIBS vorelt_sources)
