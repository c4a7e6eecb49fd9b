# Each library exports its own folder of headers and nothing else, under the name its
# users include it by ("rope/rope.h", "memory/memory.h"): a target that includes another
# subsystem's headers must link that subsystem. The build tree gets one include root per
# library holding a link to the library's source folder; an installed tree has them all
# side by side under include/.
#
# ropebench_own_headers(<target> <folder under src/>)
function(ropebench_own_headers target folder)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>
                                              $<INSTALL_INTERFACE:include>)
endfunction()
