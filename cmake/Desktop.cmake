# What the desktop and a Debian package need beside the programs: manual pages, bash completion,
# icons, the AppStream metainfo, and CPack's settings (`cpack -G DEB` in the build folder).
include(GNUInstallDirs)
set(SONVIRA_RESOURCES ${PROJECT_SOURCE_DIR}/resources)

foreach(page sonvira sonvira-cli)
  configure_file(${SONVIRA_RESOURCES}/man/${page}.1 ${PROJECT_BINARY_DIR}/man/${page}.1 @ONLY)
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/man/sonvira-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${SONVIRA_RESOURCES}/completion/sonvira-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

if(SONVIRA_UI)
  install(FILES ${PROJECT_BINARY_DIR}/man/sonvira.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${SONVIRA_RESOURCES}/icons/hicolor/${size}x${size}/apps/sonvira.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  install(FILES ${SONVIRA_RESOURCES}/icons/sonvira.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${SONVIRA_RESOURCES}/org.sonvira.Sonvira.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

set(CPACK_PACKAGE_NAME sonvira)
set(CPACK_PACKAGE_VENDOR "The Sonvira developers")
set(CPACK_PACKAGE_CONTACT "The Sonvira developers <sonvira@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for 8- and 16-bit PCM WAV files")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Sonvira edits uncompressed PCM WAV files: cut, copy, paste (mix, insert or overwrite), delete, "
    "amplify, fade, reverse, compress or expand in time, the spectrum of the selection, playback, "
    "undo and redo. sonvira-cli runs the same edits from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(SONVIRA_UI)
  # The libraries come from shlibdeps; the window also needs a platform plugin to show.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()
# Help opens its page through xdg-open; playback of WAV files through GStreamer's plugins.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, gstreamer1.0-plugins-good")
include(CPack)
