# Installation and the Debian package (CPack). Included at the end of the
# top-level CMakeLists.txt, once every program target exists.
#
#   scripts/package.sh            builds build-pkg/rk5tools_<version>_amd64.deb
#   scripts/package.sh --check    and checks it
#
# Linux only: the launchers, icons, metainfo and man pages are of no use elsewhere.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

include(GNUInstallDirs)

set(RK5_APP_ID org.example.rk5tools)
set(RK5_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

# The window programs: launcher, icons and man page each. The 64x64 icon is the
# one the program shows in its window; the scalable icon is the same picture as
# an SVG, and the other sizes in packaging/icons/ are rendered from it.
set(RK5_WINDOW_PROGRAMS RK5E RK5E_DE16 TLWX22)
set(RK5_ICON_SIZES 16 22 24 32 48 128 256)
set(RK5_ICON_RK5E ${PROJECT_SOURCE_DIR}/receiver/icons/RK5E.png)
set(RK5_ICON_RK5E_DE16 ${PROJECT_SOURCE_DIR}/outputunit/icons/RK5E_DE16.png)
set(RK5_ICON_TLWX22 ${PROJECT_SOURCE_DIR}/detector/icons/TLWX22.png)

# Everything in /usr/bin: the window programs, the simulator and, when it is
# part of the build, the command-line tool.
set(RK5_PACKAGED_PROGRAMS ${RK5_WINDOW_PROGRAMS} rk5sim)
if(TARGET rk5ctl)
    list(APPEND RK5_PACKAGED_PROGRAMS rk5ctl)
endif()

install(TARGETS ${RK5_PACKAGED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

foreach(program IN LISTS RK5_WINDOW_PROGRAMS)
    install(FILES ${RK5_PACKAGING_DIR}/${RK5_APP_ID}.${program}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${RK5_ICON_${program}}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps
            RENAME ${RK5_APP_ID}.${program}.png)
    foreach(size IN LISTS RK5_ICON_SIZES)
        install(FILES ${RK5_PACKAGING_DIR}/icons/${size}x${size}/${RK5_APP_ID}.${program}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    install(FILES ${RK5_PACKAGING_DIR}/icons/scalable/${RK5_APP_ID}.${program}.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endforeach()
# The configuration files' types (*.e01, *.oc1, *.m01), which the launchers
# claim, so a file manager opens a file with its program.
install(FILES ${RK5_PACKAGING_DIR}/${RK5_APP_ID}.mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME rk5tools.xml)
# Shared data: the simulator's frame scripts and the screenshots the metainfo names.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/devsim/frames/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/rk5tools/frames FILES_MATCHING PATTERN "*.frames")
install(DIRECTORY ${RK5_PACKAGING_DIR}/screenshots/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/rk5tools/screenshots FILES_MATCHING PATTERN "*.png")
# One AppStream component for the suite, launchable from each launcher.
set(RK5_CTL_PROVIDES "")
if(TARGET rk5ctl)
    set(RK5_CTL_PROVIDES "<binary>rk5ctl</binary>")
endif()
configure_file(${RK5_PACKAGING_DIR}/${RK5_APP_ID}.metainfo.xml.in
               ${CMAKE_CURRENT_BINARY_DIR}/packaging/${RK5_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/${RK5_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Man pages and the changelog, compressed as Debian wants them (gzip -9n: no
# name, no time stamp, so each file is the same on every build).
set(RK5_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/rk5tools)
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
    OUTPUT ${changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packaging
    COMMAND gzip -9n -c ${RK5_PACKAGING_DIR}/changelog > ${changelog}
    DEPENDS ${RK5_PACKAGING_DIR}/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)
add_custom_target(rk5_changelog ALL DEPENDS ${changelog})
# The README describes every feature; the user guide points to it.
install(FILES ${changelog} ${RK5_PACKAGING_DIR}/copyright ${RK5_PACKAGING_DIR}/user-guide.md
              ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${RK5_DOC_DIR})
# rk5ctl's commands, options, COM names and files on the Tab key (loaded by
# bash-completion when rk5ctl is first completed).
if(TARGET rk5ctl)
    install(FILES ${RK5_PACKAGING_DIR}/bash-completion/rk5ctl
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endif()
# Lintian's word list flags the German "Programm" in the programs' texts.
install(FILES ${RK5_PACKAGING_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME rk5tools)

set(man_pages)
foreach(program IN LISTS RK5_PACKAGED_PROGRAMS)
    set(page ${CMAKE_CURRENT_BINARY_DIR}/packaging/man/${program}.1.gz)
    add_custom_command(
        OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packaging/man
        COMMAND gzip -9n -c ${RK5_PACKAGING_DIR}/man/${program}.1 > ${page}
        DEPENDS ${RK5_PACKAGING_DIR}/man/${program}.1
        COMMENT "Compressing man page ${program}.1"
        VERBATIM)
    list(APPEND man_pages ${page})
endforeach()
add_custom_target(rk5_man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# A stripped program keeps the .comment and .note sections, which only say which
# compiler built it; Debian packages leave them out.
if(CMAKE_STRIP)
    foreach(program IN LISTS RK5_PACKAGED_PROGRAMS)
        install(CODE "
            if(CMAKE_INSTALL_DO_STRIP)
                execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                        --remove-section=.note
                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                    COMMAND_ERROR_IS_FATAL ANY)
            endif()")
    endforeach()
endif()

# What the package needs built, and nothing more (no tests, no benchmarks):
# scripts/package.sh builds this target, then runs cpack.
add_custom_target(rk5_package_contents)
add_dependencies(rk5_package_contents ${RK5_PACKAGED_PROGRAMS} rk5_man_pages rk5_changelog)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rk5tools)
set(CPACK_PACKAGE_VENDOR "rk5tools")
set(CPACK_PACKAGE_CONTACT "rk5tools developers <rk5tools@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://rk5tools.example.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "configuration programs for 434/868 MHz radio signalling devices")
set(CPACK_PACKAGE_DESCRIPTION
    "Desktop programs (German user interface) that read, edit, program and
verify the 128-byte EEPROM of the devices of a short-range radio signalling
system over an RS-232 port or a USB-serial adapter, and load and save their
configuration files:
 RK5E       receiver base unit (Funksystem Empfänger), files *.e01;
 RK5E_DE16  16-output unit (Funkempfänger Direktausgabe), files *.oc1;
 TLWX22     detector (Funksystem Melder), files *.m01.
.
rk5sim plays any of these devices on a pseudo-terminal, so the programs can be
tried without hardware.")
if(TARGET rk5ctl)
    string(APPEND CPACK_PACKAGE_DESCRIPTION "
rk5ctl reads, programs, verifies and resets a device from the command line.")
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries from the binaries; the rest is loaded at run time and needed as
# much: Qt's platform plugins (without them no window opens), Qt's German dialog
# texts, and the fonts the forms were laid out with (Liberation Sans and Mono
# with the metrics of Arial and Courier New, DejaVu Sans for Tahoma). Without
# them the dialogs are English and the forms' texts are cut off.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-translations-l10n, fonts-liberation2, fonts-dejavu-core")
# Opening a configuration file by its type (a double-click in the file manager)
# needs the MIME database that shared-mime-info builds from the package's file
# types and the launchers' index that desktop-file-utils builds; both update
# through their triggers. The programs run without them, so they are
# recommended (apt installs them by default), not required.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, shared-mime-info")
set(CPACK_STRIP_FILES ON)
# Owner root, directories 0755, files 0644 (programs 0755), whoever builds it.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
