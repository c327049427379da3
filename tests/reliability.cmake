# The reliability tests, included by tests/CMakeLists.txt: exhaustive sweeps
# of the cores, out-of-memory runs through the allocation seam, and the
# limits of sizes and integer arguments.

# The kernel levels' names, as simd/cpu.h gives them in kLevelNames.
file(STRINGS ${PROJECT_SOURCE_DIR}/simd/cpu.h level_names_line REGEX "kLevelNames\\[\\] = ")
string(REGEX MATCHALL "\"[^\"]+\"" level_names "${level_names_line}")
string(REPLACE "\"" "" level_names "${level_names}")
if(NOT level_names)
  message(FATAL_ERROR "no kLevelNames in simd/cpu.h")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/simd/cpu.h)

# Each sweep at each kernel level is a ctest entry of its own, so that they
# run side by side.
add_executable(sweep_test sweep_test.cpp)
target_link_libraries(sweep_test PRIVATE GTest::gtest_main fieldtext_core textcodec_core)
foreach(suite ScannerSweep Base64Sweep RemoveCRLFSweep)
  foreach(level IN LISTS level_names)
    add_test(NAME sweep_test_${suite}_${level} COMMAND sweep_test --gtest_filter=Kernels/${suite}.*/${level})
  endforeach()
endforeach()

# link_plugin(TARGET PLUGIN): links the plug-in's code into a test program.
# Natively the program gets its own copy of host/block.cpp, built with the
# allocation seam, in place of the plain one.
function(link_plugin target plugin)
  if(WIN32)
    target_link_libraries(${target} PRIVATE ${plugin}_code refhost)
  else()
    target_sources(${target} PRIVATE
      "$<FILTER:$<TARGET_OBJECTS:${plugin}_code>,EXCLUDE,host/block\\.cpp\\.o>"
      ${PROJECT_SOURCE_DIR}/host/block.cpp)
    target_compile_definitions(${target} PRIVATE PLUGINS_ALLOCATION_SEAM)
    target_link_libraries(${target} PRIVATE ${plugin}_core refhost)
  endif()
endfunction()

# One call of each method on 256 MiB runs as a ctest entry of its own,
# labelled "big" (ctest -LE big skips it), natively only.
function(add_limits_test name plugin)
  add_executable(${name} ${name}.cpp)
  target_link_libraries(${name} PRIVATE GTest::gtest_main)
  link_plugin(${name} ${plugin})
  add_test(NAME ${name} COMMAND ${name} --gtest_filter=-Big.*)
  if(NOT WIN32)
    add_test(NAME ${name}_big COMMAND ${name} --gtest_filter=Big.*)
    set_tests_properties(${name}_big PROPERTIES LABELS big)
  endif()
endfunction()

add_limits_test(fieldtext_limits_test fieldtext)
add_limits_test(textcodec_limits_test textcodec)

if(NOT WIN32)
  add_executable(oom_test oom_test.cpp)
  target_link_libraries(oom_test PRIVATE GTest::gtest_main)
  link_plugin(oom_test textcodec)
  add_test(NAME oom_test COMMAND oom_test)
endif()
