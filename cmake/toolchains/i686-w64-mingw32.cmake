# 32-bit Windows with MinGW-w64: the build deployed PCs run, since the engine
# and maker DLLs they hold are 32-bit.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(ORVANE_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
