# The saved-sections tests build their fixtures with the compiled-script writer, q8asm's assembler
# and the animation-script writer (the click icon).
if(TARGET script_game_state_sections_test)
  target_link_libraries(script_game_state_sections_test PRIVATE tessaly_script_data_writer tessaly_script_asm
                        tessaly_sprite_data_writer)
endif()
