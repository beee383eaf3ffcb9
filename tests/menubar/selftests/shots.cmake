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

# "--probe-windows <path>": the test alert on the real displays of an X session and the JSON report of
# the process's windows on screen. Refused, with nothing shown and no file, unless TC_LIVE_PROBE is
# exactly "1".
set(probe_run "${CMAKE_CURRENT_SOURCE_DIR}/menubar/selftests/probe-run")
set(probe_refused "REFUSED: --probe-windows shows a real full-screen window; run it only in a test Mac with TC_LIVE_PROBE=1")
foreach(value IN ITEMS "" "0" "true" " 1")
  string(MAKE_C_IDENTIFIER "selftest_probe_refused_${value}" probe_test)
  tessel_selftest(${probe_test} ARGS --probe-windows "@home@/probe.json" EXIT 2 WRAP "${probe_run}"
    ENV "TC_LIVE_PROBE=${value}" PASS_REGEX "${probe_refused}.*report: none" FAIL_REGEX "probe: ")
endforeach()
tessel_selftest(selftest_probe_refused_unset ARGS --probe-windows "@home@/probe.json" EXIT 2 WRAP "${probe_run}"
  PASS_REGEX "${probe_refused}.*report: none" FAIL_REGEX "probe: ")
set_tests_properties(selftest_probe_refused_unset selftest_probe_refused_unset_wrong_status PROPERTIES
  ENVIRONMENT_MODIFICATION "TC_LIVE_PROBE=unset:")
# One monitor, the centred card: one panel on one display.
set(probe_keys "keys cgWindows panels screenSaverLevel screens")
tessel_selftest(selftest_probe_one_monitor ARGS --probe-windows "@home@/probe.json" EXIT 0 GUI
  WRAP "${probe_run}" ENV "TC_LIVE_PROBE=1"
  PASS_REGEX "probe: 1 alert panel\\(s\\) on 1 display\\(s\\), [1-9][0-9]* on-screen window\\(s\\): [^\n]*/probe.json.*report: screens 1, panels 1, windows [1-9][0-9]*; ${probe_keys}"
  FAIL_REGEX "REFUSED")
# Two monitors, full screen: a panel on each.
tessel_selftest(selftest_probe_two_monitors ARGS --probe-windows "@home@/probe.json" EXIT 0 GUI
  WRAP "${probe_run}" --monitors 2 --style full ENV "TC_LIVE_PROBE=1"
  PASS_REGEX "probe: 2 alert panel\\(s\\) on 2 display\\(s\\), [2-9] on-screen window\\(s\\): [^\n]*/probe.json.*report: screens 2, panels 2, windows [2-9]; ${probe_keys}"
  FAIL_REGEX "REFUSED")
# Two monitors and the centred card: one panel for two displays fails, the report is still written.
tessel_selftest(selftest_probe_two_monitors_one_card ARGS --probe-windows "@home@/probe.json" EXIT 1 GUI
  WRAP "${probe_run}" --monitors 2 --style card ENV "TC_LIVE_PROBE=1"
  PASS_REGEX "probe: 1 alert panel\\(s\\) on 2 display\\(s\\), [1-9][0-9]* on-screen window\\(s\\): [^\n]*.*report: screens 2, panels 1, windows [1-9]"
  FAIL_REGEX "REFUSED")
# TC_PROBE_HOLD keeps the alert up after the line; a hold that is not a number holds nothing.
tessel_selftest(selftest_probe_hold ARGS --probe-windows "@home@/probe.json" EXIT 0 GUI
  WRAP "${probe_run}" --expect-held ENV "TC_LIVE_PROBE=1" "TC_PROBE_HOLD=4"
  PASS_REGEX "held: the alert is still on screen after the line.*probe: 1 alert panel" FAIL_REGEX "REFUSED")
tessel_selftest(selftest_probe_hold_not_a_number ARGS --probe-windows "@home@/probe.json" EXIT 0 GUI
  WRAP "${probe_run}" ENV "TC_LIVE_PROBE=1" "TC_PROBE_HOLD=ten"
  PASS_REGEX "probe: 1 alert panel\\(s\\) on 1 display\\(s\\)" FAIL_REGEX "REFUSED")
# An unwritable report path: no file, the line still names the path, the status follows the counts.
tessel_selftest(selftest_probe_unwritable ARGS --probe-windows "@home@/missing/probe.json" EXIT 0 GUI
  WRAP "${probe_run}" ENV "TC_LIVE_PROBE=1"
  PASS_REGEX "probe: 1 alert panel\\(s\\) on 1 display\\(s\\), [1-9][0-9]* on-screen window\\(s\\): [^\n]*/missing/probe.json.*report: none"
  FAIL_REGEX "REFUSED")
# The probe's row comes after the checks: with a check's switch present the check runs instead.
tessel_selftest(selftest_probe_after_checks ARGS --probe-windows "@home@/probe.json" --selftest-contrast EXIT 0
  WRAP "${probe_run}" ENV "TC_LIVE_PROBE=1" PASS_REGEX "PASS contrast: .*report: none" FAIL_REGEX "probe: |REFUSED")
