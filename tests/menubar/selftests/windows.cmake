# "--selftest-windows": the alert window recipe, the two-line clock's fit and gray, and the join
# links, each with its decoy. On a real X session the recipe is read from the X server and holds, with
# capture hiding not measured; offscreen there is nothing to read, which is not a pass. Second in the
# dispatcher's table: before the account door, after the engine.
tessel_selftest(selftest_windows ARGS --selftest-windows EXIT 1
  PASS_REGEX "two-line clock: ink [0-9]+\\.[0-9]pt \\(line boxes were [0-9]+\\.[0-9]pt\\)\nNOT MEASURED windows: alert panel: no X11 display, so no window's applied hints can be read\n"
  FAIL_REGEX "FAIL|PASS windows")
tessel_selftest(selftest_windows_x11 ARGS --selftest-windows EXIT 0 GUI
  PASS_REGEX "two-line clock: ink [0-9]+\\.[0-9]pt \\(line boxes were [0-9]+\\.[0-9]pt\\)\nNOT MEASURED windows: alert panel: kept out of screen sharing: X11 lets any client capture any window\nPASS windows: alert recipe holds \\(decoy refused\\), join links stay on https or the Zoom app"
  FAIL_REGEX "FAIL")
tessel_selftest(selftest_windows_before_account_door ARGS --selftest-account-door --selftest-windows EXIT 0 GUI
  PASS_REGEX "PASS windows: " FAIL_REGEX "account door")
tessel_selftest(selftest_windows_after_engine ARGS --selftest-windows --selftest-engine EXIT 1
  PASS_REGEX "NOT MEASURED engine parity" FAIL_REGEX "windows")
