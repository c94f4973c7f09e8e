# ketrun_header_root(<out> <folder-dir>)
# Sets <out> to the include root of the library in <folder-dir> (src/<folder>):
# a folder of the build tree that holds one link, <folder>, to the sources. A
# library exports this root and nothing else of src/, so its headers are found
# as "<folder>/<file>.h" by the library itself and by the targets that link it,
# and an include of a library that is not linked fails to build.
function(ketrun_header_root out dir)
  get_filename_component(folder ${dir} NAME)
  set(root ${PROJECT_BINARY_DIR}/include/${folder})
  set(link ${root}/${folder})
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} target)
    if(NOT target STREQUAL dir)
      file(REMOVE ${link})
    endif()
  endif()
  if(NOT IS_SYMLINK ${link})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${dir} ${link} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# ketrun_library(<name> [SOURCES <files...>] [PUBLIC <targets...>] [PRIVATE <targets...>])
# Builds the calling folder (src/<folder>) into one static library: SOURCES, or
# else every .cpp of the folder; an interface library when there are none
# (headers only). PUBLIC: what its headers include, passed on to whatever links
# it; PRIVATE: what only its sources include.
function(ketrun_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "ketrun_library(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  ketrun_header_root(root ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${root}>)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  else()
    if(ARG_PRIVATE)
      message(FATAL_ERROR "ketrun_library(${name}): a headers-only library has no PRIVATE dependencies")
    endif()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE $<BUILD_INTERFACE:${root}>)
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC})
  endif()
endfunction()
