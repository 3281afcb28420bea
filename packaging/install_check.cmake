# cmake -DBUILD_DIR=... -DPREFIX=... -DEXPECTED=a;b;... -DVERSION=x.y.z -DCOMMAND=bin/quireon-fetch
#       -DCHANGELOG=packaging/changelog -DREADELF=readelf -P install_check.cmake
# Installs BUILD_DIR into a fresh PREFIX with --strip, as the README says, and fails unless the
# files there are exactly the EXPECTED paths (relative to PREFIX), the programs carry no
# debugging sections, the desktop entry says what the menus need, the installed COMMAND runs and
# gives VERSION, and the CHANGELOG's latest entry is that VERSION.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} --strip
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}): ${errors}")
endif()

foreach(path IN LISTS EXPECTED)
  if(NOT EXISTS ${PREFIX}/${path} OR IS_DIRECTORY ${PREFIX}/${path})
    message(SEND_ERROR "not installed: ${path}")
  endif()
endforeach()
# Nothing else either: a second install rule elsewhere would put a file in two places.
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
list(REMOVE_ITEM installed ${EXPECTED})
if(installed)
  message(SEND_ERROR "installed but not expected: ${installed}")
endif()

file(GLOB programs ${PREFIX}/bin/*)
foreach(program IN LISTS programs)
  execute_process(COMMAND ${READELF} -S --wide ${program} OUTPUT_VARIABLE sections)
  if(sections MATCHES "\\.debug_|\\.symtab")
    message(SEND_ERROR "not stripped: ${program}")
  endif()
endforeach()

file(STRINGS ${CHANGELOG} latest LIMIT_COUNT 1)
if(NOT latest MATCHES "^quireon \\(${VERSION}\\) ")
  message(SEND_ERROR "the changelog's latest entry is not version ${VERSION}: ${latest}")
endif()

file(GLOB_RECURSE desktop_entry ${PREFIX}/*/applications/quireon.desktop)
if(desktop_entry)
  file(READ ${desktop_entry} entry)
  foreach(pattern "\nExec=quireon\n" "\nIcon=quireon\n" "\nCategories=Network\;Utility\;\n"
                  "\nName=[^\n]+\n" "\nName\\[zh_CN\\]=[^\n]+\n")
    if(NOT entry MATCHES "${pattern}")
      message(SEND_ERROR "the desktop entry has no line matching ${pattern}")
    endif()
  endforeach()
endif()

execute_process(COMMAND ${PREFIX}/${COMMAND} --version
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output MATCHES "${VERSION}")
  message(SEND_ERROR "the installed ${COMMAND} --version gave ${status}: ${output}${errors}")
endif()
file(REMOVE_RECURSE ${PREFIX})
