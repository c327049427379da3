# The reliability tests, included by tests/CMakeLists.txt:
#   fieldtext_limits_test and textcodec_limits_test: each plug-in at the
#     limits of sizes and integer arguments, and one call of each method on
#     256 MiB (the entries labelled "big");
#   oom_test and oom_fieldtext_test: textcodec's methods and fieldtext's CSV
#     methods when memory runs out, natively, through the ALLOCATION seam
#     (host_block_seam);
# and link_plugin, which links a plug-in's code into the last three.

# link_plugin(TARGET PLUGIN): links the plug-in's code into a test program,
# natively with the allocator that has the ALLOCATION seam.
function(link_plugin target plugin)
  if(WIN32)
    target_link_libraries(${target} PRIVATE ${plugin}_code host_block refhost)
  else()
    target_link_libraries(${target} PRIVATE ${plugin}_code host_block_seam refhost)
  endif()
endfunction()

# One call of each method on 256 MiB runs as a ctest entry of its own,
# labelled "big" (ctest -LE big skips it), natively only.
function(add_limits_test name plugin)
  add_executable(${name} ${name}.cpp)
  target_link_libraries(${name} PRIVATE testsupport_main)
  link_plugin(${name} ${plugin})
  add_gtests(${name} TEST_FILTER -Big.*)
  if(NOT WIN32)
    add_gtests(${name} TEST_FILTER Big.* PROPERTIES LABELS big)
  endif()
endfunction()

add_limits_test(fieldtext_limits_test fieldtext)
add_limits_test(textcodec_limits_test textcodec)

if(NOT WIN32)
  add_unit_test(oom_test oom_test.cpp)
  link_plugin(oom_test textcodec)
  add_unit_test(oom_fieldtext_test oom_test.cpp)
  target_compile_definitions(oom_fieldtext_test PRIVATE OOM_FIELDTEXT)
  link_plugin(oom_fieldtext_test fieldtext)
endif()
