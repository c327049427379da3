# The export and import check (dll_interface_test.sh) on small DLLs of its
# own, included by tests/CMakeLists.txt on Windows: it must pass the sound
# one and fail each of the others, which has one flaw.
# A sample's version resource names 1.0.0 unless VERSION says other numbers
# (four, with commas); RESOURCES gives a resource file in its place.
function(add_sample_dll name)
  cmake_parse_arguments(PARSE_ARGV 1 sample "NO_VERSION" "DEF;DEFINE;VERSION;RESOURCES" "LIBS")
  add_library(${name} MODULE sampledll.cpp ${sample_DEF})
  set_target_properties(${name} PROPERTIES PREFIX "")
  if(sample_RESOURCES)
    target_sources(${name} PRIVATE ${sample_RESOURCES})
  elseif(NOT sample_NO_VERSION)
    set(sample_version 1,0,0,0)
    if(sample_VERSION)
      set(sample_version ${sample_VERSION})
    endif()
    configure_file(sampledll.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc @ONLY)
    target_sources(${name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
  endif()
  if(sample_DEFINE)
    target_compile_definitions(${name} PRIVATE ${sample_DEFINE})
  endif()
  target_link_libraries(${name} PRIVATE ${sample_LIBS})
endfunction()

add_sample_dll(sample_sound DEF sampledll.def)
add_sample_dll(sample_second_export DEF sampledll_spare.def)
add_sample_dll(sample_no_version DEF sampledll.def NO_VERSION)
add_sample_dll(sample_third_import DEF sampledll.def DEFINE SAMPLE_THIRD_IMPORT LIBS user32)
add_sample_dll(sample_newer_os DEF sampledll.def DEFINE SAMPLE_NEWER_OS)
add_sample_dll(sample_other_resource DEF sampledll.def RESOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sampledll_other.rc)
add_sample_dll(sample_other_version DEF sampledll.def VERSION 1,1,0,0)

add_test(NAME dll_interface_flaws
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/dll_interface_flaws_test.sh ${CMAKE_CURRENT_SOURCE_DIR}/dll_interface_test.sh
                 ${CMAKE_OBJDUMP} 1.0.0 $<TARGET_FILE:sample_sound>
                 "$<TARGET_FILE:sample_second_export>:exports 2 entries"
                 "$<TARGET_FILE:sample_no_version>:has no version resource"
                 "$<TARGET_FILE:sample_third_import>:imports: KERNEL32.dll USER32.dll msvcrt.dll"
                 "$<TARGET_FILE:sample_newer_os>:says it starts on Windows 5.x (subsystem 5.x) but imports GetTickCount64"
                 "$<TARGET_FILE:sample_other_resource>:has no version resource"
                 "$<TARGET_FILE:sample_other_version>:version resource names 1, 1, 0, 0, not 1, 0, 0, 0")
set_tests_properties(dll_interface_flaws PROPERTIES LABELS script)
