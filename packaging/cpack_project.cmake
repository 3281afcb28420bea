# Read by cpack before it builds each package. A Debian package without its dependency list
# installs and then fails to start, so a missing dpkg-shlibdeps (package dpkg-dev) stops the
# build instead of CPack's silent fallback.
cmake_policy(SET CMP0109 NEW)  # a file that cannot run is no program
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(SHLIBDEPS_EXECUTABLE dpkg-shlibdeps)
  if(NOT SHLIBDEPS_EXECUTABLE)
    message(FATAL_ERROR "dpkg-shlibdeps not found (package dpkg-dev): the package's dependencies "
                        "cannot be listed")
  endif()
endif()
