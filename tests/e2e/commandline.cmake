vorelt_add_test(NAME test_commandline_e2e LABEL e2e TIMEOUT 240
    SOURCES commandline_test.cpp e2eutils.cpp e2eutils.h
    LIBS vorelt_engine vorelt_core vorelt_platform Qt6::Gui X11)
