# "--selftest-cloudfill": the real cloud fill on calendars made in memory fills a lagging calendar and
# leaves caught-up and hidden ones (and a caught-up decoy week) alone; with "-fixtureCloudBehind" the
# behind note may show at once.
set(cloudfill_pass "PASS cloud fill: a behind calendar takes Tessel's events, a caught-up or hidden one keeps its own \\(decoy unchanged\\)")
tessel_selftest(selftest_cloudfill ARGS --selftest-cloudfill EXIT 0 PASS_REGEX "${cloudfill_pass}" FAIL_REGEX "FAIL")
tessel_selftest(selftest_cloudfill_behind ARGS --selftest-cloudfill -fixtureCloudBehind EXIT 0
  PASS_REGEX "${cloudfill_pass}" FAIL_REGEX "FAIL")
