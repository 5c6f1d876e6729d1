# Warnings as errors for the project's own code; applied per target so that
# third-party headers stay outside it.
function(zell_project_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual
    -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
    -Werror)
  # The cross compiler's optimiser reports null dereferences inside inlined
  # nlohmann-json iterators that cannot happen; the native build keeps the
  # check for our own code.
  if(CMAKE_CROSSCOMPILING)
    target_compile_options(${target} PRIVATE -Wno-null-dereference)
  endif()
endfunction()

function(zell_project_warnings_c target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()
