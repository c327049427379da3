# Test seams: hooks into the plug-ins' code that only test-only copies of
# libraries carry. Each is the compile definition PLUGINS_SEAM_<NAME>; without
# it the code is that of the shipped DLLs. A copy is built by the same rule as
# the library it copies, and add_test_seam switches its seams on. The DLLs,
# and the plug-ins that the tests load as shipped, carry no seam.
#
#   COUNT_WALK    counts the bytes fieldtext's core compares, the linear matcher's steps and the separators it
#                 factorises (fieldtext/seam.h), so a test can bound them
#   ALLOCATION    lets a test count or refuse the blocks of host::AllocateBlock (host::allocationGate)
#   LOAD_MARKERS  marks init, exit, attach and detach on the debugger output, so a test can check their order
#
# The copies: fieldtext_core_counted (fieldtext/) with COUNT_WALK, host_block_seam
# (host/) with ALLOCATION, and textcodec_markers (textcodec/) with LOAD_MARKERS.
set(PLUGINS_TEST_SEAMS COUNT_WALK ALLOCATION LOAD_MARKERS)

# add_test_seam(TARGET SEAM...): switches the named seams on in TARGET, a
# test-only copy, and in every target that links it, so that a test sees the
# seam's declarations. Only builds with the tests have seams at all.
function(add_test_seam target)
  if(NOT PLUGINS_TESTS)
    message(FATAL_ERROR "add_test_seam(${target}): seams belong to builds with the tests")
  endif()
  foreach(seam IN LISTS ARGN)
    if(NOT seam IN_LIST PLUGINS_TEST_SEAMS)
      message(FATAL_ERROR "add_test_seam(${target}): no seam ${seam}; cmake/test_seams.cmake lists them")
    endif()
    list(APPEND definitions PLUGINS_SEAM_${seam})
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_compile_definitions(${target} INTERFACE ${definitions})
  else()
    target_compile_definitions(${target} PUBLIC ${definitions})
  endif()
endfunction()
