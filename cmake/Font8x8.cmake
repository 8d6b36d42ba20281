# The 8 x 8 text font: a Debian console font converted at build time into a C++ table in
# the build tree (tools/fontgen.cpp), so that the repository holds none of the font's data.
# Uni2-VGA8 carries the PC's own character set (code page 437) nearly whole, control-code
# glyphs included; the glyphs are looked up by their Unicode code points. (The variable's
# name is new with that font: build trees configured before keep Lat15-VGA8 in TDS_FONT_PSF.)
set(TDS_FONT8X8_PSF "/usr/share/consolefonts/Uni2-VGA8.psf.gz" CACHE FILEPATH
    "8 x 8 PSF console font the text glyphs are taken from (Debian package console-setup-linux)")
if(NOT EXISTS "${TDS_FONT8X8_PSF}")
  message(FATAL_ERROR "Font ${TDS_FONT8X8_PSF} not found: install console-setup-linux "
                      "(apt-get install console-setup-linux) or set TDS_FONT8X8_PSF")
endif()

find_package(ZLIB REQUIRED)
add_executable(tds_fontgen tools/fontgen.cpp)
target_link_libraries(tds_fontgen PRIVATE ZLIB::ZLIB)

set(TDS_FONT_CPP "${CMAKE_BINARY_DIR}/generated/font8x8.cpp")
add_custom_command(
  OUTPUT "${TDS_FONT_CPP}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/generated"
  COMMAND tds_fontgen "${TDS_FONT8X8_PSF}" "${TDS_FONT_CPP}"
  DEPENDS tds_fontgen "${TDS_FONT8X8_PSF}"
  COMMENT "Generating the 8 x 8 font from ${TDS_FONT8X8_PSF}"
  VERBATIM)
