# qozvar_add_wayland_protocol(TARGET XML SIDE client|server): generates the C header and code of
# one protocol with wayland-scanner at build time and adds them to TARGET. The header is
# <NAME>-client-protocol.h (or -server-), NAME being the XML file's name without its extension.
function(qozvar_add_wayland_protocol target xml side)
  get_filename_component(name ${xml} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols)
  set(header ${out}/${name}-${side}-protocol.h)
  set(code ${out}/${name}-${side}-protocol.c)
  add_custom_command(
    OUTPUT ${header} ${code}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${QOZVAR_WAYLAND_SCANNER} ${side}-header ${xml} ${header}
    COMMAND ${QOZVAR_WAYLAND_SCANNER} private-code ${xml} ${code}
    DEPENDS ${xml}
    COMMENT "wayland-scanner: ${name} (${side})"
    VERBATIM)
  # The generated C is the protocol's, not ours: built without the project's warning flags.
  set_source_files_properties(${code} PROPERTIES LANGUAGE C COMPILE_OPTIONS "-w")
  target_sources(${target} PRIVATE ${header} ${code})
  target_include_directories(${target} PRIVATE ${out})
endfunction()
