# KETRUN_SANITIZE: every target built with AddressSanitizer and
# UndefinedBehaviorSanitizer; the first report ends the process.
# KETRUN_FUZZ (clang only): coverage for libFuzzer, and the fuzz targets.
option(KETRUN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KETRUN_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(KETRUN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KETRUN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KETRUN_FUZZ needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
