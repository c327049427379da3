# Cross build for 32-bit Windows (i386) with clang-14 and lld, on Debian's
# mingw-w64 headers and libraries and the posix flavour's libstdc++, libgcc
# and winpthreads: the same runtime as the GCC build, a second compiler.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)

set(CMAKE_C_COMPILER   clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET   ${TOOLCHAIN_PREFIX})
set(CMAKE_CXX_COMPILER_TARGET ${TOOLCHAIN_PREFIX})
set(CMAKE_RC_COMPILER  llvm-windres-14)
set(CMAKE_RC_FLAGS_INIT "--target=pe-i386")
set(CMAKE_AR           /usr/bin/llvm-ar-14)
set(CMAKE_RANLIB       /usr/bin/llvm-ranlib-14)

# clang does not recognise Debian's folder name for the GCC version
# (12-posix), so the C++ headers, the libraries and GCC's crtbegin.o, which
# registers the DWARF unwind tables, are named here.
file(GLOB gcc_dirs LIST_DIRECTORIES true /usr/lib/gcc/${TOOLCHAIN_PREFIX}/*-posix)
list(SORT gcc_dirs COMPARE NATURAL ORDER DESCENDING)
list(GET gcc_dirs 0 gcc_dir)
set(cxx_include ${gcc_dir}/include/c++)
set(CMAKE_C_FLAGS_INIT   "-B${gcc_dir}")
set(CMAKE_CXX_FLAGS_INIT "-B${gcc_dir} -isystem ${cxx_include} -isystem ${cxx_include}/${TOOLCHAIN_PREFIX} -isystem ${cxx_include}/backward")
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-fuse-ld=lld")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-fuse-ld=lld")
# libstdc++ of the posix flavour runs its threads on winpthreads. Its folder
# comes last on the link line, so that a program can name another flavour's
# before it.
set(CMAKE_C_STANDARD_LIBRARIES   "-L${gcc_dir} -lpthread")
set(CMAKE_CXX_STANDARD_LIBRARIES "-L${gcc_dir} -lpthread")
# The win32-threads flavour's libstdc++ and libgcc, for a program that must
# start on Windows XP (plughost, refhost/CMakeLists.txt): the posix flavour's
# bring winpthreads along, which needs Vista.
string(REGEX REPLACE "-posix$" "-win32" win32_dir ${gcc_dir})
if(EXISTS ${win32_dir}/libstdc++.a)
  set(WIN32_THREADS_RUNTIME_DIR ${win32_dir})
endif()
