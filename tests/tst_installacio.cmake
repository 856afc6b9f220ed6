# cmake -DBUILD=... -DPREFIX=... -DSIZES=16;22;... [-DDESKTOP_VALIDATE=...] [-DAPPSTREAMCLI=...]
#       -P tst_installacio.cmake
# Installs the build into an empty prefix, checks that exactly the expected files arrive (each PNG
# icon of the size its folder names), that the installed program answers --version, and runs the
# desktop entry and AppStream validators over the installed files where they are installed.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

set(expected
    bin/zentavo
    bin/converteix
    share/applications/zentavo.desktop
    share/mime/packages/zentavo-espectres.xml
    share/metainfo/io.github.zentavo.zentavo.metainfo.xml
    share/icons/hicolor/scalable/apps/zentavo.svg)
foreach(size ${SIZES})
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/zentavo.png)
endforeach()
file(GLOB_RECURSE found RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT expected)
list(SORT found)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "installed files:\n  ${found}\nexpected:\n  ${expected}")
endif()
message(STATUS "installed: ${found}")

# Width and height of a PNG stand big-endian in its header chunk, bytes 16 to 23.
foreach(size ${SIZES})
  file(READ "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/zentavo.png" header HEX LIMIT 24)
  string(SUBSTRING "${header}" 0 16 signature)
  string(SUBSTRING "${header}" 32 8 w)
  string(SUBSTRING "${header}" 40 8 h)
  math(EXPR w "0x${w}")
  math(EXPR h "0x${h}")
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT w EQUAL size OR NOT h EQUAL size)
    message(FATAL_ERROR "icon ${size}x${size} is a ${w}x${h} picture (signature ${signature})")
  endif()
endforeach()

execute_process(COMMAND "${PREFIX}/bin/zentavo" --version RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^Zentavo 1\\.1 \\(")
  message(FATAL_ERROR "installed zentavo --version: ${rc} ${out}")
endif()

if(DESKTOP_VALIDATE)
  execute_process(COMMAND "${DESKTOP_VALIDATE}" "${PREFIX}/share/applications/zentavo.desktop"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  # It prints nothing for a valid entry; hints and errors alike mean a fault.
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate: ${rc}\n${out}")
  endif()
  message(STATUS "desktop-file-validate passed")
endif()
if(APPSTREAMCLI)
  execute_process(COMMAND "${APPSTREAMCLI}" validate --no-net
                          "${PREFIX}/share/metainfo/io.github.zentavo.zentavo.metainfo.xml"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate: ${rc}\n${out}")
  endif()
  message(STATUS "appstreamcli validate passed: ${out}")
endif()
