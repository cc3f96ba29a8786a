# Cross-building the Windows executable with MinGW-w64 on Debian
# (g++-mingw-w64-x86-64, binutils-mingw-w64-x86-64).
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#
# The posix thread flavour of the compiler is used: its C++ library is the
# complete one, and with -static (set by the Windows target) its threading
# support is linked in, so the executable needs no MinGW DLL at all.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORVU_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${KORVU_MINGW_PREFIX}-gcc-posix ${KORVU_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${KORVU_MINGW_PREFIX}-g++-posix ${KORVU_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${KORVU_MINGW_PREFIX}-windres REQUIRED)

# Libraries and headers come from the MinGW sysroot only; programs (the host
# tools that the build runs) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${KORVU_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
