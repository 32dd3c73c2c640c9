# Release archives of the run folder (install component "program"), made by
# CPack in a build folder:
#
#   cpack --config <build>/CPackConfig.cmake
#
# Linux: orvane-<version>-linux-<arch>.tar.gz. Windows: one ZIP per build,
# orvane-<version>-windows-x64.zip or -windows-x86.zip, with a note on where
# node.dll goes (the engine is the deployer's and is not shipped).
# scripts/make-release.sh builds all three.

set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR orvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Leaderboard wall screen display client")
set(CPACK_COMPONENTS_ALL program)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
# Release archives carry no debugging symbols.
set(CPACK_STRIP_FILES ON)
if(NOT DEFINED CPACK_PACKAGE_DIRECTORY)
  set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
endif()

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(orvane_package_system windows-x64)
  else()
    set(orvane_package_system windows-x86)
  endif()
  set(CPACK_GENERATOR ZIP)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/node.dll.txt
    DESTINATION . COMPONENT program)
else()
  set(orvane_package_system linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_PACKAGE_FILE_NAME orvane-${PROJECT_VERSION}-${orvane_package_system})
set(CPACK_ARCHIVE_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})

include(CPack)
