# The choice of the display back end links every display back end that was built; each gets a
# QOZVAR_BACKEND_<NAME> definition for its entry in the list.
set(QOZVAR_DISPLAY_BACKENDS "")
foreach(backend gnome kde wlroots x11)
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
target_link_libraries(qozvar_backend_choice PUBLIC qozvar_platform PRIVATE qozvar_services)

# The qoz-var program: bin/qoz-var, the command line, which links no toolkit so that a command
# starts as fast as xrandr; without a command it becomes libexec/qoz-var-tray, the logic with the
# chosen display back end and the Qt tray. Both are built into the build tree as they are
# installed, with the resources in share/qoz-var/ and the sound module in lib/qoz-var/, so they
# run from it.
if(NOT TARGET qozvar_qt)
  message(STATUS "qoz-var program: off (needs the Qt back end)")
  return()
endif()
# libdbus: the command line asks the running tray without loading Qt; nlohmann-json reads its
# JSON answer back.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QOZVAR_DBUS1 REQUIRED IMPORTED_TARGET dbus-1)
find_package(nlohmann_json 3 REQUIRED)

add_library(qozvar_command_client STATIC ${CMAKE_CURRENT_LIST_DIR}/command_bus_client.cpp)
target_link_libraries(qozvar_command_client
  PUBLIC qozvar_logic PRIVATE PkgConfig::QOZVAR_DBUS1 nlohmann_json::nlohmann_json)

# bin/qoz-var itself links only the C++ runtime and the file helpers: without a command it
# execs the tray before any library of the command line is loaded. The command line is the
# module lib/qoz-var/commands.so, which it opens for a command.
add_library(qozvar_command_module MODULE ${CMAKE_CURRENT_LIST_DIR}/command_main.cpp)
target_link_libraries(qozvar_command_module PRIVATE qozvar_logic qozvar_command_client
                                                    qozvar_fakes qozvar_backend_choice)
target_compile_definitions(qozvar_command_module PRIVATE
  QOZVAR_PROGRAM_VERSION="${PROJECT_VERSION}")
# Without DBUS_SESSION_BUS_ADDRESS, the bus that the X display announces.
if(TARGET qozvar_x11)
  target_link_libraries(qozvar_command_module PRIVATE qozvar_x11)
  target_compile_definitions(qozvar_command_module PRIVATE QOZVAR_BACKEND_X11=1)
endif()
# Only its entry is seen from outside; the module's own code binds to itself.
set_target_properties(qozvar_command_module PROPERTIES
  PREFIX "" OUTPUT_NAME commands CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/qoz-var)
target_link_options(qozvar_command_module PRIVATE -Wl,--no-undefined -Wl,-Bsymbolic)

add_executable(qoz-var ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
qozvar_expose(qoz-var app/command_module.h)
target_link_libraries(qoz-var PRIVATE qozvar_services ${CMAKE_DL_LIBS})
target_link_options(qoz-var PRIVATE -Wl,--as-needed)
set_target_properties(qoz-var PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# The tray and its D-Bus interface (QtDBus, on a session-bus connection of its own), whose
# adaptor is generated from the interface's XML.
find_package(Qt6 REQUIRED COMPONENTS DBus)
set(QOZVAR_COMMAND_BUS_XML ${PROJECT_SOURCE_DIR}/data/com.tamo.QozVar1.xml)
set(QOZVAR_COMMAND_BUS_ADAPTOR "")
qt_add_dbus_adaptor(QOZVAR_COMMAND_BUS_ADAPTOR ${QOZVAR_COMMAND_BUS_XML} app/command_bus_calls.h
                    qozvar::CommandBusCalls command_bus_adaptor CommandBusAdaptor)
add_executable(qoz-var-tray
  ${CMAKE_CURRENT_LIST_DIR}/tray_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_bus_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_bus_calls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/freed_memory_return.cpp
  ${QOZVAR_COMMAND_BUS_ADAPTOR})
target_link_libraries(qoz-var-tray PRIVATE qozvar_logic qozvar_qt qozvar_backend_choice)
target_include_directories(qoz-var-tray PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
set_target_properties(qoz-var-tray PROPERTIES AUTOMOC ON
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_LIBEXECDIR})

include(${PROJECT_SOURCE_DIR}/data/assets.cmake)
add_dependencies(qoz-var qozvar_command_module qoz-var-tray qozvar_assets qozvar_qt_sound)
install(TARGETS qoz-var RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS qozvar_command_module LIBRARY DESTINATION lib/qoz-var)
install(TARGETS qoz-var-tray RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/qoz-var.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${QOZVAR_COMMAND_BUS_XML} DESTINATION ${CMAKE_INSTALL_DATADIR}/dbus-1/interfaces)
