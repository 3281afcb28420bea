# cmake -DBUILD_DIR=... -DPREFIX=... -DEXPECTED=a;b;... -DVERSION=x.y.z -DCOMMAND=bin/quireon-fetch
#       -P install_check.cmake
# Installs BUILD_DIR into a fresh PREFIX, fails unless every EXPECTED path (relative to PREFIX)
# is a file there, the desktop entry says what the menus need, and the installed COMMAND runs
# and gives VERSION.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}): ${errors}")
endif()

foreach(path IN LISTS EXPECTED)
  if(NOT EXISTS ${PREFIX}/${path} OR IS_DIRECTORY ${PREFIX}/${path})
    message(SEND_ERROR "not installed: ${path}")
  endif()
endforeach()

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
