# Run by CPack on the staged package tree before it is packed. Debian's layout differs from what
# `make install` gives in three ways: a game's executable goes in /usr/games (the game still finds
# ../share/kerbloom/content from there); the man page and the changelog are compressed (gzip -9n:
# no name or time stamp, so the same files give the same package); and the binary leaves out the
# .comment and .note sections, as Debian's own stripped binaries do.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
foreach(file bin/kerbloom share/man/man6/kerbloom.6 share/doc/kerbloom/changelog)
  if(NOT EXISTS "${root}/${file}")
    message(FATAL_ERROR "the staged package has no ${file} (looked in ${root})")
  endif()
endforeach()

file(MAKE_DIRECTORY "${root}/games")
file(RENAME "${root}/bin/kerbloom" "${root}/games/kerbloom")
file(GLOB left "${root}/bin/*")
if(NOT left)
  file(REMOVE_RECURSE "${root}/bin")
endif()
if(CPACK_KB_STRIP)
  execute_process(COMMAND "${CPACK_KB_STRIP}" --remove-section=.comment --remove-section=.note "${root}/games/kerbloom"
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${CPACK_KB_STRIP} could not strip ${root}/games/kerbloom")
  endif()
endif()

foreach(file share/man/man6/kerbloom.6 share/doc/kerbloom/changelog)
  execute_process(COMMAND gzip -9nf "${root}/${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${root}/${file}")
  endif()
endforeach()
