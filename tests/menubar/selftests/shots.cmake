# "--shot <dir>" and "--shot-cards <dir>": the screenshot set and the event-card images. Their pictures
# stay in the build folder for a person to look at (over the fixture calendar, so the window shows
# events); a folder that cannot be made fails every render and the run, after every attempt.
set(shots_dir "${CMAKE_BINARY_DIR}/shots")
tessel_selftest(selftest_shots ARGS --shot "${shots_dir}/set" -fixtureCalendar EXIT 0
  PASS_REGEX "PASS shots: ${shots_dir}/set\n" FAIL_REGEX "FAIL")
tessel_selftest(selftest_shots_unwritable ARGS --shot /proc/tessel-no-such/set EXIT 1
  PASS_REGEX "FAIL shots: a render failed" FAIL_REGEX "PASS")
tessel_selftest(selftest_shot_cards ARGS --shot-cards "${shots_dir}/cards" -fixtureCalendar EXIT 0
  PASS_REGEX "PASS card shots: ${shots_dir}/cards\n" FAIL_REGEX "FAIL")
tessel_selftest(selftest_shot_cards_unwritable ARGS --shot-cards /proc/tessel-no-such/cards EXIT 1
  PASS_REGEX "FAIL card shots: a render failed" FAIL_REGEX "PASS")
# The set's row comes before the cards' whatever the argument order; the folder is used as typed.
tessel_selftest(selftest_shots_before_cards ARGS --shot-cards /proc/tessel-no-such/cards --shot "${shots_dir}/set2/" EXIT 0
  PASS_REGEX "PASS shots: ${shots_dir}/set2/\n" FAIL_REGEX "card shots")
foreach(t selftest_shots selftest_shots_unwritable selftest_shots_unwritable_wrong_status selftest_shots_before_cards
        selftest_shot_cards selftest_shot_cards_unwritable selftest_shot_cards_unwritable_wrong_status)
  set_tests_properties(${t} PROPERTIES TIMEOUT 300)
endforeach()
