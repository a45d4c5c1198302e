# 32-bit x86 build on an x86-64 Debian host: multilib gcc plus the i386
# multiarch packages (libssl-dev:i386, libgtest-dev:i386); scripts/setup-i386
# installs them.
#
# Files can be larger than 4 GiB and times pass 2038, so off_t and time_t are
# 64 bits wide even here.  No library interface sumbox uses passes either type.

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)

set(_sumbox_i386_flags "-m32 -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")
set(CMAKE_C_FLAGS_INIT "${_sumbox_i386_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_sumbox_i386_flags}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")

# Libraries and package configs come from /usr/lib/i386-linux-gnu; the
# compiler already looks in /usr/include/i386-linux-gnu for opensslconf.h.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
# pkg-config would otherwise point FindOpenSSL at the amd64 libcrypto.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
