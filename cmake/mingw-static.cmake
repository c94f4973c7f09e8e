# Included right after project() when cross-compiling for Windows (see
# mingw-w64-x86_64.cmake): static archives win over import libraries.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(CMAKE_FIND_LIBRARY_PREFIXES lib "")

# Ketrun itself: a static OpenCV names protobuf's imported target, which must
# exist before OpenCV's package is loaded.
if(PROJECT_NAME STREQUAL "Ketrun")
  find_package(Threads REQUIRED)
  find_package(protobuf CONFIG REQUIRED)
  # gflags' package picks its static, threaded library only when told.
  set(GFLAGS_SHARED FALSE)
  set(GFLAGS_NOTHREADS FALSE)
endif()
