# SPDX-License-Identifier: GPL-3.0-or-later
# What the desktop and the Debian packages need beside the programs: manual pages, bash
# completion, icons, the AppStream metainfo, the copyright file and changelog, and CPack's
# settings. `cpack -G DEB` in the build folder makes two packages: sonvira (the window) and
# sonvira-cli (the command line, without Qt).
include(GNUInstallDirs)
set(SONVIRA_RESOURCES ${PROJECT_SOURCE_DIR}/resources)
set(SONVIRA_DOCS ${PROJECT_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${SONVIRA_DOCS})
find_program(GZIP gzip REQUIRED)

# gzip -9n: Debian's compression, without the name and time that would make each build differ.
function(sonvira_gzip input output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "${GZIP} -9nc \"$1\" > \"$2\"" sh ${input} ${output}
    DEPENDS ${input}
    VERBATIM)
endfunction()

find_program(AWK awk REQUIRED)

set(SONVIRA_PACKAGED_FILES)
configure_file(${SONVIRA_RESOURCES}/man/sonvira.1 ${PROJECT_BINARY_DIR}/man/sonvira.1 @ONLY)
# sonvira-cli's STEPS come from the command table, through --help.
set(cli_page ${PROJECT_BINARY_DIR}/man/sonvira-cli.1)
configure_file(${SONVIRA_RESOURCES}/man/sonvira-cli.1 ${cli_page}.in @ONLY)
add_custom_command(OUTPUT ${cli_page}
  COMMAND sh -c "\"$1\" --help > \"$2.help\" && ${AWK} -f \"$3\" \"$2.help\" \"$4\" > \"$2.tmp\" && mv \"$2.tmp\" \"$2\""
          sh $<TARGET_FILE:sonvira-cli> ${cli_page} ${PROJECT_SOURCE_DIR}/cmake/man_steps.awk ${cli_page}.in
  DEPENDS sonvira-cli ${PROJECT_SOURCE_DIR}/cmake/man_steps.awk ${cli_page}.in
  VERBATIM)
foreach(page sonvira sonvira-cli)
  sonvira_gzip(${PROJECT_BINARY_DIR}/man/${page}.1 ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
  list(APPEND SONVIRA_PACKAGED_FILES ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
endforeach()
sonvira_gzip(${PROJECT_SOURCE_DIR}/debian/changelog ${SONVIRA_DOCS}/changelog.gz)
list(APPEND SONVIRA_PACKAGED_FILES ${SONVIRA_DOCS}/changelog.gz)
add_custom_target(sonvira_packaged_files ALL DEPENDS ${SONVIRA_PACKAGED_FILES})

# The components: each becomes a package of its own.
install(TARGETS sonvira-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
install(FILES ${PROJECT_BINARY_DIR}/man/sonvira-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
install(FILES ${SONVIRA_RESOURCES}/completion/sonvira-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT cli)
set(SONVIRA_COMPONENTS cli)

if(SONVIRA_UI)
  install(TARGETS sonvira RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT window)
  install(FILES ${PROJECT_BINARY_DIR}/man/sonvira.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT window)
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${SONVIRA_RESOURCES}/icons/hicolor/${size}x${size}/apps/sonvira.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT window)
  endforeach()
  install(FILES ${SONVIRA_RESOURCES}/icons/sonvira.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT window)
  install(FILES ${SONVIRA_RESOURCES}/org.sonvira.Sonvira.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT window)
  install(FILES ${SONVIRA_RESOURCES}/org.sonvira.Sonvira.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
  install(FILES ${SONVIRA_RESOURCES}/index.htm ${SONVIRA_RESOURCES}/index.de.htm
          ${PROJECT_SOURCE_DIR}/docs/screenshot.png ${PROJECT_SOURCE_DIR}/docs/screenshots/spectrogram.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/sonvira COMPONENT window)
  install(FILES ${SONVIRA_RESOURCES}/sonvira.xpm DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps COMPONENT window)
  list(APPEND SONVIRA_COMPONENTS window)
endif()

foreach(component IN LISTS SONVIRA_COMPONENTS)
  if(component STREQUAL window)
    set(package sonvira)
  else()
    set(package sonvira-cli)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright ${SONVIRA_DOCS}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_PACKAGE_NAME sonvira)
set(CPACK_PACKAGE_VENDOR "The Sonvira developers")
set(CPACK_PACKAGE_CONTACT "The Sonvira developers <maintainers@sonvira.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${SONVIRA_COMPONENTS})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://sonvira.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Descriptions: the synopsis, then lines under 80 columns (dpkg shows them as they are). No
# CPACK_PACKAGE_DESCRIPTION_SUMMARY: CPack would put it before each synopsis.
set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME sonvira)
string(CONCAT CPACK_DEBIAN_WINDOW_DESCRIPTION
    "editor for 8- and 16-bit PCM WAV files\n"
    "Sonvira edits uncompressed PCM WAV files in a window: cut, copy, paste (mix,\n"
    "insert or overwrite), delete, amplify, fade, reverse, compress or expand in\n"
    "time, the spectrum of the selection, playback, recording, undo and redo.\n"
    "Unsaved work is kept in a journal and offered again after a crash.")
# The libraries come from shlibdeps; the window also needs a platform plugin to show and the SVG
# plugin for its scalable icon. Qt's own translations give its buttons the user's language, Help
# opens its page through xdg-open, and WAV files play through GStreamer's plugins.
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "qt6-translations-l10n, xdg-utils, gstreamer1.0-plugins-good")
set(CPACK_DEBIAN_WINDOW_PACKAGE_SUGGESTS "sonvira-cli")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME sonvira-cli)
string(CONCAT CPACK_DEBIAN_CLI_DESCRIPTION
    "command-line editor for 8- and 16-bit PCM WAV files\n"
    "sonvira-cli runs the edits of the Sonvira sound editor from the command line\n"
    "or a script: open a WAV file, select, cut, paste, amplify, fade, reverse,\n"
    "compress or expand in time, print the spectrum, undo and save, in one call.\n"
    "It needs no display and no Qt.")
include(CPack)
