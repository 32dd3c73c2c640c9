# What the Windows build needs besides the MinGW-w64 compilers, all from
# Debian:
#
# - libcurl, cross-built from Debian's own curl source package (static,
#   Schannel for TLS, HTTP only, no curl.exe);
# - GoogleTest, built inside this build from /usr/src/googletest;
# - the header-only libraries as they are installed (Asio, nlohmann-json);
# - cpp-httplib for the tests' loopback HTTP servers: Debian's package ships
#   a header split from its compiled library, so the header-only form comes
#   from the same version's source package.
#
# Source packages are fetched with `apt-get source` at the version the host
# has installed, and what is built from them is kept under
# ORVANE_WINDOWS_DEPS_DIR, keyed by package version and architecture, so
# later configures of the same tree (and both Windows presets) reuse it.

set(ORVANE_WINDOWS_DEPS_DIR "${PROJECT_SOURCE_DIR}/build/windows-deps" CACHE PATH
  "Where the Windows build keeps Debian source packages and what it builds from them")
set(ORVANE_WINDOWS_BUILD_JOBS 2 CACHE STRING "Parallel jobs for building libcurl")

file(MAKE_DIRECTORY "${ORVANE_WINDOWS_DEPS_DIR}")

# Everything below runs under one lock, so two configures at once (the two
# Windows presets) do not fetch or build the same thing twice.
file(LOCK "${ORVANE_WINDOWS_DEPS_DIR}/.lock" GUARD FILE TIMEOUT 1800)

# The Debian version of the source package that built `binaryPackage`, as
# installed on this machine.
function(orvane_installed_source_version binaryPackage outVar)
  execute_process(
    COMMAND dpkg-query -W "-f=\${source:Version}" ${binaryPackage}
    OUTPUT_VARIABLE version RESULT_VARIABLE rc ERROR_QUIET
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0 OR version STREQUAL "")
    message(FATAL_ERROR "${binaryPackage} is not installed: run scripts/install-deps.sh")
  endif()
  set(${outVar} "${version}" PARENT_SCOPE)
endfunction()

# Unpacks Debian source package `package` at `version` (patches applied) into
# <deps>/sources/<package>-<version> once; sets outVar to that folder.
function(orvane_debian_source package version outVar)
  string(REPLACE ":" "_" key "${package}-${version}")
  set(dir "${ORVANE_WINDOWS_DEPS_DIR}/sources/${key}")
  if(NOT EXISTS "${dir}/.unpacked")
    set(work "${ORVANE_WINDOWS_DEPS_DIR}/sources/${key}.download")
    file(REMOVE_RECURSE "${work}" "${dir}")
    file(MAKE_DIRECTORY "${work}")
    message(STATUS "Fetching Debian's source package ${package} ${version}")
    execute_process(
      COMMAND apt-get source -qq --only-source "${package}=${version}"
      WORKING_DIRECTORY "${work}"
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "apt-get source ${package}=${version} failed (apt needs deb-src "
        "entries and dpkg-dev: run scripts/install-deps.sh):\n${out}${err}")
    endif()
    file(GLOB unpacked LIST_DIRECTORIES true "${work}/${package}-*")
    list(FILTER unpacked EXCLUDE REGEX "\\.(tar\\..*|dsc|orig.*)$")
    list(LENGTH unpacked count)
    if(NOT count EQUAL 1)
      message(FATAL_ERROR "apt-get source ${package}: expected one unpacked folder, found '${unpacked}'")
    endif()
    file(RENAME "${unpacked}" "${dir}")
    file(REMOVE_RECURSE "${work}")
    file(TOUCH "${dir}/.unpacked")
  endif()
  set(${outVar} "${dir}" PARENT_SCOPE)
endfunction()

# --- libcurl -----------------------------------------------------------------

orvane_installed_source_version(libcurl4-openssl-dev ORVANE_CURL_VERSION)
string(REPLACE ":" "_" curl_key "curl-${ORVANE_CURL_VERSION}-${CMAKE_SYSTEM_PROCESSOR}")
set(ORVANE_CURL_PREFIX "${ORVANE_WINDOWS_DEPS_DIR}/${curl_key}")

if(NOT EXISTS "${ORVANE_CURL_PREFIX}/.built")
  orvane_debian_source(curl "${ORVANE_CURL_VERSION}" curl_source)
  set(curl_build "${ORVANE_CURL_PREFIX}.build")
  file(REMOVE_RECURSE "${curl_build}" "${ORVANE_CURL_PREFIX}")
  set(launcher_args)
  if(CMAKE_C_COMPILER_LAUNCHER)
    list(APPEND launcher_args "-DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}")
  endif()
  message(STATUS "Building libcurl ${ORVANE_CURL_VERSION} for ${CMAKE_SYSTEM_PROCESSOR} Windows "
    "(once; kept in ${ORVANE_CURL_PREFIX})")
  string(TIMESTAMP curl_started "%s")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${curl_source}" -B "${curl_build}" -G Ninja
      "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}"
      -DCMAKE_BUILD_TYPE=Release
      "-DCMAKE_INSTALL_PREFIX=${ORVANE_CURL_PREFIX}"
      ${launcher_args}
      -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF
      -DHTTP_ONLY=ON -DCURL_DISABLE_LDAP=ON
      -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none
      -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF
      -DUSE_WIN32_IDN=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DCURL_USE_GSSAPI=OFF
      -DENABLE_UNIX_SOCKETS=OFF
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configuring libcurl for Windows failed:\n${out}${err}")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} --build "${curl_build}" --target install -j ${ORVANE_WINDOWS_BUILD_JOBS}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "building libcurl for Windows failed:\n${out}${err}")
  endif()
  string(TIMESTAMP curl_finished "%s")
  math(EXPR curl_seconds "${curl_finished} - ${curl_started}")
  message(STATUS "Built libcurl for ${CMAKE_SYSTEM_PROCESSOR} Windows in ${curl_seconds} s")
  file(REMOVE_RECURSE "${curl_build}")
  file(TOUCH "${ORVANE_CURL_PREFIX}/.built")
endif()

# find_package(CURL) in src/http finds this build's package configuration.
set(CURL_DIR "${ORVANE_CURL_PREFIX}/lib/cmake/CURL" CACHE PATH "libcurl for Windows" FORCE)

# --- header-only libraries and the tests' HTTP server --------------------------

# On Linux these headers are in /usr/include, which every target sees; here
# they are linked one by one into a folder every target sees, never
# /usr/include as a whole, whose C library headers would hide MinGW's.
set(ORVANE_HOST_HEADERS "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${ORVANE_HOST_HEADERS}")
foreach(entry asio.hpp asio nlohmann)
  if(NOT EXISTS "/usr/include/${entry}")
    message(FATAL_ERROR "/usr/include/${entry} is missing: run scripts/install-deps.sh")
  endif()
  file(CREATE_LINK "/usr/include/${entry}" "${ORVANE_HOST_HEADERS}/${entry}" SYMBOLIC)
endforeach()

orvane_installed_source_version(libcpp-httplib-dev ORVANE_HTTPLIB_VERSION)
orvane_debian_source(cpp-httplib "${ORVANE_HTTPLIB_VERSION}" httplib_source)
file(CREATE_LINK "${httplib_source}/httplib.h" "${ORVANE_HOST_HEADERS}/httplib.h" SYMBOLIC)

file(LOCK "${ORVANE_WINDOWS_DEPS_DIR}/.lock" RELEASE)

include_directories(SYSTEM "${ORVANE_HOST_HEADERS}")

# find_package(nlohmann_json) finds the header-only library in that folder.
set(nlohmann_package "${CMAKE_BINARY_DIR}/host-packages/nlohmann_json")
file(WRITE "${nlohmann_package}/nlohmann_jsonConfig.cmake" "
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
endif()
")
execute_process(COMMAND dpkg-query -W "-f=\${Version}" nlohmann-json3-dev
  OUTPUT_VARIABLE nlohmann_version ERROR_QUIET)
string(REGEX MATCH "^[0-9]+\\.[0-9]+\\.[0-9]+" nlohmann_version "${nlohmann_version}")
file(WRITE "${nlohmann_package}/nlohmann_jsonConfigVersion.cmake" "
set(PACKAGE_VERSION ${nlohmann_version})
if(PACKAGE_FIND_VERSION_MAJOR EQUAL 3)
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
endif()
")
set(nlohmann_json_DIR "${nlohmann_package}" CACHE PATH "header-only nlohmann-json" FORCE)

# Programs for Windows 7 and later (deployed PCs), without the min and max
# macros of <windows.h>, linked with the sockets library Asio and the loopback
# servers use.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX)
# Resource scripts (the version resource) through windres.
enable_language(RC)
link_libraries(ws2_32 mswsock)
