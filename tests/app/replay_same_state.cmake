# Records a bot's session in one run and replays it in another: the replay
# must meet every recorded frame's state and end with the same scene dump and
# (where an offscreen renderer exists) the same picture. The replay runs no
# bot, so its reaching the same state also shows the bot did everything
# through the inputs.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# The session starts in the empty scene; its script loads the level.
set(common --headless --data-dir ${WORK}/data --scene none)
function(run_game out_rc out_err)
  execute_process(COMMAND ${EXE} ${ARGN} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_err} "${err}" PARENT_SCOPE)
endfunction()

run_game(rc err ${common} --seed 7 --record ${WORK}/session.rec --dump ${WORK}/recorded.json
         --screenshot ${WORK}/recorded.png --script ${SCRIPT})
set(pictures ON)
if(rc EQUAL 2 AND err MATCHES "no offscreen renderer")
  set(pictures OFF)
  run_game(rc err ${common} --seed 7 --record ${WORK}/session.rec --dump ${WORK}/recorded.json --script ${SCRIPT})
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the recorded run exited ${rc}\n${err}")
endif()

set(replay_args --replay ${WORK}/session.rec --dump ${WORK}/replayed.json)
if(pictures)
  list(APPEND replay_args --screenshot ${WORK}/replayed.png)
endif()
run_game(rc err ${replay_args})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the replay exited ${rc}\n${err}")
endif()
if(NOT err MATCHES "replay: [0-9]+ frames, each the frame recorded")
  message(FATAL_ERROR "the replay did not say every frame matched\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/recorded.json ${WORK}/replayed.json RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "the replay's last frame dumps differently from the recorded one's")
endif()
if(pictures)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/recorded.png ${WORK}/replayed.png RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(FATAL_ERROR "the replay's last frame looks different from the recorded one's")
  endif()
endif()

# Replaying FILE ends with exit code CODE and an error output matching PATTERN.
function(expect_replay file code pattern what)
  run_game(rc err --replay ${file})
  if(NOT rc EQUAL ${code} OR NOT err MATCHES "${pattern}")
    message(FATAL_ERROR "${what} (exit ${rc})\n${err}")
  endif()
endfunction()

# A recording whose input was changed is caught at the first frame it changes.
file(READ ${WORK}/session.rec text)
string(REGEX REPLACE "\ni FingerMove 90 [0-9.]+ " "\ni FingerMove 90 1 " changed "${text}")
if(changed STREQUAL text)
  message(FATAL_ERROR "the recording holds no move of the stick's finger")
endif()
file(WRITE ${WORK}/changed.rec "${changed}")
expect_replay(${WORK}/changed.rec 1 "replay: frame [0-9]+ is not the frame recorded"
              "a changed recording replayed without a word")

# A frame with a time step no frame has is refused, not played; so is a file
# that is no recording, and one that is not there.
string(REGEX REPLACE "\nf 2 [0-9.e-]+ " "\nf 2 nan " damaged "${text}")
file(WRITE ${WORK}/damaged.rec "${damaged}")
expect_replay(${WORK}/damaged.rec 2 "a damaged frame line" "a damaged frame was not refused")
file(WRITE ${WORK}/not.rec "load GamePlay\n")
expect_replay(${WORK}/not.rec 2 "not an ironshift recording" "a file that is no recording was not refused")
expect_replay(${WORK}/missing.rec 2 "cannot read the recording" "a missing recording was not refused")
