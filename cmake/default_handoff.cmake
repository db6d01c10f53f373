# Writes the first hand-off file (" 0" four times) when there is none.
if(NOT EXISTS "${OUT}")
  file(WRITE "${OUT}" " 0\n 0\n 0\n 0\n")
endif()
