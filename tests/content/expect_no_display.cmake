# A windowed start with no display: one line pointing at --headless, exit code 2.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER ${EXE}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "exit code ${rc}, expected 2\n${err}")
endif()
if(NOT err MATCHES "--headless")
  message(FATAL_ERROR "the message does not point at --headless:\n${err}")
endif()
