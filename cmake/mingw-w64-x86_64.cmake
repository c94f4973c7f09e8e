# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads
# flavour: the win32 flavour has no std::thread or std::mutex).
#
# The cross-built dependencies (scripts/cross-deps.sh) are found under
# KETRUN_MINGW_PREFIX (cache variable or environment variable). Everything is
# linked statically: the executables import system DLLs only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(KETRUN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KETRUN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KETRUN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KETRUN_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${KETRUN_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${KETRUN_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT KETRUN_MINGW_PREFIX AND DEFINED ENV{KETRUN_MINGW_PREFIX})
  set(KETRUN_MINGW_PREFIX "$ENV{KETRUN_MINGW_PREFIX}")
endif()
set(KETRUN_MINGW_PREFIX "${KETRUN_MINGW_PREFIX}" CACHE PATH "Prefix of the cross-built dependencies")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KETRUN_MINGW_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${KETRUN_MINGW_TRIPLE})
if(KETRUN_MINGW_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${KETRUN_MINGW_PREFIX})
  list(PREPEND CMAKE_PREFIX_PATH ${KETRUN_MINGW_PREFIX})
  set(ENV{PKG_CONFIG_LIBDIR} "${KETRUN_MINGW_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GCC keeps the stack 16-byte aligned on win64, so AVX code must not rely on
# aligned spills of 32-byte vectors.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Prefer static archives over import libraries (the platform files set the
# suffixes after this file; the project include restores ours).
set(CMAKE_PROJECT_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/mingw-static.cmake)

# The tests run under wine.
find_program(KETRUN_WINE_RUNNER ketrun-wine.sh PATHS ${CMAKE_CURRENT_LIST_DIR}/../scripts NO_DEFAULT_PATH)
if(KETRUN_WINE_RUNNER)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KETRUN_WINE_RUNNER})
endif()
