# Installs the build in BUILD_DIR into a fresh prefix under WORK_DIR, checks
# the layout the worker expects beside itself, then configures and builds the
# consumer project (tests/install/consumer) against that prefix and runs it on
# IMAGE with the installed worker: the texts it prints must be EXPECTED (a
# file, one line each). WORK_DIR is removed when everything passed.
#
# cmake -DBUILD_DIR=... -DWORK_DIR=... -DCONSUMER_DIR=... -DIMAGE=... -DEXPECTED=...
#       -DGENERATOR=... -DBUILD_TYPE=... -DCXX_COMPILER=... -DCXX_FLAGS=... -DLINKER_FLAGS=...
#       -DONNXRUNTIME=ON|OFF -P install_test.cmake

# Runs a command; its standard output in `output`.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --config ${BUILD_TYPE})

set(expected
  bin/ketrun-worker bin/ketrun-ocr
  bin/models/det/inference.pdmodel bin/models/det/inference.pdiparams
  bin/models/cls/inference.pdmodel bin/models/cls/inference.pdiparams
  bin/models/rec/inference.pdmodel bin/models/rec/inference.pdiparams
  bin/models/rec_cjk/inference.pdmodel bin/models/rec_cjk/inference.pdiparams
  bin/models/VERSION bin/ketrun_keys_v1.txt bin/ketrun_keys_cjk_v1.txt
  include/ketrun/client/worker_client.h include/ketrun/platform/process.h
  include/ketrun/protocol/messages.h include/ketrun/protocol/document_reader.h
  lib/cmake/Ketrun/KetrunConfig.cmake lib/cmake/Ketrun/KetrunConfigVersion.cmake)
if(ONNXRUNTIME)
  list(APPEND expected bin/libonnxruntime.so.1)
endif()
foreach(path ${expected})
  if(NOT EXISTS ${prefix}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
# The backends' own headers are no part of the interface.
file(GLOB_RECURSE internal RELATIVE ${prefix} ${prefix}/include/ketrun/platform/*/*)
if(internal)
  message(FATAL_ERROR "backend headers installed: ${internal}")
endif()

# The package from the prefix (no package registry); its dependencies
# (jsoncpp) from the system.
run("configure the consumer" ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
if(NOT output MATCHES "Ketrun [0-9.]+ from ${prefix}/")
  message(FATAL_ERROR "the consumer did not find the installed package:\n${output}")
endif()
run("build the consumer" ${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)

# The installed worker runs from the prefix: everything it loads is there.
run("run the consumer" ${WORK_DIR}/consumer/consumer ${IMAGE})
file(READ ${EXPECTED} expected_texts)
if(NOT output STREQUAL expected_texts)
  message(FATAL_ERROR "the texts differ from ${EXPECTED}:\n${output}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "installed, built against and read the image as expected")
