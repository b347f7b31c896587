# Our own icon, display symbols and About sound, made at build time from the drawings and the
# generator in this folder, laid out in the build tree as they are installed so that the
# program finds them next to itself (../share/qoz-var) both ways.
find_package(Qt6 REQUIRED COMPONENTS Gui Svg)
set(QOZVAR_DATA_DIR ${PROJECT_SOURCE_DIR}/data)
set(QOZVAR_RESOURCE_BUILD_DIR ${CMAKE_BINARY_DIR}/share/qoz-var)

add_executable(qozvar_render_svg ${QOZVAR_DATA_DIR}/render_svg.cpp)
target_link_libraries(qozvar_render_svg PRIVATE Qt6::Gui Qt6::Svg)
add_executable(qozvar_make_about_sound ${QOZVAR_DATA_DIR}/make_about_sound.cpp)

# qozvar_render(SVG OUTPUT SIZE): one PNG of SIZE x SIZE pixels.
set(QOZVAR_ASSET_FILES)
function(qozvar_render svg output size)
  get_filename_component(output_dir ${output} DIRECTORY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
    COMMAND qozvar_render_svg ${QOZVAR_DATA_DIR}/${svg} ${output} ${size}
    DEPENDS qozvar_render_svg ${QOZVAR_DATA_DIR}/${svg}
    COMMENT "Rendering ${svg} at ${size} pixels"
    VERBATIM)
  set(QOZVAR_ASSET_FILES ${QOZVAR_ASSET_FILES} ${output} PARENT_SCOPE)
endfunction()

# The status icon is 16 x 16 points and the symbols 14 x 14: drawn at two pixels per point.
qozvar_render(qoz.svg ${QOZVAR_RESOURCE_BUILD_DIR}/qoz.png 32)
qozvar_render(display.svg ${QOZVAR_RESOURCE_BUILD_DIR}/display.png 28)
qozvar_render(display.2.svg ${QOZVAR_RESOURCE_BUILD_DIR}/display.2.png 28)
set(QOZVAR_ICON_SIZES 48 128)
foreach(size ${QOZVAR_ICON_SIZES})
  qozvar_render(qoz-var.svg ${CMAKE_BINARY_DIR}/icons/${size}/qoz-var.png ${size})
endforeach()

add_custom_command(
  OUTPUT ${QOZVAR_RESOURCE_BUILD_DIR}/qoz.wav
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QOZVAR_RESOURCE_BUILD_DIR}
  COMMAND qozvar_make_about_sound ${QOZVAR_RESOURCE_BUILD_DIR}/qoz.wav
  DEPENDS qozvar_make_about_sound
  COMMENT "Making the About sound"
  VERBATIM)
list(APPEND QOZVAR_ASSET_FILES ${QOZVAR_RESOURCE_BUILD_DIR}/qoz.wav)

# The symbolic status icon by name, in an icon theme folder beside our resources (share/icons), which
# the tray item names to its host: found wherever the program is installed, the build tree too.
set(QOZVAR_SYMBOLIC_BUILD_DIR ${CMAKE_BINARY_DIR}/share/icons/hicolor/symbolic/apps)
configure_file(${QOZVAR_DATA_DIR}/qoz.svg ${QOZVAR_SYMBOLIC_BUILD_DIR}/qoz-var-symbolic.svg COPYONLY)
install(FILES ${QOZVAR_SYMBOLIC_BUILD_DIR}/qoz-var-symbolic.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/symbolic/apps)
# The same icon unthemed, directly in that folder: a host that makes the folder its only icon
# search path (waybar) finds no hicolor index there and looks up unthemed icons only.
configure_file(${QOZVAR_DATA_DIR}/qoz.svg ${CMAKE_BINARY_DIR}/share/icons/qoz-var-symbolic.svg COPYONLY)
install(FILES ${CMAKE_BINARY_DIR}/share/icons/qoz-var-symbolic.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

add_custom_target(qozvar_assets ALL DEPENDS ${QOZVAR_ASSET_FILES})

install(FILES
  ${QOZVAR_RESOURCE_BUILD_DIR}/qoz.png
  ${QOZVAR_RESOURCE_BUILD_DIR}/qoz.wav
  ${QOZVAR_RESOURCE_BUILD_DIR}/display.png
  ${QOZVAR_RESOURCE_BUILD_DIR}/display.2.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/qoz-var)
install(FILES ${QOZVAR_DATA_DIR}/com.tamo.Qoz-Var.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
set(QOZVAR_HICOLOR_DIR ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${QOZVAR_DATA_DIR}/qoz-var.svg DESTINATION ${QOZVAR_HICOLOR_DIR}/scalable/apps)
foreach(size ${QOZVAR_ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}/qoz-var.png
    DESTINATION ${QOZVAR_HICOLOR_DIR}/${size}x${size}/apps)
endforeach()
install(FILES ${QOZVAR_DATA_DIR}/com.tamo.Qoz-Var.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
