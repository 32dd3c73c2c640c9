# Makes the build's release archive with CPack into a folder of its own and
# checks what the archive holds: every file of EXPECTED under the archive's
# one top folder, nothing of UNEXPECTED anywhere.
#
#   cmake -DBUILD_DIR=<build> -DOUT_DIR=<folder> -DEXPECTED=a;b -DUNEXPECTED=c
#         -P check_release_archive.cmake

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${OUT_DIR}")
file(MAKE_DIRECTORY "${OUT_DIR}")
execute_process(
  COMMAND "${CMAKE_CPACK_COMMAND}" --config "${BUILD_DIR}/CPackConfig.cmake" -B "${OUT_DIR}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${out}\n${err}")
endif()
file(GLOB archives "${OUT_DIR}/orvane-*.zip" "${OUT_DIR}/orvane-*.tar.gz")
list(LENGTH archives count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one archive in ${OUT_DIR}, found: ${archives}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf "${archives}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE listing)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot list ${archives}")
endif()
string(REPLACE "\n" ";" entries "${listing}")
get_filename_component(name "${archives}" NAME)
string(REGEX REPLACE "\\.(zip|tar\\.gz)$" "" top "${name}")
foreach(file IN LISTS EXPECTED)
  if(NOT "${top}/${file}" IN_LIST entries)
    message(FATAL_ERROR "${name} lacks ${top}/${file}; it holds:\n${listing}")
  endif()
endforeach()
foreach(file IN LISTS UNEXPECTED)
  foreach(entry IN LISTS entries)
    get_filename_component(base "${entry}" NAME)
    if(base STREQUAL file)
      message(FATAL_ERROR "${name} holds ${entry}, which it must not")
    endif()
  endforeach()
endforeach()
message(STATUS "${name}: ${listing}")
