# The archive library's tests build their archives with the writer under tools/gca; the CRC test
# takes zlib as its oracle.
foreach(test orb_stream orb_crc32 orb_cipher orb_gca_decoder orb_gca_archive orb_gce_decoder orb_gce_archive
    orb_archive_tool)
  if(TARGET foundation_${test}_test)
    target_link_libraries(foundation_${test}_test PRIVATE tessaly_archive_writer)
  endif()
endforeach()
# The known-answer fixtures are assembled by hand, with zlib's crc32 for their CRC fields.
foreach(test orb_crc32 orb_known_answer)
  if(TARGET foundation_${test}_test)
    find_package(ZLIB REQUIRED)
    target_link_libraries(foundation_${test}_test PRIVATE ZLIB::ZLIB)
  endif()
endforeach()

# ---- files and pictures (filters, file manager, plug-ins): its own file ----
include(${CMAKE_CURRENT_LIST_DIR}/files_pictures.cmake)
