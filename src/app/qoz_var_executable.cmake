# The choice of the display back end links every display back end that was built; each gets a
# QOZVAR_BACKEND_<NAME> definition for its entry in the list.
set(QOZVAR_DISPLAY_BACKENDS "")
foreach(backend x11)
  if(TARGET qozvar_${backend})
    list(APPEND QOZVAR_DISPLAY_BACKENDS ${backend})
  endif()
endforeach()
if(NOT QOZVAR_DISPLAY_BACKENDS)
  message(STATUS "qoz-var program: off (no display back end)")
  return()
endif()
add_library(qozvar_backend_choice STATIC ${CMAKE_CURRENT_LIST_DIR}/display_backend_choice.cpp)
qozvar_expose(qozvar_backend_choice app/display_backend_choice.h)
foreach(backend ${QOZVAR_DISPLAY_BACKENDS})
  string(TOUPPER ${backend} name)
  target_compile_definitions(qozvar_backend_choice PRIVATE QOZVAR_BACKEND_${name}=1)
  target_link_libraries(qozvar_backend_choice PRIVATE qozvar_${backend})
endforeach()
target_link_libraries(qozvar_backend_choice PUBLIC qozvar_platform)

# The qoz-var program: the logic with the chosen display back end and the Qt tray. It is built
# into bin/ with its resources in share/qoz-var/ and its sound module in lib/qoz-var/, as it is
# installed, so it runs from the build tree.
if(NOT TARGET qozvar_qt)
  message(STATUS "qoz-var program: off (needs the Qt back end)")
  return()
endif()

add_executable(qoz-var ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(qoz-var PRIVATE qozvar_logic qozvar_qt qozvar_backend_choice)
target_compile_definitions(qoz-var PRIVATE QOZVAR_PROGRAM_VERSION="${PROJECT_VERSION}")
set_target_properties(qoz-var PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

include(${PROJECT_SOURCE_DIR}/data/assets.cmake)
add_dependencies(qoz-var qozvar_assets qozvar_qt_sound)
install(TARGETS qoz-var RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
