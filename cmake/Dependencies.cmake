# Libraries from Debian's packages; scripts/packages.txt installs them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

if(NOT CMAKE_CROSSCOMPILING)
  pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
  pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
  find_package(GTest REQUIRED)
  find_package(benchmark QUIET)
endif()
