# The editor's artwork: bitmaps 10001 to 10049 drawn by pelorin-artwork at the sizes and
# with the stacked images the view table gives. Each build's background and about box
# carry its own product name; the other pictures are the same in both builds.
set(QUORVIN_VIEW_BITMAP_DIR ${CMAKE_CURRENT_BINARY_DIR}/view_bitmaps)
set(QUORVIN_FX_VIEW_BITMAPS)
set(QUORVIN_INSTRUMENT_VIEW_BITMAPS)
foreach(id RANGE 10001 10049)
  if(id EQUAL 10001 OR id EQUAL 10045)
    pelorin_artwork(${QUORVIN_VIEW_BITMAP_DIR}/fx/${id}.bmp quorvin "Quorvin FX" ${id})
    pelorin_artwork(${QUORVIN_VIEW_BITMAP_DIR}/instrument/${id}.bmp quorvin "Quorvin Instrument" ${id})
    list(APPEND QUORVIN_FX_VIEW_BITMAPS BITMAP ${id} ${QUORVIN_VIEW_BITMAP_DIR}/fx/${id}.bmp)
    list(APPEND QUORVIN_INSTRUMENT_VIEW_BITMAPS BITMAP ${id} ${QUORVIN_VIEW_BITMAP_DIR}/instrument/${id}.bmp)
  else()
    pelorin_artwork(${QUORVIN_VIEW_BITMAP_DIR}/${id}.bmp quorvin - ${id})
    list(APPEND QUORVIN_FX_VIEW_BITMAPS BITMAP ${id} ${QUORVIN_VIEW_BITMAP_DIR}/${id}.bmp)
    list(APPEND QUORVIN_INSTRUMENT_VIEW_BITMAPS BITMAP ${id} ${QUORVIN_VIEW_BITMAP_DIR}/${id}.bmp)
  endif()
endforeach()
