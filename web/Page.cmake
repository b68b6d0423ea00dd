# Turns an executable target of an Emscripten build into a page: NAME.html with NAME.js,
# NAME.wasm, NAME.worker.js and, when PRELOAD is given, NAME.data holding those folders.
#   kb_web_page(target [PRELOAD host_dir@/mount ...])
# The shell (web/shell.html) and web/pre.js are the same for every page, so the pipeline check
# in web/smoke runs exactly the settings the game runs.
set(KB_WEB_DIR ${CMAKE_CURRENT_LIST_DIR})

function(kb_web_page target)
  cmake_parse_arguments(PAGE "" "" "PRELOAD" ${ARGN})
  set_target_properties(${target} PROPERTIES SUFFIX ".html")
  target_compile_options(${target} PRIVATE -pthread)
  target_link_options(${target} PRIVATE
    # The SDK stand-ins keep worker threads; a pool started with the page lets a thread begin
    # without the main thread first going back to the browser (a join right after a start would
    # otherwise never return).
    -pthread -sPTHREAD_POOL_SIZE=8
    # WebGL2 is the GLES 3 of the browser; functions come through SDL_GL_GetProcAddress.
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    # Fixed memory: growing a shared wasm memory makes every JS access to it (each GL call) slower.
    -sINITIAL_MEMORY=268435456
    -sENVIRONMENT=web,worker
    -lidbfs.js
    "SHELL:--pre-js ${KB_WEB_DIR}/pre.js"
    "SHELL:--shell-file ${KB_WEB_DIR}/shell.html"
    # Debian's Emscripten has no html-minifier; without this it fails to write the page.
    -sMINIFY_HTML=0)
  foreach(item IN LISTS PAGE_PRELOAD)
    target_link_options(${target} PRIVATE "SHELL:--preload-file ${item}")
  endforeach()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${KB_WEB_DIR}/pre.js ${KB_WEB_DIR}/shell.html)
endfunction()
