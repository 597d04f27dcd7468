# What `cmake --install` puts under a prefix: the program, its desktop entry (under the id the
# program also uses for its autostart entry, so the two name one application), its icon in the
# hicolor theme and its AppStream metainfo. A per-user install is just another prefix:
#
#   cmake --install build --prefix ~/.local
#
# needs no root. The desktop entry names the program by its full installed path, which is only
# known when installing (the prefix can be changed then), so it is written by the install step.
include(GNUInstallDirs)

set(PLIM_DESKTOP_ID app.plim.Plim)
set(PLIM_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging/linux)

install(TARGETS plim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

configure_file(${PLIM_PACKAGING_DIR}/${PLIM_DESKTOP_ID}.metainfo.xml
  ${CMAKE_CURRENT_BINARY_DIR}/packaging/${PLIM_DESKTOP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/${PLIM_DESKTOP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
install(FILES ${PLIM_PACKAGING_DIR}/${PLIM_DESKTOP_ID}.svg
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
# The status icon's symbolic marks, which status notifier hosts look up by name and draw in the
# panel's colour.
install(FILES ${PROJECT_SOURCE_DIR}/resources/status/${PLIM_DESKTOP_ID}-symbolic.svg
  ${PROJECT_SOURCE_DIR}/resources/status/${PLIM_DESKTOP_ID}-saving-symbolic.svg
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/symbolic/apps)

install(CODE "
  if(IS_ABSOLUTE \"${CMAKE_INSTALL_BINDIR}\")
    set(PLIM_INSTALLED_PROGRAM \"${CMAKE_INSTALL_BINDIR}/plim\")
  else()
    set(PLIM_INSTALLED_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/plim\")
  endif()
  configure_file(\"${PLIM_PACKAGING_DIR}/${PLIM_DESKTOP_ID}.desktop.in\"
    \"${CMAKE_CURRENT_BINARY_DIR}/packaging/${PLIM_DESKTOP_ID}.desktop\" @ONLY)
  file(INSTALL \"${CMAKE_CURRENT_BINARY_DIR}/packaging/${PLIM_DESKTOP_ID}.desktop\"
    DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/applications\")
")
