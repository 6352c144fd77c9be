# The thread, string and speaker command tests assemble their scripts with q8asm's assembler.
if(TARGET script_thread_commands_test)
  target_link_libraries(script_thread_commands_test PRIVATE tessaly_script_asm)
endif()
