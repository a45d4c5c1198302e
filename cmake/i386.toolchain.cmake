# 32-bit x86 build on an x86-64 host: clang targets i686-linux-gnu against the
# sysroot that scripts/setup-i386 unpacks from Debian's i386 packages into
# build/i386-sysroot/root.  Nothing of the host's own libraries or headers is
# used; libcrypto, GoogleTest and the C and C++ libraries all come from there.
# off_t and time_t are 64 bits wide here too, as in every build (the top
# CMakeLists.txt).

get_filename_component(SUMBOX_I386_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build/i386-sysroot/root" ABSOLUTE)
if(NOT EXISTS "${SUMBOX_I386_SYSROOT}/../stamp")
  message(FATAL_ERROR "No i386 sysroot in ${SUMBOX_I386_SYSROOT}: run scripts/setup-i386 first.")
endif()

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_SYSROOT "${SUMBOX_I386_SYSROOT}")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET i686-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET i686-linux-gnu)

# A dynamically linked program (the test program; sumbox itself with
# -DSUMBOX_STATIC=OFF) starts with the sysroot's loader and finds its
# libraries there, natively or emulated, with nothing set in the environment.
# DT_RPATH rather than DT_RUNPATH: it also serves the libraries' own
# dependencies.  Such programs are for this machine, not for installing.
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-Wl,--dynamic-linker=${SUMBOX_I386_SYSROOT}/lib/ld-linux.so.2 -Wl,--disable-new-dtags -Wl,-rpath,${SUMBOX_I386_SYSROOT}/lib/i386-linux-gnu:${SUMBOX_I386_SYSROOT}/usr/lib/i386-linux-gnu")

# Headers, libraries and package configs from the sysroot only; build tools
# from the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config would otherwise point FindOpenSSL at the host's libcrypto.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${SUMBOX_I386_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR} "${SUMBOX_I386_SYSROOT}/usr/lib/i386-linux-gnu/pkgconfig:${SUMBOX_I386_SYSROOT}/usr/share/pkgconfig")
