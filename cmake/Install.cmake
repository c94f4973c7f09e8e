# What `cmake --install` lays out under the prefix:
#  bin/                the worker and ketrun-ocr, with the bundled models and
#                      dictionaries beside them as in the build tree (where the
#                      worker looks for them by default) and, on the ONNX
#                      Runtime build, libonnxruntime.so.1 with its copyright
#                      file (found through RPATH $ORIGIN);
#  lib/, include/ketrun/  the client library with the platform and protocol
#                      libraries it needs, and their headers, included as
#                      "client/worker_client.h" and so on;
#  lib/cmake/Ketrun/   the package: find_package(Ketrun), then Ketrun::client;
#                      Ketrun::worker names the installed worker executable.
include(CMakePackageConfigHelpers)
set(KETRUN_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Ketrun)
set(KETRUN_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/ketrun)

install(TARGETS ketrun-ocr RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(model ${KETRUN_MODELS})
  install(DIRECTORY ${KETRUN_ASSETS}/${model} DESTINATION ${CMAKE_INSTALL_BINDIR}/models OPTIONAL)
endforeach()
install(FILES ${KETRUN_ASSETS}/VERSION DESTINATION ${CMAKE_INSTALL_BINDIR}/models OPTIONAL)
foreach(keys ${KETRUN_DICTIONARIES})
  install(FILES ${KETRUN_ASSETS}/${keys} DESTINATION ${CMAKE_INSTALL_BINDIR} OPTIONAL)
endforeach()
if(TARGET ketrun::onnxruntime)
  install(FILES $<TARGET_FILE:ketrun::onnxruntime> DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES $<TARGET_FILE:ketrun::onnxruntime>.copyright DESTINATION ${CMAKE_INSTALL_BINDIR} OPTIONAL)
endif()

foreach(library client platform protocol)
  set_target_properties(ketrun_${library} PROPERTIES EXPORT_NAME ${library})
  target_include_directories(ketrun_${library} INTERFACE $<INSTALL_INTERFACE:${KETRUN_INSTALL_INCLUDEDIR}>)
  # The interface headers only: the backends' own (platform/posix, win32) stay.
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${library}/*.h)
  install(FILES ${headers} DESTINATION ${KETRUN_INSTALL_INCLUDEDIR}/${library})
endforeach()
set_target_properties(ketrun-worker PROPERTIES EXPORT_NAME worker)
install(TARGETS ketrun-worker ketrun_client ketrun_platform ketrun_protocol EXPORT KetrunTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT KetrunTargets NAMESPACE Ketrun:: DESTINATION ${KETRUN_INSTALL_CMAKEDIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KetrunConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KetrunConfig.cmake INSTALL_DESTINATION ${KETRUN_INSTALL_CMAKEDIR})
# 0.x: a minor version may change the client's interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KetrunConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KetrunConfig.cmake ${PROJECT_BINARY_DIR}/KetrunConfigVersion.cmake
        DESTINATION ${KETRUN_INSTALL_CMAKEDIR})
