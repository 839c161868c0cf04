# korvane_delay_load(<target> <scope> <dll>): links <target> to the system library <dll>
# (shell32, ole32, comctl32, winmm) so that the DLL is loaded at the first call of one of its
# functions, not when the program starts: the start of the window does not wait for DLLs that
# only a drop, a file dialog, a tooltip, a progress bar or the MIDI system need. The functions used are listed in
# cmake/delay-load/<dll>.def (a call missing there fails at link time).
function(korvane_delay_load target scope dll)
  if(MSVC)
    target_link_libraries(${target} ${scope} ${dll} delayimp)
    target_link_options(${target} ${scope} /DELAYLOAD:${dll}.dll)
  elseif(MINGW AND CMAKE_DLLTOOL)
    set(def ${PROJECT_SOURCE_DIR}/cmake/delay-load/${dll}.def)
    set(library ${PROJECT_BINARY_DIR}/delay-load/lib${dll}_delay.a)
    if(NOT TARGET korvane_delay_${dll})
      add_custom_command(
        OUTPUT ${library}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/delay-load
        COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --output-delaylib ${library}
        DEPENDS ${def}
        COMMENT "Delay-load import library for ${dll}.dll")
      add_custom_target(korvane_delay_${dll}_library DEPENDS ${library})
      add_library(korvane_delay_${dll} INTERFACE)
      target_link_libraries(korvane_delay_${dll} INTERFACE ${library})
      add_dependencies(korvane_delay_${dll} korvane_delay_${dll}_library)
    endif()
    target_link_libraries(${target} ${scope} korvane_delay_${dll})
  else()
    target_link_libraries(${target} ${scope} ${dll})
  endif()
endfunction()
