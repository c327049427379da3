# What a Windows build needs to give the same bytes every time, and what goes
# into the release zip (scripts/release packs it).
#
# The time stamp of every program and DLL comes from SOURCE_DATE_EPOCH, else
# from the time of the commit checked out, else it is 0. Build folders leave
# no trace: the compilers write paths relative to the source and build trees.
if(NOT WIN32)
  return()
endif()

enable_language(RC)

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(PLUGINS_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE PLUGINS_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT PLUGINS_EPOCH MATCHES "^[0-9]+$")
  set(PLUGINS_EPOCH 0)
endif()

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # lld writes the given time stamp; its export table carries 0.
  add_link_options(LINKER:--Xlink=-timestamp:${PLUGINS_EPOCH})
else()
  # GNU ld takes the PE header's and the export table's time stamp from the
  # environment.
  set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${PLUGINS_EPOCH})
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${PLUGINS_EPOCH})
endif()

add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=;-ffile-prefix-map=${PROJECT_BINARY_DIR}/=>")

# Windows XP (5.1) is the oldest system the programs start on.
add_link_options(LINKER:--major-os-version=5 LINKER:--minor-os-version=1
                 LINKER:--major-subsystem-version=5 LINKER:--minor-subsystem-version=1)

set(PLUGINS_COPYRIGHT "Copyright (c) 2026 the fieldtext and textcodec authors")

# release_program(TARGET DESCRIPTION): gives a program or plug-in of the zip
# its version resource and installs it at the top of the zip. (Every Windows
# program links the runtime inside, CMakeLists.txt.)
function(release_program target description)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(RC_FILETYPE 0x1L)  # an application
    set(RC_FILENAME ${target}.exe)
  else()
    set(RC_FILETYPE 0x2L)  # a DLL
    set(RC_FILENAME ${target}.dll)
  endif()
  set(RC_NAME ${target})
  set(RC_DESCRIPTION ${description})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${PROJECT_BINARY_DIR}/version/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/version/${target}.rc)
  # The PE header's image version. For GCC it goes after the 0.0 that CMake
  # passes itself (a VERSION property would give programs a versioned name).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_link_libraries(${target} PRIVATE
                          -Wl,--major-image-version=${PROJECT_VERSION_MAJOR},--minor-image-version=${PROJECT_VERSION_MINOR})
  else()
    target_link_options(${target} PRIVATE LINKER:--Xlink=-version:${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION . LIBRARY DESTINATION .)
endfunction()

# The guides, the licence and the changes, with CR-LF line ends for Notepad.
foreach(doc README.txt README.ja.txt CHANGES.txt)
  configure_file(${PROJECT_SOURCE_DIR}/docs/${doc} ${PROJECT_BINARY_DIR}/docs/${doc} @ONLY NEWLINE_STYLE CRLF)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/docs/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/docs/README.txt ${PROJECT_BINARY_DIR}/docs/README.ja.txt
              ${PROJECT_BINARY_DIR}/docs/CHANGES.txt ${PROJECT_BINARY_DIR}/docs/LICENSE.txt
        DESTINATION .)
file(WRITE ${PROJECT_BINARY_DIR}/release-name.txt "fieldtext-textcodec-${PROJECT_VERSION}-win32\n")
