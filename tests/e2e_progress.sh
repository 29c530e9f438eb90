#!/usr/bin/env bash
# End to end: the history and the progress window in the real program under a
# private X server. A set of ten is played with real clicks (answers tried in a
# random order until the right one, so some questions are missed first), the
# progress window is opened from the menu button's popup, the export is written
# through the save dialog, and the file is compared with what was played and
# with the database as sqlite3 reads it.
#
#   e2e_progress.sh PATH_TO_SUMQUILL
#
# With SUMQUILL_E2E_SHOTS set to a folder, a screenshot of the window is kept there.
set -euo pipefail

program=${1:?usage: $0 PATH_TO_SUMQUILL}
# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

readonly caption='Sumquill 1.10'
readonly timeout=20

e2e_start "$program" 1024x768x24 $'[Interface]\nAnimated%20Buttons=No\nPlay%20Sounds=No\n'
history="$work/home/.local/share/sumquill/history.sqlite"
# Qt's save dialog reads quotes in a typed name as a list of names: commas
# and blanks only here; the history suite covers quotes.
export_file="$work/export for the teacher, week 50.csv"

click_at() {
    xdotool mousemove --sync "$(($2 + ${1%,*}))" "$(($3 + ${1#*,}))" mousedown 1 mouseup 1
}
click() {
    click_at "$1" "$main_x" "$main_y"
}
readonly answer_clicks=("51,78" "137,78" "223,78" "309,78")
readonly next_click="317,144"
readonly menu_click="60,143"

e2e_no_more_windows_than() {
    [ "$(e2e_visible_windows)" -le "$1" ]
}

main=$(e2e_find_window "^$caption\$")
e2e_window_geometry "$main"
main_x=$win_x
main_y=$win_y
e2e_wait_until "start-up to seed the counters" e2e_counters_add_up_to 0

# ---- One set, each question's answers tried in a random order ------------------

click 60,23 # Add
click 70,42 # Level 1
expected_wrong=()
for question in $(seq 10); do
    e2e_read_counters
    correct_before=$stored_correct
    wrong=0
    for answer in $(shuf -e 0 1 2 3); do
        clicks=$((stored_correct + stored_wrong + 1))
        click "${answer_clicks[$answer]}"
        e2e_wait_until "question $question to judge a click" e2e_counters_add_up_to "$clicks"
        [ "$stored_correct" -eq "$correct_before" ] || break
        wrong=$((wrong + 1))
    done
    expected_wrong+=("$wrong")
    click "$next_click"
done
statistics=$(e2e_find_window '^Statistics$')
xdotool key --clearmodifiers Return
e2e_wait_until "the statistics window to close" e2e_window_gone '^Statistics$'

# ---- The progress window from the popup, and the export ------------------------

before=$(e2e_visible_windows)
click "$menu_click"
e2e_wait_until "the popup menu" e2e_more_windows_than "$before"
xdotool key Down Down Return
progress=$(e2e_find_window '^Progress$')
e2e_window_geometry "$progress"
[ "${win_w}x$win_h" = 720x548 ] || e2e_fail "the progress window is ${win_w}x$win_h"
progress_x=$win_x
progress_y=$win_y
e2e_shot progress
before=$(e2e_visible_windows)
click_at 78,525 "$progress_x" "$progress_y" # Export...
e2e_wait_until "the save dialog" e2e_more_windows_than "$before"
sleep 0.5
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 5 "$export_file"
xdotool key Return
e2e_wait_until "the export to be written" test -s "$export_file"
e2e_wait_until "the save dialog to close" e2e_no_more_windows_than "$before"
xdotool key Escape
e2e_wait_until "Escape to close the progress window" e2e_window_gone '^Progress$'
kill -0 "$app_pid" 2>/dev/null || e2e_fail "the program has ended"

# ---- The export against what was played and against the database ---------------

sqlite3 -json "$history" "SELECT s.outcome, s.answered, q.number, q.question, q.answer,
        q.first_try_right, q.wrong_clicks, q.shown FROM questions q JOIN sets s ON s.id = q.set_id
        ORDER BY q.number" >"$work/database.json" || e2e_fail "sqlite3 cannot read the history"
[ "$(sqlite3 "$history" 'PRAGMA integrity_check')" = ok ] || e2e_fail "the history is damaged"
/usr/bin/python3 - "$export_file" "$work/database.json" "${expected_wrong[@]}" <<'EOF' ||
import csv, json, sys
path, database, *wrong = sys.argv[1:]
with open(path, newline="", encoding="utf-8") as f:
    rows = list(csv.DictReader(f))
stored = json.load(open(database))
problems = []
if len(rows) != 10 or len(stored) != 10:
    problems.append(f"{len(rows)} rows exported, {len(stored)} stored, 10 played")
for row, db, w in zip(rows, stored, wrong):
    want = {"operation": "addition", "level": "1", "set end": "finished",
            "set questions answered": "10", "question number": str(db["number"]),
            "question": db["question"], "right answer": db["answer"], "shown": db["shown"],
            "wrong clicks": w, "right at first try": "yes" if w == "0" else "no"}
    for key, value in want.items():
        if row[key] != value:
            problems.append(f"question {db['number']}: {key} {row[key]!r}, expected {value!r}")
    if str(db["wrong_clicks"]) != w:
        problems.append(f"question {db['number']}: stored {db['wrong_clicks']} wrong clicks, {w} made")
print("\n".join(problems))
sys.exit(1 if problems else 0)
EOF
    e2e_fail "the export does not match the set played"

echo "e2e_progress: a set of ten played (wrong clicks ${expected_wrong[*]}), the window opened from the popup, the export matches"
