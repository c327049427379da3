# The flags of every part of every plug-in, its core and its host binding
# included: nothing in a plug-in throws, and nothing may unwind across the
# DLL boundary; without exception tables no unwinder is linked in either.
set(PLUGIN_COMPILE_OPTIONS -fno-exceptions)

# add_plugin(NAME CORE core SOURCES sources... [HOST pieces...] [ALLOCATOR allocator])
#
# Builds a plug-in as a loadable module (NAME.dll on Windows, NAME.so
# natively) from
#   - CORE, the static library of the plug-in's host-free core;
#   - NAME_code, an object library of SOURCES (the host-facing routines and
#     their registration) and of the host binding: host_entry and the HOST
#     pieces (host/CMakeLists.txt), so that tests can link the routines
#     directly without loading the module;
#   - ALLOCATOR, the host's block allocator, kept out of NAME_code so that a
#     test links the one it chooses.
function(add_plugin name)
  cmake_parse_arguments(PARSE_ARGV 1 plugin "" "CORE;ALLOCATOR" "SOURCES;HOST")
  target_compile_options(${plugin_CORE} PRIVATE ${PLUGIN_COMPILE_OPTIONS})

  add_library(${name}_code OBJECT ${plugin_SOURCES})
  target_include_directories(${name}_code PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name}_code PRIVATE ${PLUGIN_COMPILE_OPTIONS})
  target_link_libraries(${name}_code PUBLIC ${plugin_CORE} PRIVATE host_entry ${plugin_HOST})

  add_library(${name} MODULE $<TARGET_OBJECTS:${name}_code>)
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name})
  target_compile_options(${name} PRIVATE ${PLUGIN_COMPILE_OPTIONS})
  target_link_libraries(${name} PRIVATE ${plugin_CORE} ${plugin_ALLOCATOR})
  if(WIN32)
    # The .def file keeps the export table to the entry point alone.
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/host/exports.def)
    # Unused sections dropped; the runtime goes in as for every Windows
    # program (CMakeLists.txt).
    target_link_options(${name} PRIVATE -Wl,--gc-sections)
  endif()
endfunction()
