# Writes a C++ file holding the run page: page.html with page.css and
# page.js put in place of its /*ZELL_STYLE*/ and /*ZELL_SCRIPT*/ markers, so
# the command carries one self-contained page and reads no file at run time.
# Called as cmake -DHTML_DIR=... -DOUTPUT=... -P embed_page.cmake
file(READ ${HTML_DIR}/page.html page)
file(READ ${HTML_DIR}/page.css style)
file(READ ${HTML_DIR}/page.js script)
string(REPLACE "/*ZELL_STYLE*/" "${style}" page "${page}")
string(REPLACE "/*ZELL_SCRIPT*/" "${script}" page "${page}")
file(WRITE ${OUTPUT}.page "${page}")
file(READ ${OUTPUT}.page hex HEX)
file(REMOVE ${OUTPUT}.page)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}
"// Generated from minihost/cli/html/; do not edit.
#include \"run_html_page.hpp\"

namespace minihost::cli {

namespace {
const unsigned char page_bytes[${byte_count}] = {${bytes}};
}  // namespace

const std::string& html_page_template() {
    static const std::string page(reinterpret_cast<const char*>(page_bytes), sizeof page_bytes);
    return page;
}

}  // namespace minihost::cli
")
