# Turns an executable target of an Emscripten build into a page: NAME.html with NAME.js,
# NAME.wasm and, when PRELOAD is given, NAME.data holding those folders. The page runs on one
# thread, so any static host serves it: no cross-origin isolation, no SharedArrayBuffer.
#   kb_web_page(target [TITLE text] [HEAD file] [PRELOAD host_dir@/mount ...] [ARGUMENTS arg ...])
# ARGUMENTS are the program's command line; a page address with ?args=... adds more, separated by
# spaces (kerbloom.html?args=--ads%20none). HEAD names a file whose lines go in the page's <head>
# (the game's manifest, icons and service worker); TITLE is the page's title (default: the target).
# The shell (web/shell.html) and web/pre.js are the same for every page, so the pipeline check
# in web/smoke runs exactly the settings the game runs.
set(KB_WEB_DIR ${CMAKE_CURRENT_LIST_DIR})

function(kb_web_page target)
  cmake_parse_arguments(PAGE "" "TITLE;HEAD" "PRELOAD;ARGUMENTS" ${ARGN})
  set(args_js ${CMAKE_CURRENT_BINARY_DIR}/${target}-arguments.js)
  set(quoted "")
  foreach(a IN LISTS PAGE_ARGUMENTS)
    list(APPEND quoted "'${a}'")
  endforeach()
  list(JOIN quoted ", " quoted)
  file(CONFIGURE OUTPUT ${args_js} CONTENT "// Written by web/Page.cmake: the program's own command line in the page.\nModule.arguments = Module.arguments || [${quoted}];\n")

  if(NOT PAGE_TITLE)
    set(PAGE_TITLE ${target})
  endif()
  # No icon: the browser would ask for /favicon.ico, which the check page does not have.
  set(PAGE_HEAD_LINES "<link rel=\"icon\" href=\"data:,\">")
  if(PAGE_HEAD)
    file(READ ${PAGE_HEAD} PAGE_HEAD_LINES)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PAGE_HEAD})
  endif()
  set(shell ${CMAKE_CURRENT_BINARY_DIR}/${target}-shell.html)
  configure_file(${KB_WEB_DIR}/shell.html ${shell} @ONLY)

  set_target_properties(${target} PROPERTIES SUFFIX ".html")
  target_link_options(${target} PRIVATE
    # WebGL2 is the GLES 3 of the browser; functions come through SDL_GL_GetProcAddress.
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    # A phone's browser may refuse a large memory up front; an unshared memory grows cheaply.
    -sINITIAL_MEMORY=67108864 -sALLOW_MEMORY_GROWTH=1
    -sENVIRONMENT=web
    -lidbfs.js
    # JS helpers SDL2's browser code calls; Emscripten's own SDL2 port asks for them the same way.
    # (From a file: the names start with $, which the build tool would otherwise get to rewrite.)
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${KB_WEB_DIR}/sdl2-js-helpers.json
    "SHELL:--pre-js ${args_js}"
    "SHELL:--pre-js ${KB_WEB_DIR}/pre.js"
    "SHELL:--shell-file ${shell}"
    # Debian's Emscripten has no html-minifier; without this it fails to write the page.
    -sMINIFY_HTML=0)
  foreach(item IN LISTS PAGE_PRELOAD)
    target_link_options(${target} PRIVATE "SHELL:--preload-file ${item}")
  endforeach()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${args_js} ${KB_WEB_DIR}/pre.js ${shell})
endfunction()
