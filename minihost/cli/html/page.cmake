# The run page, generated into the build tree whenever a file of html/ changes.
set(ZELL_HTML_DIR ${CMAKE_CURRENT_SOURCE_DIR}/html)
set(ZELL_HTML_CPP ${CMAKE_CURRENT_BINARY_DIR}/run_html_page.cpp)
add_custom_command(
  OUTPUT ${ZELL_HTML_CPP}
  COMMAND ${CMAKE_COMMAND} -DHTML_DIR=${ZELL_HTML_DIR} -DOUTPUT=${ZELL_HTML_CPP}
          -P ${ZELL_HTML_DIR}/embed_page.cmake
  DEPENDS ${ZELL_HTML_DIR}/page.html ${ZELL_HTML_DIR}/page.css ${ZELL_HTML_DIR}/page.js
          ${ZELL_HTML_DIR}/embed_page.cmake
  COMMENT "Embedding the run page"
  VERBATIM)
target_sources(minihost_cli PRIVATE ${ZELL_HTML_CPP})
