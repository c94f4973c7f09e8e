# ketrun::onnxruntime: ONNX Runtime's CPU library and C/C++ API headers as
# scripts/provision-onnxruntime.sh lays them out under KETRUN_ONNXRUNTIME_ROOT
# (lib/libonnxruntime.so.1, include/onnxruntime/*.h). The library is copied
# next to the executables, which find it there through RPATH $ORIGIN wherever
# they are copied together.
set(KETRUN_ONNXRUNTIME_ROOT "" CACHE PATH "ONNX Runtime as scripts/provision-onnxruntime.sh lays it out")
set(_ort_library ${KETRUN_ONNXRUNTIME_ROOT}/lib/libonnxruntime.so.1)
set(_ort_headers ${KETRUN_ONNXRUNTIME_ROOT}/include/onnxruntime)
if(NOT EXISTS ${_ort_library} OR NOT EXISTS ${_ort_headers}/onnxruntime_cxx_api.h)
  message(FATAL_ERROR "ONNX Runtime not found under KETRUN_ONNXRUNTIME_ROOT='${KETRUN_ONNXRUNTIME_ROOT}'. "
                      "Run scripts/setup.sh, or configure with -DKETRUN_INFERENCE=opencv.")
endif()

file(MAKE_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
configure_file(${_ort_library} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/libonnxruntime.so.1 COPYONLY)
# Its licence travels with it (the copyright file of the headers' Debian package,
# which covers the same sources: MIT, with the files under other licences named).
if(EXISTS ${KETRUN_ONNXRUNTIME_ROOT}/share/copyright)
  configure_file(${KETRUN_ONNXRUNTIME_ROOT}/share/copyright
                 ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/libonnxruntime.so.1.copyright COPYONLY)
endif()
add_library(ketrun::onnxruntime SHARED IMPORTED)
set_target_properties(ketrun::onnxruntime PROPERTIES
  IMPORTED_LOCATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/libonnxruntime.so.1
  IMPORTED_SONAME libonnxruntime.so.1
  INTERFACE_INCLUDE_DIRECTORIES ${_ort_headers})

# Executables look next to themselves; the test programs (build/tests, build/bench)
# also in ../bin. No absolute build path is recorded.
set(CMAKE_SKIP_BUILD_RPATH OFF)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_BUILD_RPATH "\$ORIGIN;\$ORIGIN/../bin")
set(CMAKE_INSTALL_RPATH "\$ORIGIN")
