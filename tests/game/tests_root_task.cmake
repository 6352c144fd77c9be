# The root task's tests assemble their scripts from listings with q8asm's library (tools/script_asm).
foreach(stem IN ITEMS root_game_task_test game_commands_test)
  if(TARGET game_${stem})
    target_link_libraries(game_${stem} PRIVATE tessaly_script_asm)
  endif()
endforeach()
