# Cross-compiling the Windows program with Debian's MinGW-w64 (package
# g++-mingw-w64-x86-64-posix): `make windows` passes this file to CMake.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QXLST_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QXLST_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QXLST_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QXLST_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QXLST_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The program runs under Wine for the tests.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
