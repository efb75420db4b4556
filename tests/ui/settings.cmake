# SPDX-License-Identifier: MIT
vorelt_add_test(NAME test_settingsdialog LABEL widget SOURCES test_settingsdialog.cpp
    LIBS vorelt_ui_settings vorelt_platform)
