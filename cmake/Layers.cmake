# The layers, from the bottom: services; the platform interfaces and the rules beside them;
# core (program state, records, texts); display and commands; app. Each back end is a library
# of its own. A library sees only what it links: instead of the whole src/ folder, it gets an
# include folder in the build tree in which only its own paths of src/ exist (as links), so an
# include against the layering fails to build.
#
# qozvar_expose(<target> <path of src/>...): the paths (folders or files) that <target> shows
# to itself and to whatever links it.
function(qozvar_expose target)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  foreach(path ${ARGN})
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/src/${path})
      message(FATAL_ERROR "qozvar_expose(${target}): src/${path} does not exist")
    endif()
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
