# "--selftest-fantastical-parse <folder>": what the settings import reads from a copy of the other
# calendar application's settings. The folders under support/fantastical/ were written by hand: loose
# copies (a binary preference list, converted from hand-written XML, and a Templates.json), the
# application's own layout (an XML list and Database/Templates.json), and a list with a set but no
# templates, which must fail.
set(fantastical_fixtures "${PROJECT_SOURCE_DIR}/tests/support/fantastical")
tessel_selftest(selftest_fantastical_parse_loose
  ARGS --selftest-fantastical-parse "${fantastical_fixtures}/loose" EXIT 0
  PASS_REGEX "set Work: 2 calendars\nset Family: 1 calendars\ntemplate Morning standup at 9:05 for 15 min, place Room 4, link none\nfirst weekday 2, day 8 to 19, hours shown 11, default 30 min, default calendar Work, second zone Europe/Berlin\nPASS fantastical parse\n"
  FAIL_REGEX "FAIL")
tessel_selftest(selftest_fantastical_parse_container
  ARGS --selftest-fantastical-parse "${fantastical_fixtures}/container" EXIT 0
  PASS_REGEX "set Everything: 1 calendars\ntemplate Dentist at 14:00 for 60 min, place , link https://example.com/dentist\nfirst weekday 1, day -1 to -1, hours shown -1, default -1 min, default calendar none, second zone none\nPASS fantastical parse\n"
  FAIL_REGEX "FAIL")
# Decoys: sets without templates, and a folder with no settings, fail with status 1.
tessel_selftest(selftest_fantastical_parse_sets_only
  ARGS --selftest-fantastical-parse "${fantastical_fixtures}/sets-only" EXIT 1
  PASS_REGEX "set Work: 0 calendars\nfirst weekday 0, day -1 to -1, hours shown -1, default -1 min, default calendar none, second zone none\nFAIL fantastical parse\n"
  FAIL_REGEX "PASS")
tessel_selftest(selftest_fantastical_parse_missing
  ARGS --selftest-fantastical-parse "${fantastical_fixtures}/no-such-folder" EXIT 1
  PASS_REGEX "no Fantastical settings read at [^\n]*/no-such-folder\nFAIL fantastical parse\n"
  FAIL_REGEX "PASS")
