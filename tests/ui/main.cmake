# SPDX-License-Identifier: MIT
vorelt_add_test(NAME test_mainwindow LABEL widget SOURCES main_window_test.cpp
    LIBS vorelt_ui_main vorelt_platform)
vorelt_add_test(NAME test_maintray LABEL widget SOURCES main_tray_test.cpp
    LIBS vorelt_ui_main vorelt_platform)
vorelt_add_test(NAME test_mainrequests LABEL widget SOURCES main_requests_test.cpp
    LIBS vorelt_ui_main vorelt_platform)
vorelt_add_test(NAME test_dialogs LABEL widget SOURCES dialogs_test.cpp
    LIBS vorelt_ui_main vorelt_platform)
