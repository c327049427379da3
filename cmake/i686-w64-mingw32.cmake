# Cross build for 32-bit Windows (i386) with Debian's mingw-w64.
# The posix-threads flavour is used because GoogleTest builds only with it.
# How programs and plug-ins link the runtime is said in CMakeLists.txt.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)

set(CMAKE_C_COMPILER   ${TOOLCHAIN_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER  ${TOOLCHAIN_PREFIX}-windres)

# The win32-threads flavour's libstdc++ and libgcc, for a program that must
# start on Windows XP (plughost, refhost/CMakeLists.txt): the posix flavour's
# bring winpthreads along, which needs Vista.
execute_process(COMMAND ${TOOLCHAIN_PREFIX}-gcc-win32 -print-libgcc-file-name
                OUTPUT_VARIABLE win32_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(EXISTS "${win32_libgcc}")
  get_filename_component(WIN32_THREADS_RUNTIME_DIR ${win32_libgcc} DIRECTORY)
endif()
