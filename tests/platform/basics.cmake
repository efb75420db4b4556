vorelt_add_test(NAME test_platform LABEL unit SOURCES test_platform.cpp LIBS vorelt_platform)
vorelt_add_test(NAME test_twips LABEL widget SOURCES test_twips.cpp LIBS vorelt_platform Qt6::Gui)
