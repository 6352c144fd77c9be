# The menu tests assemble their scripts from listings with q8asm's library (tools/script_asm).
foreach(target script_menu_test script_menu_dwarf_test script_menu_commands_test)
  if(TARGET ${target})
    target_link_libraries(${target} PRIVATE tessaly_script_asm)
  endif()
endforeach()
