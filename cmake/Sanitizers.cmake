# KETRUN_SANITIZE: sanitizers every target is built with, comma-separated
# (address,undefined is the sanitizer build's); the first report ends the
# process. Empty or a false value (OFF): none. KETRUN_SANITIZE_FLAGS and KETRUN_SANITIZE_LINK_FLAGS
# hold the resulting compiler and linker flags, which a project built against
# this one needs too (the install test).
# KETRUN_FUZZ (clang only): coverage for libFuzzer, and the fuzz targets.
set(KETRUN_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined (empty: none)")
option(KETRUN_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

set(_ketrun_known_sanitizers address undefined leak thread)
string(REPLACE "," ";" _sanitizers "${KETRUN_SANITIZE}")
# A false value (OFF, as build trees from before the list was introduced
# hold it in their cache) means none too.
if(NOT KETRUN_SANITIZE)
  set(_sanitizers "")
endif()
foreach(sanitizer ${_sanitizers})
  if(NOT sanitizer IN_LIST _ketrun_known_sanitizers)
    message(FATAL_ERROR "KETRUN_SANITIZE: '${sanitizer}' is none of ${_ketrun_known_sanitizers}")
  endif()
endforeach()
if("address" IN_LIST _sanitizers AND "thread" IN_LIST _sanitizers)
  message(FATAL_ERROR "KETRUN_SANITIZE: address and thread cannot be combined")
endif()

set(KETRUN_SANITIZE_FLAGS "")
set(KETRUN_SANITIZE_LINK_FLAGS "")
if(_sanitizers)
  list(JOIN _sanitizers "," _joined)
  set(KETRUN_SANITIZE_FLAGS -fsanitize=${_joined} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  set(KETRUN_SANITIZE_LINK_FLAGS -fsanitize=${_joined})
  add_compile_options(${KETRUN_SANITIZE_FLAGS})
  add_link_options(${KETRUN_SANITIZE_LINK_FLAGS})
  message(STATUS "Sanitizers: ${_joined}")
endif()

if(KETRUN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KETRUN_FUZZ needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
