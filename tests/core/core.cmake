vorelt_add_test(NAME test_settings LABEL unit SOURCES test_settings.cpp LIBS vorelt_core)
vorelt_add_test(NAME test_strings LABEL unit SOURCES test_strings.cpp LIBS vorelt_core)
