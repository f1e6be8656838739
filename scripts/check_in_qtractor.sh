#!/usr/bin/env bash
# Manual check of the plug-in's editor inside a real host: Qtractor under Xvfb, audio on JACK's dummy driver.
# Not part of CI. Needs: apt-get install qtractor jackd2 xdotool x11-utils imagemagick xvfb gcc libx11-dev
# libasound2-dev.
#
# Usage: scripts/check_in_qtractor.sh [OUTPUT_DIR]        (default /tmp/qtractor-check)
#   VELKORA_CLAP=path          plug-in to load (default build/plugin/VelkoraMonosynth.clap; a copy is loaded so a
#                              relink during the check cannot hand Qtractor a half-written file)
#   QTRACTOR_PLUGIN_ITEM="X Y" the plug-in's entry in the track header, relative to Qtractor's main window
#   QTRACTOR_CHECK_SCREEN=WxHxD Xvfb screen (default 1920x1200x24)
#
# Prints numbers for each step and a summary; screenshots, logs and report.txt go to OUTPUT_DIR.
# Exit status: 0 all steps passed, 1 a step failed, 2 the check could not run.
set -u -o pipefail

readonly OUT_DIR=${1:-/tmp/qtractor-check}
ROOT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
readonly ROOT_DIR
readonly HELPER_DIR=$ROOT_DIR/scripts/qtractor
readonly PLUGIN_SOURCE=${VELKORA_CLAP:-$ROOT_DIR/build/plugin/VelkoraMonosynth.clap}
readonly PLUGIN_LABEL=Velkora
readonly SESSION_NAME=velkora-check

readonly SCREEN_GEOMETRY=${QTRACTOR_CHECK_SCREEN:-1920x1200x24}
readonly SAMPLE_RATE=48000
readonly PERIOD_FRAMES=128
readonly DESIGN_WIDTH=1465
readonly DESIGN_HEIGHT=1210
# Rounding to whole pixels moves the ratio by at most about one pixel in a thousand.
readonly RATIO_TOLERANCE=0.005
readonly MAX_ZOOM_PRESSES=8
# X resource ids: the high bits name the client connection (Xvfb's default mask).
readonly X_CLIENT_ID_MASK=0x1fffff
readonly REOPEN_CYCLES=20
readonly CPU_WINDOW_S=10
# The design size (scale 1.0), then a host window deliberately off the editor's ratio, too wide and too tall.
readonly RESIZE_REQUESTS=("1465 1210" "1200 900" "900 1100")
# Where the plug-in's entry sits in the track header of a fresh 1024x768 main window.
read -r ITEM_X ITEM_Y <<< "${QTRACTOR_PLUGIN_ITEM:-178 180}"
readonly ITEM_X ITEM_Y

WORK_DIR=""
XVFB_PID=""
JACK_PID=""
QTRACTOR_PID=""
QTRACTOR_EXIT=""
MAIN_WINDOW=""
SUMMARY=()
FAILURES=()

say() { printf '%s\n' "$*"; }
step() { printf '\n== %s\n' "$*"; }
note() { SUMMARY+=("$1"); say "  $1"; }
fail() { FAILURES+=("$1"); say "  FAIL: $1"; }
now_ms() { date +%s%3N; }

# Every X call is bounded: a wedged server or host must not hang the check.
xq() { timeout 10 "$@"; }

# Polls a command until it succeeds or the time runs out.
wait_for()
{
    local seconds=$1
    shift
    local deadline=$(($(now_ms) + seconds * 1000))
    while (($(now_ms) < deadline)); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

stop_process()
{
    local pid=$1 grace_s=$2
    [[ -n $pid ]] && kill -0 "$pid" 2> /dev/null || return 0
    kill -TERM "$pid" 2> /dev/null
    wait_for "$grace_s" process_gone "$pid" || kill -KILL "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
    return 0
}

process_gone() { ! kill -0 "$1" 2> /dev/null; }
qtractor_alive() { [[ -n $QTRACTOR_PID ]] && kill -0 "$QTRACTOR_PID" 2> /dev/null; }

cleanup()
{
    # Qtractor ignores SIGTERM while it has a session open, so it gets a short grace before SIGKILL.
    stop_process "$QTRACTOR_PID" 3
    stop_process "$JACK_PID" 5
    stop_process "$XVFB_PID" 5
    if [[ -n $WORK_DIR && -d $WORK_DIR ]]; then
        cp "$WORK_DIR"/*.log "$OUT_DIR"/ 2> /dev/null
        rm -rf "$WORK_DIR"
    fi
}

# ---------------------------------------------------------------------------------------------------------------
# Window queries

window_size() { xq xwininfo -id "$1" 2> /dev/null | awk '/ Width:/ {w = $2} / Height:/ {h = $2} END {if (w) print w, h}'; }
first_child() { xq xwininfo -children -id "$1" 2> /dev/null | awk '/^ +0x[0-9a-f]+ / {print $1; exit}'; }
window_name() { xq xdotool getwindowname "$1" 2> /dev/null; }
qtractor_windows() { xq xdotool search --onlyvisible --classname qtractor 2> /dev/null; }

find_main_window()
{
    local window
    for window in $(qtractor_windows); do
        [[ $(window_name "$window") == *"$SESSION_NAME"* ]] && { echo "$window"; return 0; }
    done
    return 1
}

# The plug-in's window in Qtractor: the editor host (which embeds a foreign child) or, without a gui, the generic
# parameter form (no native child). Prints "ID editor|form".
find_plugin_window()
{
    local window
    for window in $(qtractor_windows); do
        [[ $(window_name "$window") == "$PLUGIN_LABEL"* ]] || continue
        if [[ -n $(first_child "$window") ]]; then
            echo "$window editor"
        else
            echo "$window form"
        fi
        return 0
    done
    return 1
}

editor_host() { find_plugin_window | awk '$2 == "editor" {print $1}'; }
editor_open() { [[ -n $(editor_host) ]]; }
editor_closed() { [[ -z $(editor_host) ]]; }

# Editor and host agree on a size once a resize has settled.
sizes_settled()
{
    local host=$1 child
    child=$(first_child "$host")
    [[ -n $child && $(window_size "$host") == "$(window_size "$child")" ]]
}

# Waits until the host window differs from the given size and then stops changing; prints elapsed milliseconds.
wait_for_new_size()
{
    local host=$1 before=$2 seconds=$3 start current previous=""
    start=$(now_ms)
    local deadline=$((start + seconds * 1000))
    while (($(now_ms) < deadline)); do
        current=$(window_size "$host")
        if [[ -n $current && $current != "$before" ]]; then
            echo $(($(now_ms) - start))
            while [[ $current != "$previous" ]] && (($(now_ms) < deadline)); do
                previous=$current
                sleep 0.3
                current=$(window_size "$host")
            done
            return 0
        fi
        sleep 0.05
    done
    return 1
}

ratio_of() { awk -v w="$1" -v h="$2" 'BEGIN {printf "%.4f", w / h}'; }
ratio_kept()
{
    awk -v w="$1" -v h="$2" -v dw="$DESIGN_WIDTH" -v dh="$DESIGN_HEIGHT" -v t="$RATIO_TOLERANCE" \
        'BEGIN {d = (w / h) / (dw / dh) - 1; exit !(d < t && -d < t)}'
}
scale_of() { awk -v h="$1" -v d="$DESIGN_HEIGHT" 'BEGIN {printf "%.3f", h / d}'; }

editor_size() { window_size "$(first_child "$1")"; }

describe_editor()
{
    local host=$1 width height
    read -r width height <<< "$(editor_size "$host")"
    echo "editor ${width}x${height} (ratio $(ratio_of "$width" "$height"), scale $(scale_of "$height")), host $(window_size "$host" | tr ' ' x)"
}

# Fails the step when the editor's ratio left the design ratio.
check_editor_ratio()
{
    local label=$1 width height
    read -r width height <<< "$(editor_size "$(editor_host)")"
    ratio_kept "$width" "$height" || fail "$label: ratio $(ratio_of "$width" "$height") is off $DESIGN_WIDTH:$DESIGN_HEIGHT"
}

# Windows owned by the plug-in's own X connection (the embedded editor and its helpers); a count that grows over
# open/close cycles means the editor leaks windows.
plugin_x_windows()
{
    local base=$(($1 & ~X_CLIENT_ID_MASK)) count=0 id
    while read -r id; do
        (((id & ~X_CLIENT_ID_MASK) == base)) && count=$((count + 1))
    done < <(xq xwininfo -root -tree 2> /dev/null | awk '/^ +0x[0-9a-f]+ / {print $1}')
    echo "$count"
}

rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2> /dev/null; }

screenshot()
{
    local file=$OUT_DIR/$1.png
    xq import -window root "$file" 2> /dev/null && say "  screenshot: $file"
}

raise() { xq xdotool windowraise "$1" 2> /dev/null; }

# ---------------------------------------------------------------------------------------------------------------
# Driving Qtractor

click_plugin_item()
{
    local button=$1 repeat=${2:-1}
    raise "$MAIN_WINDOW"
    sleep 0.2
    xq xdotool mousemove --window "$MAIN_WINDOW" "$ITEM_X" "$ITEM_Y" click --repeat "$repeat" --delay 80 "$button"
}

# Double-click on the entry: Qtractor opens the plug-in's editor, or its generic form without one.
open_by_double_click() { click_plugin_item 1 2; }

# The entry's context menu has a checkable "Edit" item (mnemonic E) that shows or hides the editor.
toggle_by_context_menu()
{
    click_plugin_item 3
    sleep 0.5
    xq xdotool key e
}

close_by_window_button()
{
    local host
    host=$(editor_host)
    [[ -n $host ]] && xq "$WORK_DIR/xwin_close" "$host"
}

cpu_ticks() { awk '{sub(/^.*\) /, ""); print $12 + $13}' "/proc/$1/stat" 2> /dev/null; }

cpu_percent_over()
{
    local pid=$1 seconds=$2 ticks_per_s before after
    ticks_per_s=$(getconf CLK_TCK)
    before=$(cpu_ticks "$pid")
    sleep "$seconds"
    after=$(cpu_ticks "$pid")
    [[ -n $before && -n $after ]] || return 1
    awk -v a="$before" -v b="$after" -v t="$ticks_per_s" -v s="$seconds" 'BEGIN {printf "%.1f", 100 * (b - a) / t / s}'
}

# Peak of a 16-bit wav in dBFS (or "silence").
wav_peak()
{
    python3 - "$1" << 'EOF'
import array, math, sys, wave
with wave.open(sys.argv[1]) as w:
    samples = array.array("h", w.readframes(w.getnframes()))
peak = max((abs(s) for s in samples), default=0)
print("silence" if peak == 0 else "%.1f dBFS" % (20 * math.log10(peak / 32768)))
EOF
}

record_master() { timeout $(($1 + 5)) jack_rec -f "$2" -d "$1" -b 16 Qtractor:Master/out_1 Qtractor:Master/out_2 > /dev/null 2>&1; }

# ---------------------------------------------------------------------------------------------------------------
# Set-up

preflight()
{
    local missing=() tool
    for tool in Xvfb jackd jack_lsp jack_rec qtractor xdotool xwininfo xprop import gcc python3 strings timeout; do
        command -v "$tool" > /dev/null || missing+=("$tool")
    done
    if ((${#missing[@]})); then
        say "missing tools: ${missing[*]}"
        say "install: apt-get install qtractor jackd2 xdotool x11-utils imagemagick xvfb gcc libx11-dev libasound2-dev"
        exit 2
    fi
    if [[ ! -f $PLUGIN_SOURCE ]]; then
        say "no plug-in at $PLUGIN_SOURCE (build the VelkoraMonosynth target first)"
        exit 2
    fi
}

build_helpers()
{
    if ! gcc -O2 -Wall -Wextra -o "$WORK_DIR/xwin_close" "$HELPER_DIR/xwin_close.c" -lX11 \
        || ! gcc -O2 -Wall -Wextra -shared -fPIC -o "$WORK_DIR/alsa_seq_stub.so" "$HELPER_DIR/alsa_seq_stub.c"; then
        say "could not build the helpers (needs libx11-dev and libasound2-dev)"
        exit 2
    fi
}

start_xvfb()
{
    local display_number
    for display_number in $(seq 90 160); do
        [[ -e /tmp/.X$display_number-lock || -e /tmp/.X11-unix/X$display_number ]] && continue
        Xvfb ":$display_number" -screen 0 "$SCREEN_GEOMETRY" -nolisten tcp -noreset > "$WORK_DIR/xvfb.log" 2>&1 &
        XVFB_PID=$!
        export DISPLAY=:$display_number
        wait_for 10 eval 'xwininfo -root > /dev/null 2>&1 || process_gone $XVFB_PID' && ! process_gone "$XVFB_PID" \
            && return 0
        stop_process "$XVFB_PID" 2
        XVFB_PID=""
    done
    say "could not start Xvfb"
    exit 2
}

start_jack()
{
    export JACK_DEFAULT_SERVER=velkora-check-$$
    export JACK_NO_START_SERVER=1
    jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r "$SAMPLE_RATE" -p "$PERIOD_FRAMES" \
        > "$WORK_DIR/jackd.log" 2>&1 &
    JACK_PID=$!
    wait_for 10 eval 'timeout 5 jack_lsp > /dev/null 2>&1' || { say "JACK did not start (see jackd.log)"; exit 2; }
}

write_qtractor_files()
{
    local conf_dir=$WORK_DIR/home/.config/rncbc.org
    mkdir -p "$conf_dir" "$WORK_DIR/plugins" "$WORK_DIR/session" "$WORK_DIR/xdg"
    chmod 700 "$WORK_DIR/xdg"
    cp "$PLUGIN_SOURCE" "$WORK_DIR/plugins/"
    # Keys as Qtractor 0.9.31 writes them; everything else it fills with its defaults.
    cat > "$conf_dir/Qtractor.conf" << EOF
[AutoSave]
Enabled=false

[Options]
Display\\StdoutCapture=false
Display\\ConfirmRemove=false

[Plugins]
ClapPaths=$WORK_DIR/plugins
OpenEditor=true

[Program]
Version=0.9.31
EOF
    sed -e "s|@SESSION_DIR@|$WORK_DIR/session|" -e "s|@PLUGIN_PATH@|$WORK_DIR/plugins/$(basename "$PLUGIN_SOURCE")|" \
        "$HELPER_DIR/session.qtr.in" > "$WORK_DIR/session/$SESSION_NAME.qtr"
}

start_qtractor()
{
    local preload=""
    # Qtractor will not start its engine without an ALSA sequencer; containers have none.
    if [[ ! -r /dev/snd/seq || ! -w /dev/snd/seq ]]; then
        preload=$WORK_DIR/alsa_seq_stub.so
        note "ALSA sequencer: none on this machine, stand-in preloaded"
    fi
    HOME=$WORK_DIR/home XDG_RUNTIME_DIR=$WORK_DIR/xdg LD_PRELOAD=$preload \
        qtractor "$WORK_DIR/session/$SESSION_NAME.qtr" > "$WORK_DIR/qtractor.log" 2>&1 &
    QTRACTOR_PID=$!
    if ! wait_for 30 eval 'MAIN_WINDOW=$(find_main_window)'; then
        screenshot 00-startup-failed
        say "Qtractor's main window did not appear (see qtractor.log)"
        exit 2
    fi
    wait_for 10 eval 'timeout 5 jack_lsp 2> /dev/null | grep -q "^Qtractor:Master/out_1"' \
        || fail "Qtractor did not register its JACK ports"
}

# ---------------------------------------------------------------------------------------------------------------
# Steps

check_render_without_gui()
{
    local wav=$WORK_DIR/silence.wav
    record_master 2 "$wav" && note "render: plug-in running in Qtractor, Master out without notes: $(wav_peak "$wav")"
}

open_editor_first_time()
{
    step "2. open the editor"
    open_by_double_click
    if ! wait_for 10 eval '[[ -n $(find_plugin_window) ]]'; then
        screenshot 01-nothing-opened
        fail "double-click on the plug-in's entry opened no window (entry at $ITEM_X,$ITEM_Y? see screenshot)"
        return 1
    fi
    # The embedded child can lag the host window by a moment.
    wait_for 2 editor_open
    local found kind window
    found=$(find_plugin_window)
    read -r window kind <<< "$found"
    if [[ $kind != editor ]]; then
        screenshot 01-generic-form
        note "editor: no gui (Qtractor shows its generic parameter form)"
        xq "$WORK_DIR/xwin_close" "$window"
        return 1
    fi
    wait_for 5 sizes_settled "$window"
    note "opened: $(describe_editor "$window")"
    check_editor_ratio "opened"
    local hints
    hints=$(xq xprop -id "$window" WM_NORMAL_HINTS | grep -i aspect | tr -s ' \t' ' ')
    note "host WM aspect hints: ${hints:-none}"
    screenshot 01-editor-open
}

check_ratio()
{
    step "3. ratio kept when the host window is resized"
    local host request
    for request in "${RESIZE_REQUESTS[@]}"; do
        host=$(editor_host)
        before=$(window_size "$host")
        xq xdotool windowsize "$host" "${request% *}" "${request#* }"
        if wait_for_new_size "$host" "" 5 > /dev/null && wait_for 3 sizes_settled "$host"; then
            note "resize to ${request/ /x}: $(describe_editor "$host")"
            check_editor_ratio "resize to ${request/ /x}"
        else
            fail "resize to ${request/ /x}: host and editor did not settle ($(window_size "$host") vs editor)"
        fi
    done
    screenshot 02-after-resize
}

check_keys()
{
    step "4. keys reach the editor after a click"
    local host child before after elapsed key width height screen_width screen_height shot=3
    host=$(editor_host)
    raise "$host"
    read -r width height <<< "$(window_size "$host")"
    # The logo holds no control.
    xq xdotool mousemove --window "$host" $((LOGO_X * width / DESIGN_WIDTH)) $((LOGO_Y * height / DESIGN_HEIGHT)) click 1
    local focus
    child=$(first_child "$host")
    wait_for 2 eval '[[ $(($(xq xdotool getwindowfocus 2> /dev/null))) == $((child)) ]]'
    focus=$(xq xdotool getwindowfocus 2> /dev/null)
    if [[ $((focus)) == $((child)) ]]; then
        note "focus after click: the plug-in's window"
    else
        note "focus after click: $(printf '0x%x' "$focus") (plug-in's window is $child)"
    fi
    for key in ctrl+plus ctrl+equal ctrl+minus; do
        before=$(window_size "$host")
        xq xdotool key "$key"
        if elapsed=$(wait_for_new_size "$host" "$before" 3); then
            wait_for 2 sizes_settled "$host"
            after=$(window_size "$host")
            note "$key: host ${before/ /x} -> ${after/ /x} after ${elapsed} ms; $(describe_editor "$host")"
            check_editor_ratio "$key"
        else
            fail "$key: host stayed ${before/ /x}"
        fi
        screenshot "0$shot-after-${key/+/-}"
        shot=$((shot + 1))
    done
    # X hands keys to the window under the pointer when it lies inside the focus window, so a key sent with the
    # pointer over the editor proves little; with the pointer elsewhere only real keyboard focus delivers it.
    read -r screen_width screen_height <<< "$(xq xdotool getdisplaygeometry)"
    xq xdotool mousemove $((screen_width - 5)) $((screen_height - 5))
    before=$(window_size "$host")
    xq xdotool key ctrl+minus
    if wait_for_new_size "$host" "$before" 2 > /dev/null; then
        note "ctrl+minus with the pointer outside the editor: reaches it"
        wait_for 2 sizes_settled "$host"
        press_and_settle "$host" ctrl+plus
    else
        note "ctrl+minus with the pointer outside the editor: lost (focus $(printf '0x%x' "$(xq xdotool getwindowfocus)"))"
    fi
    xq xdotool mousemove --window "$host" $((width - 30)) 8
    # Grows until the editor stops growing: shows where its size limit sits on this screen.
    local presses=0
    before=""
    while ((presses < MAX_ZOOM_PRESSES)) && [[ $(window_size "$host") != "$before" ]]; do
        before=$(window_size "$host")
        press_and_settle "$host" ctrl+plus
        presses=$((presses + 1))
    done
    note "largest by ctrl+plus after $presses presses: $(describe_editor "$host")"
    screenshot 06-largest
    # Presses at the limit must not pile up: the first ctrl+minus after them has to shrink the editor.
    press_and_settle "$host" ctrl+plus
    local minus_presses=0
    before=$(window_size "$host")
    while ((minus_presses < MAX_ZOOM_PRESSES)) && [[ $(window_size "$host") == "$before" ]]; do
        press_and_settle "$host" ctrl+minus
        minus_presses=$((minus_presses + 1))
    done
    if ((minus_presses == 1)); then
        note "ctrl+minus after extra presses at the limit: shrinks at once"
    elif [[ $(window_size "$host") == "$before" ]]; then
        fail "ctrl+minus after 2 extra ctrl+plus at the limit: no shrink within $minus_presses presses"
    else
        fail "ctrl+minus after 2 extra ctrl+plus at the limit: the editor shrank only at press $minus_presses"
    fi
}

# Sends a key and waits (bounded) until the host has a new, steady size, if the key changes it at all.
press_and_settle()
{
    local host=$1 key=$2 before
    before=$(window_size "$host")
    xq xdotool key "$key"
    wait_for_new_size "$host" "$before" 2 > /dev/null && wait_for 2 sizes_settled "$host"
}

check_render_with_keyboard()
{
    step "render: a note from the editor's on-screen keyboard"
    local host width height wav=$WORK_DIR/note.wav
    host=$(editor_host)
    raise "$host"
    read -r width height <<< "$(window_size "$host")"
    record_master 3 "$wav" &
    local recorder=$!
    sleep 0.7
    # A white key in the middle of the keyboard strip along the bottom edge.
    xq xdotool mousemove --window "$host" $((width / 2 + width / 80)) $((height * 96 / 100)) mousedown 1
    sleep 1
    xq xdotool mouseup 1
    wait "$recorder" && note "note from the editor's keyboard: Master out peak $(wav_peak "$wav")"
}

# Saves the session through Qtractor's File > Save (ctrl+s) and waits for the file to change.
save_session()
{
    local session=$WORK_DIR/session/$SESSION_NAME.qtr before
    before=$(md5sum < "$session")
    raise "$MAIN_WINDOW"
    xq xdotool windowfocus "$MAIN_WINDOW"
    xq xdotool key ctrl+s
    wait_for 5 eval '[[ $(md5sum < "$session") != "$before" ]]'
}

# The value Qtractor stored for the plug-in parameter of this name, or nothing.
stored_parameter()
{
    local session=$WORK_DIR/session/$SESSION_NAME.qtr
    grep -o "<param [^>]*name=\"$1\"[^>]*>[^<]*</param>" "$session" | head -1 | sed -e 's/.*>\([^<]*\)<\/param>/\1/'
}

# Design positions of what the step touches (1465 x 1210 space).
readonly VOLUME_KNOB_X=46 VOLUME_KNOB_Y=675
readonly NEXT_PROGRAM_X=896 NEXT_PROGRAM_Y=27
readonly LOGO_X=60 LOGO_Y=27

# Design points of the first filter input's popup button, the bank box and the output volume knob.
readonly INPUT_POPUP_X=268 INPUT_POPUP_Y=215
readonly BANK_BOX_X=408 BANK_BOX_Y=27
# The envelope popup under its button, in design units.
readonly POPUP_DESIGN_WIDTH=660 POPUP_DESIGN_HEIGHT=190

# Top-level windows of the plug-in's X connection with their absolute geometry: "id x y width height".
plugin_window_geometries()
{
    local base=$(($1 & ~X_CLIENT_ID_MASK))
    xq xwininfo -root -children 2> /dev/null | awk '/^ +0x[0-9a-f]+ / {print $1, $NF, $(NF-1)}' |
        while read -r id position size; do
            (((id & ~X_CLIENT_ID_MASK) == base)) || continue
            local x y width height
            IFS=+ read -r _ x y <<< "$position"
            IFS=x+ read -r width height _ <<< "$size"
            echo "$id $x $y $width $height"
        done
}

# Pixels that differ between two screenshots inside a rectangle "WxH+X+Y".
changed_pixels()
{
    xq compare -metric AE -extract "$3" "$1" "$2" null: 2>&1 | awk '{print int($1)}'
}

check_popups_menus_tooltips()
{
    step "popups, a combo-box menu and a tooltip inside the host window"
    local host child width height origin_x origin_y before after region changed
    host=$(editor_host)
    child=$(first_child "$host")
    raise "$host"
    sleep 0.3
    read -r width height <<< "$(window_size "$host")"
    read -r origin_x origin_y <<< "$(xq xwininfo -id "$child" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {print x, $NF}')"

    # The envelope popup opens under its button, inside the editor.
    before=$OUT_DIR/12-before-popup.png
    xq import -window root "$before" 2> /dev/null
    local button_x=$((INPUT_POPUP_X * width / DESIGN_WIDTH)) button_y=$((INPUT_POPUP_Y * height / DESIGN_HEIGHT))
    xq xdotool mousemove --window "$host" "$button_x" "$button_y" click 1
    sleep 0.5
    after=$OUT_DIR/13-envelope-popup.png
    xq import -window root "$after" 2> /dev/null
    local popup_width=$((POPUP_DESIGN_WIDTH * width / DESIGN_WIDTH)) popup_height=$((POPUP_DESIGN_HEIGHT * height / DESIGN_HEIGHT))
    region="${popup_width}x${popup_height}+$((origin_x + button_x - 20))+$((origin_y + button_y + 8))"
    changed=$(changed_pixels "$before" "$after" "$region")
    if ((changed > popup_width * popup_height / 4)); then
        note "envelope popup: $changed pixels changed in the $region under its button (screenshot 13)"
    else
        fail "envelope popup: only ${changed:-no} pixels changed under its button in $region"
    fi
    xq xdotool key Escape
    sleep 0.3

    # A combo box's menu is a window of its own: it must open at the box, wherever the host put the editor.
    local windows_before windows_after menu
    windows_before=$(plugin_window_geometries "$child")
    local box_x=$((BANK_BOX_X * width / DESIGN_WIDTH)) box_y=$((BANK_BOX_Y * height / DESIGN_HEIGHT))
    xq xdotool mousemove --window "$host" "$box_x" "$box_y" click 1
    wait_for 3 eval '[[ $(plugin_window_geometries "$child") != "$windows_before" ]]'
    windows_after=$(plugin_window_geometries "$child")
    menu=$(comm -13 <(echo "$windows_before" | sort) <(echo "$windows_after" | sort) | head -1)
    screenshot 14-bank-menu
    if [[ -n $menu ]]; then
        local menu_x menu_y
        read -r _ menu_x menu_y _ _ <<< "$menu"
        local dx=$((menu_x - (origin_x + box_x))) dy=$((menu_y - (origin_y + box_y)))
        if ((dx > -100 && dx < 100 && dy > -100 && dy < 100)); then
            note "bank menu: opens at ($menu_x, $menu_y), $dx, $dy px from the box on the screen"
        else
            fail "bank menu: opens at ($menu_x, $menu_y), $dx, $dy px away from the box at ($((origin_x + box_x)), $((origin_y + box_y)))"
        fi
    else
        fail "bank menu: no menu window appeared"
    fi
    xq xdotool key Escape
    sleep 0.3

    # The tooltip is drawn inside the editor, next to the pointer, after its delay.
    local knob_x=$((VOLUME_KNOB_X * width / DESIGN_WIDTH)) knob_y=$((VOLUME_KNOB_Y * height / DESIGN_HEIGHT))
    xq xdotool mousemove --window "$host" "$knob_x" "$knob_y"
    sleep 0.5
    before=$OUT_DIR/15-before-tooltip.png
    xq import -window root "$before" 2> /dev/null
    sleep 3.5
    after=$OUT_DIR/16-tooltip.png
    xq import -window root "$after" 2> /dev/null
    region="$((width / 2))x$((height / 3))+$((origin_x + knob_x - width / 8))+$((origin_y + knob_y - height / 4))"
    changed=$(changed_pixels "$before" "$after" "$region")
    if ((changed > 500)); then
        note "tooltip: $changed pixels changed near the pointer inside the editor (screenshot 16)"
    else
        fail "tooltip: nothing appeared near the pointer (${changed:-no} pixels changed in $region)"
    fi
}

check_edits_reach_host()
{
    step "edits in the editor reach the host: a knob drag and a program load"
    local host width height title_before volume_before volume_after cutoff_before cutoff_after
    host=$(editor_host)
    volume_before=$(stored_parameter "MASTER Volume")
    cutoff_before=$(stored_parameter "F1 Cutoff")
    title_before=$(window_name "$MAIN_WINDOW")
    raise "$host"
    sleep 0.3
    read -r width height <<< "$(window_size "$host")"
    xq xdotool mousemove --window "$host" $((VOLUME_KNOB_X * width / DESIGN_WIDTH)) \
        $((VOLUME_KNOB_Y * height / DESIGN_HEIGHT)) mousedown 1
    local move
    for move in 1 2 3 4 5 6; do
        xq xdotool mousemove_relative -- 0 -10
        sleep 0.05
    done
    xq xdotool mouseup 1
    sleep 0.5
    screenshot 09-after-knob-drag
    note "knob drag: Qtractor's title '$title_before' -> '$(window_name "$MAIN_WINDOW")'"
    if save_session; then
        volume_after=$(stored_parameter "MASTER Volume")
        if [[ -n $volume_after && $volume_after != "$volume_before" ]]; then
            note "knob drag: Qtractor stores MASTER Volume '$volume_before' -> $volume_after"
        else
            fail "knob drag: Qtractor's stored MASTER Volume stayed '$volume_before' (after: '$volume_after')"
        fi
    else
        note "knob drag: Qtractor did not take the session as modified (ctrl+s wrote nothing)"
        volume_after=$volume_before
    fi

    raise "$host"
    sleep 0.3
    xq xdotool mousemove --window "$host" $((NEXT_PROGRAM_X * width / DESIGN_WIDTH)) \
        $((NEXT_PROGRAM_Y * height / DESIGN_HEIGHT)) click 1
    sleep 1
    screenshot 10-after-next-program
    save_session || note "edits: saving after the program load left the session file as it was"
    cutoff_after=$(stored_parameter "F1 Cutoff")
    volume_before=$volume_after
    volume_after=$(stored_parameter "MASTER Volume")
    if [[ $cutoff_after != "$cutoff_before" || $volume_after != "$volume_before" ]]; then
        note "program load: Qtractor stores F1 Cutoff $cutoff_before -> $cutoff_after, MASTER Volume $volume_before -> $volume_after"
    else
        fail "program load: Qtractor's stored F1 Cutoff and MASTER Volume did not change"
    fi
}

check_reopen()
{
    step "5. close and reopen the editor $REOPEN_CYCLES times"
    local cycle failures=0 method opened_ms start times=()
    local worst_open_ms=0 client rss_before windows_before
    client=$(first_child "$(editor_host)")
    rss_before=$(rss_kib "$QTRACTOR_PID")
    windows_before=$(plugin_x_windows "$client")
    for ((cycle = 1; cycle <= REOPEN_CYCLES; cycle++)); do
        # Alternate the host's two ways: the window's close button, and the entry's context menu.
        if ((cycle % 2)); then
            method="close button + double-click"
            close_by_window_button
        else
            method="context menu Edit"
            toggle_by_context_menu
        fi
        if ! wait_for 5 editor_closed; then
            fail "cycle $cycle ($method): editor did not close"
            failures=$((failures + 1))
        fi
        qtractor_alive || { fail "cycle $cycle: Qtractor died after closing"; return 1; }
        start=$(now_ms)
        if ((cycle % 2)); then open_by_double_click; else toggle_by_context_menu; fi
        if wait_for 10 editor_open && wait_for 5 eval 'sizes_settled $(editor_host)'; then
            opened_ms=$(($(now_ms) - start))
            times+=("$opened_ms")
            ((opened_ms > worst_open_ms)) && worst_open_ms=$opened_ms
        else
            fail "cycle $cycle ($method): editor did not appear"
            failures=$((failures + 1))
        fi
        qtractor_alive || { fail "cycle $cycle: Qtractor died after opening"; return 1; }
    done
    note "reopen: $REOPEN_CYCLES cycles, $failures failures, slowest open ${worst_open_ms} ms, $(describe_editor "$(editor_host)")"
    say "  open times (ms, odd: double-click, even: context menu incl. its 0.5 s wait): ${times[*]}"
    note "reopen: plug-in X windows $windows_before -> $(plugin_x_windows "$client"), Qtractor RSS ${rss_before} -> $(rss_kib "$QTRACTOR_PID") KiB"
    screenshot 07-after-reopen
}

check_cpu()
{
    step "6. Qtractor's CPU with the editor open and closed (no notes), ${CPU_WINDOW_S} s each"
    local open closed
    if [[ -n $(editor_host) ]]; then
        sleep 1
        open=$(cpu_percent_over "$QTRACTOR_PID" "$CPU_WINDOW_S")
        note "CPU editor open:   ${open} % of one core"
        close_by_window_button
        wait_for 5 editor_closed || fail "editor did not close for the CPU measurement"
    fi
    sleep 1
    closed=$(cpu_percent_over "$QTRACTOR_PID" "$CPU_WINDOW_S")
    note "CPU editor closed: ${closed} % of one core"
}

quit_qtractor()
{
    step "7. quit"
    local session=$WORK_DIR/session/$SESSION_NAME.qtr saved_before dialog
    saved_before=$(stat -c %Y "$session")
    raise "$MAIN_WINDOW"
    xq xdotool windowfocus "$MAIN_WINDOW"
    xq xdotool key ctrl+q
    if ! wait_for 3 eval '! qtractor_alive || [[ -n $(find_dialog) ]]'; then
        # Qtractor 0.9.31 binds no shortcut to Exit: File menu (Alt+F), Exit (x).
        note "quit: ctrl+q has no binding in this Qtractor, using File > Exit"
        xq xdotool windowfocus "$MAIN_WINDOW"
        xq xdotool key alt+f
        sleep 0.5
        xq xdotool key x
    fi
    if wait_for 5 eval '[[ -n $(find_dialog) ]]'; then
        dialog=$(find_dialog)
        screenshot 08-save-dialog
        # The dialog's buttons are Save (default), Discard, Cancel: Tab moves to Discard.
        xq xdotool windowfocus "$dialog"
        xq xdotool key Tab space
    fi
    if ! wait_for 15 eval '! qtractor_alive'; then
        screenshot 08-quit-hung
        fail "Qtractor did not quit within 15 s"
        return 1
    fi
    wait "$QTRACTOR_PID"
    QTRACTOR_EXIT=$?
    QTRACTOR_PID=""
    [[ $(stat -c %Y "$session") == "$saved_before" ]] || note "quit: the session was saved instead of discarded"
}

find_dialog()
{
    local window
    for window in $(qtractor_windows); do
        [[ $(window_name "$window") == Warning* ]] && { echo "$window"; return 0; }
    done
    return 1
}

stop_and_report()
{
    local name=$1 pid=$2
    kill -TERM "$pid" 2> /dev/null
    if wait_for 5 process_gone "$pid"; then
        wait "$pid"
        note "$name exit status $?"
    else
        fail "$name did not stop within 5 s"
        kill -KILL "$pid" 2> /dev/null
    fi
}

check_shutdown()
{
    local crash_pattern='Segmentation|Aborted|core dumped|terminate called|double free|corrupted|AddressSanitizer|X Error'
    if [[ -n $QTRACTOR_EXIT ]]; then
        if ((QTRACTOR_EXIT == 0)); then note "Qtractor exit status 0"; else fail "Qtractor exit status $QTRACTOR_EXIT"; fi
    fi
    local hits
    hits=$(grep -E "$crash_pattern" "$WORK_DIR/qtractor.log" | sort | uniq -c | head -5)
    [[ -z $hits ]] || fail "Qtractor's output reports: $(echo "$hits" | tr -s ' \n' ' ')"
    stop_and_report jackd "$JACK_PID"
    JACK_PID=""
    stop_and_report Xvfb "$XVFB_PID"
    XVFB_PID=""
}

print_summary()
{
    say ""
    say "==================== summary ===================="
    local line
    for line in "${SUMMARY[@]}"; do say "  $line"; done
    if ((${#FAILURES[@]})); then
        say "  failures (${#FAILURES[@]}):"
        for line in "${FAILURES[@]}"; do say "    - $line"; done
        say "RESULT: FAIL"
    else
        say "RESULT: PASS"
    fi
    say "output: $OUT_DIR"
    say "================================================="
}

main()
{
    mkdir -p "$OUT_DIR"
    exec > >(tee "$OUT_DIR/report.txt") 2>&1
    preflight
    WORK_DIR=$(mktemp -d /tmp/qtractor-check.XXXXXX)
    trap cleanup EXIT
    trap 'exit 2' INT TERM
    build_helpers

    step "1. Xvfb, JACK (dummy), Qtractor"
    start_xvfb
    start_jack
    write_qtractor_files
    note "plug-in: $PLUGIN_SOURCE ($(date -r "$PLUGIN_SOURCE" '+%F %T'))"
    if grep -qax 'clap.gui' <(strings "$PLUGIN_SOURCE"); then
        note "plug-in offers clap.gui"
    else
        note "plug-in offers no clap.gui"
    fi
    start_qtractor
    note "display $DISPLAY ${SCREEN_GEOMETRY%x*}, JACK dummy ${SAMPLE_RATE} Hz / ${PERIOD_FRAMES} frames, Qtractor $(dpkg-query -W -f '${Version}' qtractor 2> /dev/null)"
    screenshot 00-session-loaded
    check_render_without_gui

    if open_editor_first_time; then
        check_ratio
        check_keys
        check_render_with_keyboard
        check_edits_reach_host
        check_popups_menus_tooltips
        check_reopen
    fi
    qtractor_alive || fail "Qtractor is no longer running"
    qtractor_alive && check_cpu
    qtractor_alive && quit_qtractor
    check_shutdown
    print_summary
    ((${#FAILURES[@]} == 0))
}

main
