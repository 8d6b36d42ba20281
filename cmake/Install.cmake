# What `cmake --install` puts where, and the Debian package CPack makes of it:
#   bin/tdsview, bin/tdssim
#   share/tdsview/scenarios/*.scn          (--scenario NAME finds them)
#   share/man/man1/tdsview.1.gz, tdssim.1.gz
#   share/applications/tdsview.desktop, share/icons/hicolor/SIZExSIZE/apps/tdsview.png
#   share/doc/tdsview/README.md, LICENSE, copyright, changelog.gz
include(GNUInstallDirs)

set(TDS_DATA_DIR "${CMAKE_INSTALL_FULL_DATADIR}/tdsview" CACHE PATH
    "Where the installed program finds its scenarios, besides share/tdsview beside its bin/")
set_property(SOURCE src/sim/scenario_files.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS TDS_DATA_DIR="${TDS_DATA_DIR}")

set(TDS_PACKAGE_DIR "${CMAKE_BINARY_DIR}/package")
find_program(TDS_GZIP gzip REQUIRED)

# Manual pages carry the version; installed compressed, as Debian wants them.
set(TDS_MAN_PAGES)
foreach(page tdsview tdssim)
  configure_file(docs/man/${page}.1.in "${TDS_PACKAGE_DIR}/${page}.1" @ONLY)
  add_custom_command(
    OUTPUT "${TDS_PACKAGE_DIR}/${page}.1.gz"
    COMMAND ${TDS_GZIP} -9nc "${TDS_PACKAGE_DIR}/${page}.1" > "${TDS_PACKAGE_DIR}/${page}.1.gz"
    DEPENDS "${TDS_PACKAGE_DIR}/${page}.1"
    VERBATIM)
  list(APPEND TDS_MAN_PAGES "${TDS_PACKAGE_DIR}/${page}.1.gz")
endforeach()

# The changelog's first entry must be this version, or the package would contradict itself.
file(STRINGS packaging/changelog TDS_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT TDS_CHANGELOG_TOP MATCHES "^tdsview \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with '${TDS_CHANGELOG_TOP}', "
                      "not with an entry for version ${PROJECT_VERSION}")
endif()
add_custom_command(
  OUTPUT "${TDS_PACKAGE_DIR}/changelog.gz"
  COMMAND ${TDS_GZIP} -9nc "${CMAKE_SOURCE_DIR}/packaging/changelog" > "${TDS_PACKAGE_DIR}/changelog.gz"
  DEPENDS packaging/changelog
  VERBATIM)

# The icon: the graticule of the screen in the README (its frame is 251 pixels square at
# 12, 8), at each icon size.
add_executable(tds_icongen tools/icongen.cpp)
target_link_libraries(tds_icongen PRIVATE PNG::PNG)
set(TDS_ICON_SIZES 16 24 32 48 64 128 256)
set(TDS_ICONS)
foreach(size ${TDS_ICON_SIZES})
  set(icon "${TDS_PACKAGE_DIR}/icons/${size}x${size}/tdsview.png")
  add_custom_command(
    OUTPUT "${icon}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${TDS_PACKAGE_DIR}/icons/${size}x${size}"
    COMMAND tds_icongen "${CMAKE_SOURCE_DIR}/docs/screen-sim.png" 12 8 251 ${size} "${icon}"
    DEPENDS tds_icongen docs/screen-sim.png
    VERBATIM)
  list(APPEND TDS_ICONS "${icon}")
  install(FILES "${icon}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()

add_custom_target(tds_package_files ALL
                  DEPENDS ${TDS_MAN_PAGES} ${TDS_ICONS} "${TDS_PACKAGE_DIR}/changelog.gz")

install(TARGETS tdsview tdssim RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
file(GLOB TDS_SCENARIOS CONFIGURE_DEPENDS src/sim/scenarios/*.scn)
install(FILES ${TDS_SCENARIOS} DESTINATION "${CMAKE_INSTALL_DATADIR}/tdsview/scenarios")
install(FILES ${TDS_MAN_PAGES} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES packaging/tdsview.desktop DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES README.md LICENSE packaging/copyright "${TDS_PACKAGE_DIR}/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# The Debian package: tdsview_VERSION_ARCH.deb, its Depends taken from the binaries' shared
# libraries by dpkg-shlibdeps, and the libraries opened at their first use (remote lines,
# session files), which it cannot see.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tdsview)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "tdsview developers <tdsview@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for a TDS2024 oscilloscope over RS-232")
# The long description; CPack puts the summary above it and indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "tdsview reads the four channels of a TDS2024 digital storage oscilloscope
over a serial line at 19200 baud and draws their traces, ground and trigger
markers and readouts on a graticule like the instrument's own, in three
screen layouts and a magnify view. Every read can be saved as CSV files with
the settings and measurements of each channel, and the screen as a PNG.

A simulated instrument is built in, and tdssim serves one on a
pseudo-terminal or a serial device, so the viewer can be tried without an
oscilloscope.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgensio4, libzip4")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
