# SPDX-License-Identifier: MIT
# vorelt_install_link(TARGET_NAME LINK_PATH): at install time, LINK_PATH (relative to the
# prefix) becomes a symbolic link to TARGET_NAME in the same folder; DESTDIR is honoured.
function(vorelt_install_link target link)
    install(CODE "
        set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${link}\")
        get_filename_component(folder \"\${link}\" DIRECTORY)
        file(MAKE_DIRECTORY \"\${folder}\")
        message(STATUS \"Installing: \${link} -> ${target}\")
        file(CREATE_LINK \"${target}\" \"\${link}\" SYMBOLIC)
    ")
endfunction()
