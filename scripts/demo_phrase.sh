#!/usr/bin/env bash
# Writes the demo phrase as a render-harness script on standard output.
# Usage: scripts/demo_phrase.sh PARAMETER_LISTING SAMPLE_RATE BLOCK_FRAMES
#
# PARAMETER_LISTING is what `render_harness PLUGIN inspect` prints. The score
# below names parameters, and their ids are looked up in the listing, so the
# phrase survives a change in the order of the host parameters. A name may be
# shortened to its leading words when that leaves one match ("ARP Step1" for
# "ARP Step1 B1"). Every block has BLOCK_FRAMES frames, which is what the WAV
# converter needs to split the harness's output into blocks.
#
# Score lines are "beat | verb | target | values", beats counted from 0 at
# 120 bpm in 4/4, and # starts a comment (the harness protocol has none):
#   set    NAME | normalised value
#   sweep  NAME | from to beats         (a change every 1/32 beat)
#   note   KEY  | beats velocity        (KEY like A2, C#3, Bb1; middle C is C4)
#   step   N    | on semitones velocity (arpeggiator step N, 1..16)
#   end         |                       (the length of the render)
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 PARAMETER_LISTING SAMPLE_RATE BLOCK_FRAMES" >&2
  exit 2
fi
listing="$1"
rate="$2"
block="$3"
tempo=120

score() {
  cat <<'EOF'
# ---- Sound ------------------------------------------------------------------
# A sawtooth, a square an octave down and a slightly sharp sawtooth feed the
# first filter stage. The second and third stages take the first stage's
# lanes at full level (their input range is -1..1, so 1.0 is +1) and stay
# nearly open, so the first stage's cutoff is what the ear follows.
0 | set | OSC1 Wave        | 0.6667   # 0 sine, 1/3 square, 2/3 sawtooth, 1 noise
0 | set | OSC2 Wave        | 0.3333
0 | set | OSC2 Tune        | 0.333333 # -12 semitones on a -36..+36 scale
0 | set | OSC3 Wave        | 0.6667
0 | set | OSC3 Tune        | 0.501389 # +0.1 semitone
0 | set | F1 OSC1 Input    | 0.8
0 | set | F1 OSC2 Input    | 0.6
0 | set | F1 OSC3 Input    | 0.45
0 | set | F2 OSC1 Input    | 1.0
0 | set | F2 OSC2 Input    | 1.0
0 | set | F2 OSC3 Input    | 1.0
0 | set | F3 OSC1 Input    | 1.0
0 | set | F3 OSC2 Input    | 1.0
0 | set | F3 OSC3 Input    | 1.0
0 | set | F1 FilterType    | 0        # low pass
0 | set | F2 FilterType    | 0
0 | set | F3 FilterType    | 0
0 | set | F1 Reso          | 0.55
0 | set | F2 Cutoff        | 0.97
0 | set | F2 Reso          | 0.1
0 | set | F3 Cutoff        | 1
0 | set | F3 Reso          | 0.1
0 | set | AMP_ENV Att      | 0.02
0 | set | AMP_ENV Rel      | 0.25
0 | set | FX Dist          | 0.3
0 | set | FX Chorus        | 0.4
0 | set | FX DelayFBack    | 0        # no echo until the second half
0 | set | FX ReverbRoom    | 0.5
0 | set | FX ReverbWet     | 0.2
0 | set | MASTER Volume    | 0.3      # peaks near -3 dBFS, clear of the limiter

# ---- Bars 1-4: bass line, arpeggiator off -----------------------------------
# StepBind makes overlapping keys slide without a new attack (legato).
0 | set   | ARP Active       | 0
0 | set   | ARP StepBind     | 1
0 | sweep | F1 Cutoff        | 0.35 0.77 12
12 | sweep | F1 Cutoff       | 0.77 0.52 4

0    | note | A1 | 0.45 110
0.5  | note | A2 | 0.45 90
1    | note | A1 | 0.45 100
1.5  | note | G2 | 0.55 90    # overlaps the next key: legato
2    | note | A2 | 0.95 100
3    | note | C3 | 0.45 90
3.5  | note | E3 | 0.45 95

4    | note | F1 | 0.45 110
4.5  | note | F2 | 0.45 90
5    | note | F1 | 0.45 100
5.5  | note | E2 | 0.6  90    # legato
6    | note | F2 | 0.95 100
7    | note | A2 | 0.45 90
7.5  | note | C3 | 0.45 95

8    | note | C2 | 0.45 110
8.5  | note | C3 | 0.45 90
9    | note | C2 | 0.45 100
9.5  | note | B2 | 0.6  90    # legato
10   | note | C3 | 0.95 100
11   | note | E3 | 0.45 90
11.5 | note | G3 | 0.45 95

12   | note | G1 | 0.45 110
12.5 | note | G2 | 0.45 90
13   | note | B2 | 0.55 95    # legato through B, D and E
13.5 | note | D3 | 1.05 95
14.5 | note | E3 | 1.5  100

# ---- Bars 5-8: arpeggiator on, 1/16 steps over held roots -------------------
# The cutoff now follows the filter envelope as well, and echo and reverb grow.
16 | set  | ARP StepBind     | 0
# Steps: on, transpose, velocity. Roots, fifths and octaves only, so that
# the pattern stays in A minor over every root.
16 | step | 1  | 1 0  1.0
16 | step | 2  | 0 0  0.85
16 | step | 3  | 1 12 0.7
16 | step | 4  | 1 7  0.75
16 | step | 5  | 1 0  0.95
16 | step | 6  | 0 0  0.85
16 | step | 7  | 1 12 0.7
16 | step | 8  | 1 19 0.75
16 | step | 9  | 1 0  1.0
16 | step | 10 | 0 0  0.85
16 | step | 11 | 1 12 0.7
16 | step | 12 | 1 7  0.75
16 | step | 13 | 1 0  0.95
16 | step | 14 | 1 7  0.7
16 | step | 15 | 1 12 0.75
16 | step | 16 | 1 19 0.8
16 | set  | ARP SpeedMulti   | 0.5      # x1: sixteenth notes
16 | set  | ARP Active       | 1
16 | set  | F1 ENV Att       | 0
16 | set  | F1 ENV Dec       | 0.3
16 | set  | F1 ENV Sus       | 0.15
16 | set  | F1 ModMix        | 0        # the envelope alone, no LFO
16 | set  | F1 Cutoff_MOD    | 0.8      # +0.6 of the range
16 | set  | F1 CutoffMod     | 1
16 | sweep | F1 Cutoff       | 0.42 0.67 14
16 | sweep | FX DelayFBack   | 0.2 0.5 16
16 | sweep | FX ReverbWet    | 0.2 0.45 16

16 | note | A2 | 4 100
20 | note | F2 | 4 100
24 | note | C3 | 4 100
28 | note | G2 | 4 100

# ---- Two bars of echo and reverb tail ---------------------------------------
36 | end
EOF
}

# Stage 1: score lines to "frame order kind target value" events. Parameter
# changes sort before note offs, and those before note ons of the same frame.
score | awk -F'|' -v listing="$listing" -v rate="$rate" -v tempo="$tempo" '
function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
function fail(message) { print "demo_phrase: " message > "/dev/stderr"; failed = 1; exit 1 }
function id_of(name,    found, n, candidate) {
  if (name in ids) return ids[name]
  found = ""
  for (n = 0; n < count; ++n) {
    candidate = order[n]
    if (index(candidate, name " ") == 1) {
      if (found != "") fail("\"" name "\" matches more than one parameter")
      found = candidate
    }
  }
  if (found == "") fail("no parameter named \"" name "\" in " listing)
  return ids[found]
}
function frame_of(beat) { return int(beat * frames_per_beat + 0.5) }
function set_at(beat, name, value) {
  if (value < 0 || value > 1) fail("value " value " for \"" name "\" is outside 0..1")
  printf "%d 0 2 %d %.6f\n", frame_of(beat), id_of(name), value
}
function midi_key(key,    letter, rest, semitone, octave) {
  letter = substr(key, 1, 1)
  semitone = index("C D EF G A B", letter) - 1
  if (semitone < 0 || letter == " ") fail("bad key " key)
  rest = substr(key, 2)
  if (substr(rest, 1, 1) == "#") { ++semitone; rest = substr(rest, 2) }
  else if (substr(rest, 1, 1) == "b") { --semitone; rest = substr(rest, 2) }
  if (rest !~ /^-?[0-9]$/) fail("bad key " key)
  octave = rest + 0
  return 12 * (octave + 1) + semitone
}
BEGIN {
  frames_per_beat = rate * 60 / tempo
  while ((getline line < listing) > 0) {
    split(line, field, "\t")
    ids[field[2]] = field[1]
    order[count++] = field[2]
  }
  if (count == 0) fail("no parameters in " listing)
}
{ sub(/#.*/, "") }
/^[ \t]*$/ { next }
{
  beat = trim($1) + 0
  verb = trim($2)
  target = trim($3)
  values = split(trim($4), v, /[ \t]+/)
  if (verb == "set") {
    set_at(beat, target, v[1] + 0)
  } else if (verb == "sweep") {
    if (values != 3) fail("a sweep needs: from to beats")
    steps = int(v[3] * 32)
    if (steps < 1) steps = 1
    for (k = 0; k <= steps; ++k)
      set_at(beat + v[3] * k / steps, target, v[1] + (v[2] - v[1]) * k / steps)
  } else if (verb == "note") {
    if (values != 2) fail("a note needs: beats velocity")
    key = midi_key(target)
    printf "%d 2 1 %d %d\n", frame_of(beat), key, v[2]
    printf "%d 1 0 %d 0\n", frame_of(beat + v[1]), key
  } else if (verb == "step") {
    if (values != 3) fail("a step needs: on semitones velocity")
    set_at(beat, "ARP Step" target, v[1] + 0)
    # The transpose spans -48..+48 and is truncated towards 0, so aim at the
    # middle of the semitone.
    semitones = v[2] + (v[2] > 0 ? 0.5 : v[2] < 0 ? -0.5 : 0)
    set_at(beat, "ARP Tune" target, (semitones + 48) / 96)
    set_at(beat, "ARP Velo" target, v[3] + 0)
  } else if (verb == "end") {
    printf "%d 9 end 0 0\n", frame_of(beat)
    ended = 1
  } else {
    fail("unknown verb \"" verb "\" on line " NR)
  }
}
END { if (!failed && !ended) fail("the score has no end") }
' | sort -s -n -k1,1 -k2,2 | awk -v block="$block" -v rate="$rate" -v tempo="$tempo" '
# Stage 2: events into equal blocks, each with its transport position.
function flush(    i) {
  printf "%d %s %.6f 1 0 %d\n", block, tempo, blocks * block * tempo / (60 * rate), pending
  for (i = 0; i < pending; ++i) print queued[i]
  pending = 0
  ++blocks
}
$3 == "end" { last = $1; exit }
{
  while ($1 >= (blocks + 1) * block) flush()
  queued[pending++] = ($1 - blocks * block) " " $3 " " $4 " " $5
}
END { while (blocks * block < last) flush() }
'
