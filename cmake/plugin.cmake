# add_plugin(NAME SOURCES...): builds a plug-in as a loadable module (NAME.dll on
# Windows, NAME.so natively) from an object library of the same code, so that
# tests and fuzzers can link the routines directly without loading the module.
function(add_plugin name)
  add_library(${name}_code OBJECT ${ARGN})
  target_include_directories(${name}_code PUBLIC ${PROJECT_SOURCE_DIR})

  add_library(${name} MODULE $<TARGET_OBJECTS:${name}_code>)
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name})
  if(WIN32)
    # The .def file keeps the export table to the entry point alone.
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/host/exports.def)
    target_link_options(${name} PRIVATE -Wl,--gc-sections)
  endif()
endfunction()
