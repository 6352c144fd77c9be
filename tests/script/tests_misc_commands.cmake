# The bank and miscellaneous command tests run assembled listings on the headless engine's frames
# and write their SPD fixture with the sprite-data writer.
if(TARGET script_misc_commands_test)
  target_link_libraries(script_misc_commands_test PRIVATE tessaly_script_asm tessaly_sprite_data_writer)
endif()
