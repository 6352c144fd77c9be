# The text-output and wait-command tests assemble their scripts with q8asm's assembler and write
# the click-wait icons with the animation-script writer.
foreach(target script_text_output_test script_wait_commands_test)
  if(TARGET ${target})
    target_link_libraries(${target} PRIVATE tessaly_script_asm tessaly_sprite_data_writer)
  endif()
endforeach()
