# The save files' engine tests run a headless engine on compiled scripts written with the writer
# under tools/script_data and on listings assembled with q8asm's assembler (with the animation-script
# writer the frame fixture's icons need).
if(TARGET script_game_state_save_test)
  target_link_libraries(script_game_state_save_test PRIVATE tessaly_script_data_writer tessaly_script_asm
                        tessaly_sprite_data_writer)
endif()
