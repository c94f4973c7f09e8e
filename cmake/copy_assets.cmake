# Copies <SRC>/det, <SRC>/cls, <SRC>/rec, <SRC>/rec_cjk and <SRC>/VERSION into <DST>/models/,
# and the dictionaries <SRC>/ketrun_keys_v1.txt and <SRC>/rec_cjk/ketrun_keys_cjk_v1.txt into
# <DST>/, for whatever of them exists.
foreach(model det cls rec rec_cjk)
  if(IS_DIRECTORY ${SRC}/${model})
    file(COPY ${SRC}/${model} DESTINATION ${DST}/models)
  endif()
endforeach()
if(EXISTS ${SRC}/VERSION)
  file(COPY ${SRC}/VERSION DESTINATION ${DST}/models)
else()
  file(REMOVE ${DST}/models/VERSION)
endif()
foreach(keys ketrun_keys_v1.txt rec_cjk/ketrun_keys_cjk_v1.txt)
  if(EXISTS ${SRC}/${keys})
    file(COPY ${SRC}/${keys} DESTINATION ${DST})
  endif()
endforeach()
