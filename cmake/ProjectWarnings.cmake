# Warnings as errors for the project's own code; applied per target so that
# third-party headers stay outside it. No -Wnull-dereference: with optimisation
# it reports dereferences inside inlined standard-library and nlohmann-json
# code that cannot happen.
function(zell_project_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
    -Werror)
endfunction()

function(zell_project_warnings_c target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()
