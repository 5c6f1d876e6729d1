# Writes a C++ file that places the bytes of INPUT, exactly and without a
# terminator, in the ELF section where minihost looks for the module's
# metadata resource.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}
"// Generated from ${INPUT}; do not edit.
__attribute__((section(\".rsrc.XELTOBJECTPROPERTIES\"), used, aligned(1)))
static const unsigned char zell_metadata_resource[${byte_count}] = {${bytes}};
")
