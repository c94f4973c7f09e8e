# Copies <SRC>/det, <SRC>/cls, <SRC>/rec into <DST>/models/ and
# <SRC>/ketrun_keys_v1.txt into <DST>/, for whatever of them exists.
foreach(model det cls rec)
  if(IS_DIRECTORY ${SRC}/${model})
    file(COPY ${SRC}/${model} DESTINATION ${DST}/models)
  endif()
endforeach()
if(EXISTS ${SRC}/ketrun_keys_v1.txt)
  file(COPY ${SRC}/ketrun_keys_v1.txt DESTINATION ${DST})
endif()
