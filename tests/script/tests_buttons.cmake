# The text-mode and submenu buttons' tests assemble their scripts with q8asm's assembler and write
# the buttons' animations with the animation-script writer.
foreach(target script_text_mode_buttons_test script_submenu_dwarf_test)
  if(TARGET ${target})
    target_link_libraries(${target} PRIVATE tessaly_script_asm tessaly_sprite_data_writer)
  endif()
endforeach()
