# Dependencies of the Windows cross build, in place of the build machine's
# packages: libgcrypt, libgpg-error and zlib as static mingw libraries; Asio
# and fmt header-only, their headers taken from the build machine through a
# folder of links (so /usr/include itself never reaches the cross compiler).

add_compile_definitions(_WIN32_WINNT=0x0A00)

# Static archives only (the platform module puts .dll.a first); the
# executables then run without any DLL beside them, under Wine as they are.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ZLIB_USE_STATIC_LIBS ON)
add_link_options(-static)

set(SUITE_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${SUITE_HOST_HEADERS})
foreach(item asio asio.hpp fmt)
  if(NOT EXISTS /usr/include/${item})
    message(FATAL_ERROR "/usr/include/${item} is missing: install libasio-dev and libfmt-dev")
  endif()
  file(CREATE_LINK /usr/include/${item} ${SUITE_HOST_HEADERS}/${item} SYMBOLIC)
endforeach()

find_path(SUITE_GCRYPT_INCLUDE gcrypt.h REQUIRED)
find_library(SUITE_GCRYPT_LIB gcrypt REQUIRED)
find_library(SUITE_GPG_ERROR_LIB gpg-error REQUIRED)
add_library(PkgConfig::GCRYPT INTERFACE IMPORTED)
set_target_properties(PkgConfig::GCRYPT PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${SUITE_GCRYPT_INCLUDE}"
  INTERFACE_LINK_LIBRARIES "${SUITE_GCRYPT_LIB};${SUITE_GPG_ERROR_LIB};ws2_32")

find_package(ZLIB REQUIRED)

add_library(fmt::fmt INTERFACE IMPORTED)
set_target_properties(fmt::fmt PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${SUITE_HOST_HEADERS}"
  INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY)
