# Cross-building for 64-bit Windows (10 and 11) with Debian's mingw-w64, in its POSIX
# thread model, whose C++ library has the threads and clocks of the standard library:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/windows-x86_64.cmake
# (`make windows` does this). The tests then run under Wine (tests/windows).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(zarquel_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${zarquel_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${zarquel_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${zarquel_triple}-windres)

# Libraries and headers come from the cross tree only, never from the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${zarquel_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
