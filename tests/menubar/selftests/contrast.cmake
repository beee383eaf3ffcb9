# "--selftest-contrast": every theme's text pairs and busyness shades and the fixed pairs at AA, with
# the white-on-gold decoy refused. A sound build prints the PASS line alone.
tessel_selftest(selftest_contrast ARGS --selftest-contrast EXIT 0
  PASS_REGEX "PASS contrast: 29 pairs and 342 theme pairs \\(9 themes\\) at AA or better, light and dark \\(decoy white on gold refused\\)"
  FAIL_REGEX "FAIL")
