# lexbor, the HTML engine: the HTML Standard's tokenizer and tree builder, its DOM, and the CSS
# syntax and selector parsers. Debian 12 does not package it, so the build takes the pinned
# upstream release and builds only the modules used, one static library each, with upstream's
# own CMake. Where the source comes from, first match wins:
#   -DQUIREON_LEXBOR_SOURCE_DIR=<dir> (or the environment variable of that name): a source tree of
#     that release, for machines without internet; used as it is, never changed;
#   a system lexbor of a compatible version (pkg-config lexbor >= 3.1), unless
#     -DQUIREON_LEXBOR_SYSTEM=OFF (without the patches below such a build bounds a page's tree by
#     the bytes it takes only, not also by its nodes, and a tag of n attributes costs n^2);
#   else CMake's FetchContent downloads the pinned commit.
set(QUIREON_LEXBOR_COMMIT 1c9970f57558a560b32f0031180687992b3e7989)
set(QUIREON_LEXBOR_SOURCE_DIR "$ENV{QUIREON_LEXBOR_SOURCE_DIR}" CACHE PATH
    "A lexbor 3.1.0 source tree to build from instead of downloading it")
option(QUIREON_LEXBOR_SYSTEM "Use a system lexbor (pkg-config lexbor >= 3.1) when one is found" ON)

add_library(quireon_lexbor INTERFACE)

if(NOT QUIREON_LEXBOR_SOURCE_DIR AND QUIREON_LEXBOR_SYSTEM)
  pkg_check_modules(QUIREON_SYSTEM_LEXBOR QUIET IMPORTED_TARGET lexbor>=3.1)
endif()

if(QUIREON_SYSTEM_LEXBOR_FOUND)
  message(STATUS "lexbor: system library ${QUIREON_SYSTEM_LEXBOR_VERSION}")
  target_link_libraries(quireon_lexbor INTERFACE PkgConfig::QUIREON_SYSTEM_LEXBOR)
  return()
endif()

if(QUIREON_LEXBOR_SOURCE_DIR)
  get_filename_component(lexbor_source "${QUIREON_LEXBOR_SOURCE_DIR}" ABSOLUTE)
  if(NOT EXISTS "${lexbor_source}/source/lexbor/html/parser.h")
    message(FATAL_ERROR "QUIREON_LEXBOR_SOURCE_DIR=${lexbor_source} holds no lexbor source tree")
  endif()
  message(STATUS "lexbor: building from ${lexbor_source}")
else()
  include(FetchContent)
  FetchContent_Declare(lexbor
    GIT_REPOSITORY https://github.com/lexbor/lexbor.git
    GIT_TAG ${QUIREON_LEXBOR_COMMIT})
  FetchContent_GetProperties(lexbor)
  if(NOT lexbor_POPULATED)
    message(STATUS "lexbor: fetching ${QUIREON_LEXBOR_COMMIT} (offline: -DQUIREON_LEXBOR_SOURCE_DIR)")
    FetchContent_Populate(lexbor)
  endif()
  set(lexbor_source "${lexbor_SOURCE_DIR}")
endif()

# The project's own patches (cmake/patches, each written to be offered upstream) are applied to
# a copy in the build tree; the given or fetched source stays as it is.
# The copy is made again whenever the source or a patch (added, removed or edited) changes.
file(GLOB lexbor_patches CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/patches/*.patch")
list(SORT lexbor_patches)
if(lexbor_patches)
  set(patched "${CMAKE_BINARY_DIR}/lexbor-source")
  set(stamp "${patched}/.quireon-patched")
  set(want "${lexbor_source}")
  foreach(patch IN LISTS lexbor_patches)
    file(SHA256 "${patch}" patch_hash)
    string(APPEND want ";${patch}=${patch_hash}")
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lexbor_patches})
  set(have "")
  if(EXISTS "${stamp}")
    file(READ "${stamp}" have)
  endif()
  if(NOT have STREQUAL want)
    file(REMOVE_RECURSE "${patched}")
    file(COPY "${lexbor_source}/" DESTINATION "${patched}")
    foreach(patch IN LISTS lexbor_patches)
      execute_process(COMMAND patch -p1 -N -s -i "${patch}" WORKING_DIRECTORY "${patched}"
                      RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "lexbor: ${patch} does not apply to ${lexbor_source}")
      endif()
    endforeach()
    file(WRITE "${stamp}" "${want}")
  endif()
  set(lexbor_source "${patched}")
endif()

# lexbor caches its own source paths: they follow the source chosen above.
foreach(variable LEXBOR_SOURCE LEXBOR_SOURCE_LEXBOR LEXBOR_DIR_LIB LEXBOR_DIR_HEADER
        LEXBOR_DIR_HEADER_LEXBOR LEXBOR_SOURCE_PORT_DIR LEXBOR_DIR_ROOT LEXBOR_VERSION_FILEPATH)
  unset(${variable} CACHE)
endforeach()
set(LEXBOR_BUILD_SEPARATELY ON CACHE BOOL "" FORCE)
set(LEXBOR_BUILD_SHARED OFF CACHE BOOL "" FORCE)
set(LEXBOR_BUILD_STATIC ON CACHE BOOL "" FORCE)
set(LEXBOR_INSTALL_HEADERS OFF CACHE BOOL "" FORCE)
# Only our programs are installed: the engine is linked into them statically.
set(CMAKE_SKIP_INSTALL_RULES_SAVED ${CMAKE_SKIP_INSTALL_RULES})
add_subdirectory("${lexbor_source}" "${CMAKE_BINARY_DIR}/lexbor" EXCLUDE_FROM_ALL SYSTEM)

set(lexbor_modules html css dom tag ns core)
foreach(module IN LISTS lexbor_modules)
  target_link_libraries(quireon_lexbor INTERFACE lexbor-${module}_static)
endforeach()
target_include_directories(quireon_lexbor SYSTEM INTERFACE "${lexbor_source}/source")
target_compile_definitions(quireon_lexbor INTERFACE LEXBOR_STATIC)
