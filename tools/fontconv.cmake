# The character generator's font file, KORVEL2.fnt beside the program, converted at build time
# from Debian's unifont package, with glyphs of our own where unifont has none.
set(KORVEL2_UNIFONT_HEX /usr/share/unifont/unifont_jp.hex CACHE FILEPATH "unifont hex font with the Japanese glyphs")
if(NOT EXISTS ${KORVEL2_UNIFONT_HEX})
  message(FATAL_ERROR "${KORVEL2_UNIFONT_HEX} is missing: install the Debian package unifont")
endif()
add_executable(korvel2_fontconv ${CMAKE_SOURCE_DIR}/tools/fontconv.cpp)
target_include_directories(korvel2_fontconv PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(korvel2_fontconv PRIVATE ${KORVEL2_WARNINGS})
set(KORVEL2_FONT_FILE ${CMAKE_BINARY_DIR}/KORVEL2.fnt)
set(KORVEL2_OWN_GLYPHS ${CMAKE_SOURCE_DIR}/assets/font/rom_glyphs.txt)
add_custom_command(OUTPUT ${KORVEL2_FONT_FILE}
  COMMAND korvel2_fontconv ${KORVEL2_UNIFONT_HEX} ${KORVEL2_OWN_GLYPHS} ${KORVEL2_FONT_FILE}
  DEPENDS korvel2_fontconv ${KORVEL2_UNIFONT_HEX} ${KORVEL2_OWN_GLYPHS}
  COMMENT "Converting the unifont glyphs into KORVEL2.fnt")
add_custom_target(korvel2_font ALL DEPENDS ${KORVEL2_FONT_FILE})
add_dependencies(korvel2_lib korvel2_font)
# Where the program finds the font when it is not beside it (tests run from the build tree).
set_property(SOURCE ${CMAKE_SOURCE_DIR}/platform/machine/font.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  KORVEL2_BUILD_FONT="${KORVEL2_FONT_FILE}")
