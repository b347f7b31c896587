# The qoz-var program: the logic with the X11 RandR displays and the Qt tray. It is built into
# bin/ with its resources in share/qoz-var/ and its sound module in lib/qoz-var/, as it is
# installed, so it runs from the build tree.
if(NOT TARGET qozvar_qt OR NOT TARGET qozvar_x11)
  message(STATUS "qoz-var program: off (needs the Qt and X11 back ends)")
  return()
endif()

# The D-Bus interface of the running tray and the command line's client of it.
add_library(qozvar_command_bus STATIC
  ${CMAKE_CURRENT_LIST_DIR}/command_bus_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_bus_service.cpp
)
target_link_libraries(qozvar_command_bus PUBLIC qozvar_logic Qt6::DBus)

add_executable(qoz-var ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(qoz-var PRIVATE qozvar_logic qozvar_command_bus qozvar_fakes qozvar_qt
                                      qozvar_x11)
target_compile_definitions(qoz-var PRIVATE QOZVAR_PROGRAM_VERSION="${PROJECT_VERSION}")
set_target_properties(qoz-var PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

include(${PROJECT_SOURCE_DIR}/data/assets.cmake)
add_dependencies(qoz-var qozvar_assets qozvar_qt_sound)
install(TARGETS qoz-var RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/qoz-var.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
