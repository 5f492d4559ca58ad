# The libraries of the project, one folder of src/ each, and the layers they stand on.
#
#   app → filemgr → editor, tools → bible → shell → ui → platform
#   installer, command, pkunzip → platform          importer → bible (its book table)
#
# KELM_USES_<library> names the libraries directly below it. A library may use those and all
# they stand on, and nothing else: never a library above it or beside it (tools and editor do not
# use each other). CMake refuses a link against that rule when it configures the build
# (kelm_check_layer_links); the test `layers` refuses an #include against it
# (cmake/CheckLayers.cmake). A new folder of src/ gets its line here first.
set(KELM_LAYERS platform ui shell bible tools editor filemgr app installer command pkunzip importer)
set(KELM_USES_platform "")         # the DOS world, the console and the backends on the host
set(KELM_USES_ui platform)         # keys and mouse, windows, menus, drawing, fields, texts
set(KELM_USES_shell ui)            # configuration, dialogs and messages, screen services
set(KELM_USES_bible shell)         # book table, verse reader, lister, book choice, help
set(KELM_USES_tools bible)         # concordance, extract, completion, word index, printing
set(KELM_USES_editor bible)        # the text editor
set(KELM_USES_filemgr editor tools) # the file manager: directory grid, sort list, commands
set(KELM_USES_app filemgr)         # the program's top: main menu, start-up, main
set(KELM_USES_installer platform)  # the installer, its script compiler and the shipped script
set(KELM_USES_command platform)    # the command interpreter kelm4-command (coming)
set(KELM_USES_pkunzip platform)    # the unpacker pkunzip (libzip)
set(KELM_USES_importer bible)      # kelm4-import and kelm4-datafile: the book table only

# Every library `lib` may use, into `out`.
function(kelm_layers_below lib out)
  set(below "")
  set(todo ${KELM_USES_${lib}})
  while(todo)
    list(POP_FRONT todo next)
    if(NOT next IN_LIST below)
      list(APPEND below ${next})
      list(APPEND todo ${KELM_USES_${next}})
    endif()
  endwhile()
  set(${out} ${below} PARENT_SCOPE)
endfunction()

# Fails the configuration when a library of the table links one it may not use.
function(kelm_check_layer_links)
  foreach(lib IN LISTS KELM_LAYERS)
    if(NOT TARGET ${lib})
      continue()
    endif()
    kelm_layers_below(${lib} allowed)
    get_target_property(links ${lib} LINK_LIBRARIES)
    get_target_property(interface ${lib} INTERFACE_LINK_LIBRARIES)
    foreach(used IN LISTS links interface)
      if(used IN_LIST KELM_LAYERS AND NOT used STREQUAL lib AND NOT used IN_LIST allowed)
        message(FATAL_ERROR "library ${lib} links ${used}, which is not below it (cmake/Layers.cmake)")
      endif()
    endforeach()
  endforeach()
endfunction()
