# The message-command tests assemble their scripts from listings with q8asm's assembler.
if(TARGET script_message_commands_test)
  target_link_libraries(script_message_commands_test PRIVATE tessaly_script_asm)
endif()
