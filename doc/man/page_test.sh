#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A manual page renders without a warning, carries the suite's version and
# date, and shows the sections it must have: a program page (section 1)
# the options, the line-end warning with its conversion command, the
# memory rule, the work files, the exit codes and the fatal report; the
# file format's page (section 5) the records, tags, lines and formats.
#
#   doc/man/page_test.sh PAGE "zimsuite VERSION" DATE
set -euo pipefail
page=$1
version=$2
date=$3
fail() { echo "$page: $*"; exit 1; }

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "warnings: $warnings"
! grep -n '@[A-Z_]*@' "$page" || fail "a placeholder was left"

text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)
footer=$(echo "$text" | tail -n 1)
grep -q "^$version  *$date  " <<< "$footer" || fail "footer: $footer"

case "$page" in
  */ZIMCHECK.1)  # takes options and file names, and sorts nothing
    sections=(NAME SYNOPSIS DESCRIPTION "   Line ends" OPTIONS ENVIRONMENT MEMORY FILES
              "EXIT STATUS" DIAGNOSTICS "SEE ALSO")
    phrases=("lines end in LF alone is read as one long line"
             "sed 's/\\r*\$/\\r/' unix.cfg > app.cfg" "--help" "--version"
             "Error detected at offset XXXX in segment 00 of program NAME"
             "zimsuite(5)") ;;
  *.1)
    sections=(NAME SYNOPSIS DESCRIPTION "   Line ends" OPTIONS ENVIRONMENT MEMORY FILES
              "EXIT STATUS" DIAGNOSTICS "SEE ALSO")
    phrases=(
             "lines end in LF alone is read as one long line"
             "sed 's/\\r*\$/\\r/' unix.cfg > app.cfg"
             "--help" "--version" "Any other argument, or more than one, is ignored"
             "ZIMSORT_MEMORY" "a quarter of the machine's physical memory"
             "Error detected at offset XXXX in segment 00 of program NAME"
             "zimsuite(5)") ;;
  *.5)
    sections=(NAME DESCRIPTION RECORDS TAGS LINES "LINE FORMATS" EXAMPLE
              "SEE ALSO")
    phrases=("A LF alone does not end a line"
             "sed 's/\\r*\$/\\r/' unix.cfg > app.cfg") ;;
  *) fail "not a page of section 1 or 5" ;;
esac
for section in "${sections[@]}"; do
  grep -qx -- "$section" <<< "$text" || fail "no section $section"
done
# The running text in one line: blanks squeezed, words hyphenated at a
# line end joined again.
flat=$(echo "$text" | sed 's/^ *//' | tr '\n' ' ' | sed 's/\xe2\x80\x90 //g' | tr -s ' ')
for phrase in "${phrases[@]}"; do
  case "$flat" in
    *"$phrase"*) ;;
    *) fail "does not say: $phrase" ;;
  esac
done
