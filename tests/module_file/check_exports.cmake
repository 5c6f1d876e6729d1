# Fails unless the dynamic symbol table of MODULE defines exactly ext_main.
execute_process(COMMAND ${NM} -D --defined-only ${MODULE}
  OUTPUT_VARIABLE table RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm could not read ${MODULE}")
endif()
string(REGEX MATCHALL "[^ \n]+\n" names "${table}")
string(REPLACE "\n" "" names "${names}")
if(NOT names STREQUAL "ext_main")
  message(FATAL_ERROR "${MODULE} exports: ${names} (expected exactly ext_main)")
endif()
