# The shared object exports exactly the names of the module definition file,
# each under the version node DORVANEU_<major>.0. Hidden visibility keeps our
# own symbols in, but the standard library's headers mark their templates
# visible: a version script built from the definition file does both jobs.
# The node names the interface that the major version's first release
# defines; a later minor version that adds exports would give them a node of
# its own (DORVANEU_<major>.<minor>) that inherits this one, so that programs
# linked against 1.0 keep resolving their symbols.
set(DORVANEU_SYMBOL_VERSION_NODE DORVANEU_${PROJECT_VERSION_MAJOR}.0)

function(dorvaneu_export_def_names_only target defFile)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${defFile})
  dorvaneu_read_def_exports(${defFile} exportNames)
  list(JOIN exportNames ";\n    " exportLines)
  set(versionScript ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(CONFIGURE OUTPUT ${versionScript}
       CONTENT "${DORVANEU_SYMBOL_VERSION_NODE} {\n  global:\n    ${exportLines};\n  local: *;\n};\n")
  target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--version-script=${versionScript})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${versionScript})
endfunction()
