# Installing on Linux: the program, its desktop entry and icons, the
# autostart entry a player may copy into ~/.config/autostart, and the
# licence; and the Debian package of all that (the "package" target), whose
# dependencies dpkg-shlibdeps works out from the program.
include(GNUInstallDirs)

install(TARGETS korvel-companion RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET korvel-companion-window)
  # Where the program looks for its window: ../lib/korvel-companion from bin.
  install(TARGETS korvel-companion-window LIBRARY DESTINATION lib/korvel-companion)
endif()
install(FILES data/korvel-companion.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY data/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES data/autostart/korvel-companion.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/korvel-companion/autostart)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvel-companion RENAME copyright)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvel-companion)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "companion program for the Wayloom levelling addon")
set(CPACK_PACKAGE_DESCRIPTION
    "Wayloom Companion works beside the Wayloom addon for World of Warcraft Classic: it installs the addon, \
reads what it saves, asks an AI coach for advice and writes the advice back for the addon to show. Its \
dashboard runs on your own computer, in a window of its own with a tray icon.")
set(CPACK_PACKAGE_CONTACT "Wayloom Companion <support@${KV_WEB_DOMAIN}>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${KV_WEB_DOMAIN}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xdg-open opens the dashboard when there is no window, and the page's links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
include(CPack)
