# The sound tests make their Ogg Vorbis fixtures with libvorbisenc, and the sound library decodes
# Ogg Vorbis through libvorbisfile.
pkg_check_modules(TESTS_VORBIS REQUIRED IMPORTED_TARGET vorbisfile vorbisenc vorbis ogg)
foreach(target sound_input_ogg_source_test sound_input_static_sound_test
               sound_input_stream_sound_test sound_input_sound_objects_test)
  if(TARGET ${target})
    target_link_libraries(${target} PRIVATE PkgConfig::TESTS_VORBIS)
  endif()
endforeach()
