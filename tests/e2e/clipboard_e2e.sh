#!/usr/bin/env bash
# Text the program puts on the clipboard stays pastable after it ends: without a clipboard
# manager vimbra-clipkeep keeps it until another program takes the clipboard; with one, the text
# is handed to the manager and no keeper starts. Usage: clipboard_e2e.sh BIN_DIR
source "$(dirname "$0")/xsession.sh"
bin="$1"
start_xsession

no_keeper() { [ -z "$(keepers)" ]; }
clipboard_is() { [ "$(paste_clipboard)" = "$1" ]; }
# take_clipboard TEXT: another program takes the clipboard (xclip serving in the foreground).
take_clipboard() {
    printf '%s' "$1" | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    wait_until clipboard_is "$1" || fail "xclip did not take the clipboard"
}

# No clipboard manager: the keeper owns the clipboard before the program has ended, so the text
# is there at once, in every text form.
address='https://vimbra.localhost/i/Ab3dE.png'
"$bin/clipboard_probe" "$address" || fail "probe failed"
keeper=$(keepers)
[ -n "$keeper" ] || fail "no keeper runs after the program ended"
E2E_PIDS+=($keeper)
[ "$(paste_clipboard)" = "$address" ] || fail "clipboard holds '$(paste_clipboard)', not the address"
[ "$(paste_clipboard -t STRING)" = "$address" ] || fail "STRING form differs"
[ "$(paste_clipboard -t TEXT)" = "$address" ] || fail "TEXT form differs"
[ "$(paste_clipboard -t 'text/plain;charset=utf-8')" = "$address" ] || fail "text/plain form differs"
targets=$(paste_clipboard -t TARGETS)
for t in TARGETS UTF8_STRING STRING TEXT 'text/plain;charset=utf-8'; do
    grep -qxF "$t" <<<"$targets" || fail "TARGETS lacks $t: $targets"
done
paste_clipboard -t image/png >/dev/null && fail "the keeper answered a picture request"

# Another program takes the clipboard: the keeper ends.
take_clipboard 'taken by another program'
wait_until no_keeper || fail "the keeper still runs after losing the clipboard"

# Text beyond Latin-1 keeps its UTF-8 form; STRING is not offered for it.
wide='https://vimbra.localhost/i/Ωμέγα'
"$bin/clipboard_probe" "$wide" || fail "probe failed"
E2E_PIDS+=($(keepers))
clipboard_is "$wide" || fail "clipboard holds '$(paste_clipboard)', not '$wide'"
paste_clipboard -t TARGETS | grep -qx STRING && fail "STRING offered for text beyond Latin-1"

# Text larger than one property change carries (about 300 KB, of UTF-8 over several lines) is
# served in chunks: pasted back byte for byte, also by several requestors at once and while
# others stall or vanish midway.
big="$E2E_HOME/big.txt"
for i in $(seq 7000); do printf 'https://vimbra.localhost/i/%05d-Ωμέγα.png\r\n' "$i"; done >"$big"
[ "$(stat -c %s "$big")" -gt 300000 ] || fail "the large text is too small"
"$bin/clipboard_probe" --file "$big" || fail "probe failed"
E2E_PIDS+=($(keepers))
paste_clipboard >"$E2E_HOME/pasted.txt" || fail "the large text is not on the clipboard"
cmp -s "$big" "$E2E_HOME/pasted.txt" ||
    fail "large text pasted as $(stat -c %s "$E2E_HOME/pasted.txt") bytes that differ"
: >"$E2E_HOME/stall.log"
"$bin/incr_requestor" stall >>"$E2E_HOME/stall.log" 2>&1 &
stalled=$!
E2E_PIDS+=($stalled)
wait_until grep -qx incr "$E2E_HOME/stall.log" || fail "the large text was not sent in chunks"
"$bin/incr_requestor" vanish >"$E2E_HOME/vanish.log" 2>&1 || fail "vanishing requestor failed"
grep -qx gone "$E2E_HOME/vanish.log" || fail "vanishing requestor: $(cat "$E2E_HOME/vanish.log")"
pasters=()
for n in 1 2 3; do
    paste_clipboard >"$E2E_HOME/pasted$n.txt" &
    pasters+=($!)
done
for n in 1 2 3; do
    wait "${pasters[$((n - 1))]}" || fail "paste $n of the large text failed"
    cmp -s "$big" "$E2E_HOME/pasted$n.txt" || fail "paste $n of the large text differs"
done
kill "$stalled"

# A program that ends after another one took the clipboard leaves it alone; so does one whose
# last copy was a picture. Neither starts a keeper.
take_clipboard 'other text'
wait_until no_keeper || fail "the keeper still runs after losing the clipboard"
"$bin/clipboard_probe" --until-taken 'lost before exit' >"$E2E_HOME/probe.log" 2>&1 &
probe=$!
E2E_PIDS+=($probe)
wait_until grep -qx set "$E2E_HOME/probe.log" || fail "probe did not set the clipboard"
wait_until clipboard_is 'lost before exit' || fail "the probe's text is not on the clipboard"
take_clipboard 'taken while running'
wait "$probe" || fail "probe failed: $(cat "$E2E_HOME/probe.log")"
no_keeper || fail "a keeper started although the clipboard was no longer ours"
clipboard_is 'taken while running' || fail "clipboard holds '$(paste_clipboard)' after the probe ended"

"$bin/clipboard_probe" --picture 'text before a picture' || fail "probe failed"
no_keeper || fail "a keeper started for text that a picture replaced"

# Not on X11: nothing is kept.
QT_QPA_PLATFORM=offscreen "$bin/clipboard_probe" 'offscreen' || fail "offscreen probe failed"
no_keeper || fail "a keeper started on the offscreen platform"

# The program runs on another display than the one DISPLAY names (-display): the text is kept on
# the program's display.
fifo="$E2E_HOME/other-displayfd"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
E2E_PIDS+=($!)
read -r -t 20 other <"$fifo" || fail "the second Xvfb did not start"
elsewhere='https://vimbra.localhost/i/elsewhere.png'
"$bin/clipboard_probe" -display ":$other" "$elsewhere" || fail "probe on display :$other failed"
E2E_PIDS+=($(keepers))
[ "$(DISPLAY=":$other" paste_clipboard)" = "$elsewhere" ] ||
    fail "display :$other's clipboard holds '$(DISPLAY=":$other" paste_clipboard)'"
clipboard_is "$elsewhere" && fail "the text was kept on $DISPLAY, not on the program's display"
printf 'taken' | DISPLAY=":$other" xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
E2E_PIDS+=($!)
wait_until no_keeper || fail "the keeper on display :$other still runs after losing the clipboard"

# A clipboard manager runs: the text is handed over when the program ends, and no keeper starts.
"$bin/fake_clipboard_manager" >"$E2E_HOME/manager.log" 2>&1 &
E2E_PIDS+=($!)
wait_until grep -qx ready "$E2E_HOME/manager.log" || fail "fake clipboard manager did not start"
saved='https://korvel.localhost/view/77.jpg'
"$bin/clipboard_probe" "$saved" || fail "probe failed"
grep -qxF "saved $saved" "$E2E_HOME/manager.log" ||
    fail "the manager was not handed the text: $(cat "$E2E_HOME/manager.log")"
no_keeper || fail "a keeper started although a clipboard manager runs"
clipboard_is "$saved" || fail "clipboard holds '$(paste_clipboard)', not the saved address"
echo "clipboard e2e: ok"
