# Tests of the Windows build: GoogleTest built from Debian's source inside
# this build, and the x86_64 programs run under wine64 through CTest's
# cross-compiling emulator. The i686 preset builds the program without its
# tests: this kind of machine executes x86_64 code only.

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "GoogleTest on Win32 threads" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
# GoogleTest's own build names its targets GTest::gtest, GTest::gmock and so on,
# as find_package(GTest) does on Linux.

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  find_program(ORVANE_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
  find_program(ORVANE_WINE64 NAMES wine64)
  if(NOT ORVANE_WINE64)
    message(FATAL_ERROR "wine64 not found: run scripts/install-deps.sh")
  endif()
  set(ORVANE_WINE_PREFIX "${CMAKE_BINARY_DIR}/wineprefix")
  set(ORVANE_WINE_RUN "${CMAKE_BINARY_DIR}/wine-run")
  configure_file("${CMAKE_CURRENT_LIST_DIR}/wine-run.in" "${ORVANE_WINE_RUN}"
    @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
      WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${ORVANE_WINE_RUN}")
endif()
