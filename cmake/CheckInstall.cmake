# Installs the build under a throw-away prefix, as a user installs into ~/.local, and checks what
# landed there: the program, the desktop entry and metainfo (each passing its validator), the icon.
#   cmake -DBUILD=<build dir> -DPREFIX=<empty folder> -P CheckInstall.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}"
  RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install into ${PREFIX} failed")
endif()

set(desktop "${PREFIX}/share/applications/app.plim.Plim.desktop")
set(metainfo "${PREFIX}/share/metainfo/app.plim.Plim.metainfo.xml")
foreach(f "${PREFIX}/bin/plim" "${desktop}" "${metainfo}"
    "${PREFIX}/share/icons/hicolor/scalable/apps/app.plim.Plim.svg")
  if(NOT EXISTS "${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

file(STRINGS "${desktop}" exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=\"${PREFIX}/bin/plim\"")
  message(FATAL_ERROR "the desktop entry starts ${exec}, not the installed program")
endif()

execute_process(COMMAND desktop-file-validate "${desktop}" RESULT_VARIABLE valid OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT valid EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()
execute_process(COMMAND appstreamcli validate --no-net --pedantic "${metainfo}"
  RESULT_VARIABLE valid OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT valid EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate: ${out}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
