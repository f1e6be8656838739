#!/usr/bin/env python3
"""Writes the factory programs: the default program and the programs of banks A and B.

Run by hand from anywhere; it rewrites plugin/resources/factory/factory_default.svprog
and every .svprog in plugin/resources/factory/banks/A and B (stale ones are removed).
The output is committed; nothing in the build runs this.

A program file holds, on its root, every parameter that differs from its
default (plain values in the parameter's own range) and "<name>_mod" for
modulation amounts that differ from theirs. Its eight children hold the left
and right copy of each morph group; loading a program re-blends the group
members from those copies, so the copies must carry the sound too.

Each recipe below is one sound, built on the house baseline that Program sets
up. Units: envelope times in milliseconds, cutoffs as corners in Hz, oscillator and step
tunes in semitones; everything else in the parameter's own range.
"""

import math
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
FACTORY = ROOT / "plugin" / "resources" / "factory"

# ---------------------------------------------------------------------------
# The parameter table, in program order, as plugin/core/data builds it
# (names, ranges, defaults, modulation defaults, morph groups); keep the two in step.

FLOAT, SWITCH, INTEGER = "float", "switch", "integer"
OSCILLATORS, FILTERS, EFFECTS, ARPEGGIATOR = 0, 1, 2, 3


class Parameter:
    def __init__(self, name, low, high, default, kind, modulation, group):
        self.name, self.low, self.high, self.default = name, low, high, default
        self.kind, self.modulation, self.group = kind, modulation, group


def build_table():
    table = {}

    def add(name, low=0.0, high=1.0, default=0.0, kind=FLOAT, modulation=None, group=None):
        table[name] = Parameter(name, low, high, default, kind, modulation, group)

    def envelope(number, group):
        add(f"ENV_{number}_attack", default=0.05, group=group)
        add(f"ENV_{number}_decay", default=0.02, group=group)
        add(f"ENV_{number}_sustain", default=0.9, group=group)
        add(f"ENV_{number}_retrigger", 0.004, 1.0, 1.0, group=group)
        add(f"ENV_{number}_release", default=0.2, group=group)
        add(f"ENV_{number}_shape", -1.0, 1.0, 0.0, group=group)
        # Velocity sensitivity never morphs.
        add(f"ENV_{number}_velosivity", default=0.2)

    for osc in range(3):
        if osc == 0:
            add("OSC_0_key-sync", default=0, kind=SWITCH, group=OSCILLATORS)
        else:
            add(f"OSC_{osc}_sync", default=1, kind=SWITCH, group=OSCILLATORS)
        add(f"OSC_{osc}_wave", 0.0, 3.0, 0.0, group=OSCILLATORS)
        add(f"OSC_{osc}_fm_power", group=OSCILLATORS)
        if osc != 0:
            add(f"OSC_{osc}_octave", -36.0, 36.0, 0.0, modulation=0.5, group=OSCILLATORS)
        add(f"OSC_{osc}_is_lfo_mod", default=0, kind=SWITCH, group=OSCILLATORS)
    add("OSC_0_master_shift", modulation=0.0, group=OSCILLATORS)
    add("OSC_0_fm_multi", group=OSCILLATORS)
    add("OSC_0_sync", default=1, kind=SWITCH)
    add("OSC_0_fm_swing", group=OSCILLATORS)
    add("OSC_0_fm_phase", group=OSCILLATORS)
    for lfo in range(3):
        add(f"LFO_{lfo}_speed", 0, 16, 4, kind=INTEGER, group=FILTERS)
        add(f"LFO_{lfo}_wave", group=FILTERS)
        add(f"LFO_{lfo}_phase", group=FILTERS)
    for mfo in range(4):
        add(f"MFO_{mfo}_speed", 0, 16, 4, kind=INTEGER)
        add(f"MFO_{mfo}_wave")
        add(f"MFO_{mfo}_phase")
        add(f"SD_2_is_morph_modulated_{mfo}", default=0, kind=SWITCH)
    for stage in range(3):
        for lane in range(3):
            add(f"FLT_{stage}_input_sustain_{lane}", 0.0 if stage == 0 else -1.0, 1.0, 0.0, group=FILTERS)
            add(f"FLT_{stage}_input_hold_{lane}", default=1, kind=SWITCH, group=FILTERS)
            envelope(100 + 3 * stage + lane, FILTERS)
        envelope(stage, FILTERS)
        add(f"FLT_{stage}_adsr_lfo_mix", -1.0, 1.0, -0.9, group=FILTERS)
        add(f"FLT_{stage}_filter_type", 1, 7, 1, kind=INTEGER, group=FILTERS)
        for name, low, default, modulation in (("cutoff", 0.0, 0.2, 0.7), ("resonance", 0.0, 0.3, 0.2),
                                               ("distortion", 0.0, 0.0, 0.6), ("output", 0.0, 0.75, 0.6),
                                               ("pan", -1.0, 0.0, 0.0)):
            add(f"FLT_{stage}_{name}", low, 1.0, default, modulation=modulation, group=FILTERS)
            add(f"FLT_{stage}_modulate_{name}", default=0, kind=SWITCH, group=FILTERS)
    for group in range(4):
        add(f"SD_2_morph_state_{group}")
        add(f"SD_2_morph_switch_state_{group}", default=0, kind=SWITCH)
    add("SD_2_shape", default=0.05, group=EFFECTS)
    add("SD_2_distortion", default=0.6, group=EFFECTS)
    add("SD_2_delay_reflexion", 0, 19, 11, kind=INTEGER, group=EFFECTS)
    add("SD_2_delay", group=EFFECTS)
    add("SD_2_delay_pan", -1.0, 1.0, 0.0, group=EFFECTS)
    add("SD_2_record_size", 17, 19, 17, kind=INTEGER)
    add("SD_2_record_release", default=1.0)
    add("VERB_2_room", default=0.333, group=EFFECTS)
    add("VERB_2_width", default=0.3, group=EFFECTS)
    add("VERB_2_dry-wet", default=0.75, group=EFFECTS)
    add("VERB_2_pan", -1.0, 1.0, 0.0, modulation=0.0, group=EFFECTS)
    add("CHR_2_modulation", default=0.333, group=EFFECTS)
    add("CHR_2_pan", -1.0, 1.0, 0.0, modulation=0.0, group=EFFECTS)
    add("SD_2_effect_bypass", default=1.0, group=EFFECTS)
    envelope(3, EFFECTS)
    for band in range(7):
        add(f"EQ_2_velocity_{band}", default=0.5, group=EFFECTS)
        add(f"EQ_2_hold_{band}", default=1, kind=SWITCH, group=EFFECTS)
        envelope(200 + band, EFFECTS)
    add("EQ_2_mix", default=1.0, group=EFFECTS)
    add("SD_2_volume", default=0.9, group=EFFECTS)
    add("SD_2_glide", default=0.05, group=ARPEGGIATOR)
    add("SD_2_velocity_glide_time", 0, 999, 30, kind=INTEGER, group=ARPEGGIATOR)
    add("ARP_2_is_on", default=1, kind=SWITCH)
    add("ARP_2_is_seq", default=0, kind=SWITCH)
    for step in range(16):
        add(f"ARP_2_step_{step}", default=0, kind=SWITCH, group=ARPEGGIATOR)
        add(f"ARP_2_tune_{step}", -48, 48, 0, kind=INTEGER, group=ARPEGGIATOR)
        add(f"ARP_2_velocity_{step}", default=0.85, group=ARPEGGIATOR)
    add("ARP_2_shuffle", 0, 15, 0, kind=INTEGER, group=ARPEGGIATOR)
    add("ARP_2_step_offset", 0, 15, 0, kind=INTEGER, group=ARPEGGIATOR)
    add("ARP_2_connect", default=0, kind=SWITCH, group=ARPEGGIATOR)
    add("ARP_2_fine_offset", -5, 5, 0, kind=INTEGER, group=ARPEGGIATOR)
    add("ARP_2_speed_multi", -15, 15, 0, kind=INTEGER)
    add("SD_2_sync", default=1, kind=SWITCH)
    add("SD_2_speed", 20.0, 1000.0, 128.0)
    add("SD_2_octave_offset", -2, 2, 0, kind=INTEGER)
    add("SD_2_arp_note_offset", 0, 12, 0, kind=INTEGER)
    return table


TABLE = build_table()

# ---------------------------------------------------------------------------
# Units and names.

SINE, SQUARE, SAW, NOISE = 0.0, 1.0, 2.0, 3.0
LOW_PASS, HIGH_PASS, BAND_PASS, OPEN = 1, 2, 3, 5

# Echo times: indices into the engine's note-length table.
ECHO_16TH, ECHO_8TH_TRIPLET, ECHO_8TH, ECHO_QUARTER, ECHO_DOTTED_QUARTER = 8, 9, 10, 11, 12

# LFO and MFO speeds: indices into the engine's table of bars per cycle (a bar is 2 s at 120 bpm).
LFO_8_BARS, LFO_4_BARS, LFO_2_BARS, LFO_1_BAR = 2, 3, 5, 6
LFO_QUARTER, LFO_8TH, LFO_12TH, LFO_16TH = 10, 11, 12, 13


def time_value(milliseconds):
    """The engine maps 0..1 onto 1..5000 ms exponentially."""
    return math.log((max(milliseconds, 1.0) - 1.0) / 4999.0 * (math.e ** 4 - 1.0) + 1.0) / 4.0


# The ladder's corner sits an octave below the frequency its cutoff parameter names.
CORNER_TO_CUTOFF = 2.0


def cutoff_value(corner):
    """The engine maps 0..1 onto 35..22000 Hz exponentially; recipes give the corner they want."""
    frequency = min(max(corner * CORNER_TO_CUTOFF, 35.0), 22000.0)
    return math.log((frequency - 35.0) / 21965.0 * (math.e ** 4 - 1.0) + 1.0) / 4.0


# ---------------------------------------------------------------------------
# Programs.


class Program:
    """A sound under construction: parameter values and modulation amounts by persistent name.

    Envelope times are in milliseconds (attack, decay, sustain level, release), cutoffs in Hz,
    oscillator and step tunes in semitones; everything else in the parameter's own range.
    """

    def __init__(self, name):
        self.name = name
        self.values = {}
        self.modulations = {}
        # Per morph group: (slider position, right side picked, left copy, right copy).
        self.morphs = {}
        # The house baseline: playable from the first key, no glide, lightly driven, a touch of room.
        self.set("ARP_2_is_on", 0)
        self.set("SD_2_glide", 0.0)
        self.fx(drive=0.15, chorus=0.15, room=0.45, wet=0.15, width=0.6)
        # Half of the signal past the band EQ: its bands, tuned an octave below
        # their upper edges, scoop the mids; blended with the dry signal the
        # response stays within a few dB and a recipe's band moves still show.
        self.set("EQ_2_mix", 0.5)

    def copy(self):
        twin = Program(self.name)
        twin.values, twin.modulations = dict(self.values), dict(self.modulations)
        return twin

    def set(self, name, value):
        parameter = TABLE[name]
        if not parameter.low <= value <= parameter.high:
            raise ValueError(f"{self.name}: {name}={value} outside {parameter.low}..{parameter.high}")
        if parameter.kind != FLOAT and value != int(value):
            raise ValueError(f"{self.name}: {name}={value} is not a whole number")
        self.values[name] = value

    def set_modulation(self, name, amount):
        if TABLE[name].modulation is None or not -1.0 <= amount <= 1.0:
            raise ValueError(f"{self.name}: no modulation amount {amount} for {name}")
        self.modulations[name] = amount

    def value(self, name):
        return self.values.get(name, TABLE[name].default)

    def modulation(self, name):
        return self.modulations.get(name, TABLE[name].modulation)

    def envelope(self, number, attack, decay, sustain, release, shape=None):
        """shape -1..1 bends every segment from an S-curve towards a late exponential rise."""
        self.set(f"ENV_{number}_attack", time_value(attack))
        self.set(f"ENV_{number}_decay", time_value(decay))
        self.set(f"ENV_{number}_sustain", sustain)
        self.set(f"ENV_{number}_release", time_value(release))
        if shape is not None:
            self.set(f"ENV_{number}_shape", shape)

    # -- oscillators --------------------------------------------------------

    def osc(self, number, wave=None, tune=None, fm=None, sync=None, lfo=None, lfo_depth=None):
        """Oscillator 1..3. Only 2 and 3 have a tune and a hard sync to 1 (1's sync restarts it per note);
        lfo lets the LFO of the same number move 2's and 3's tune (1's phase) by lfo_depth."""
        index = number - 1
        if wave is not None:
            self.set(f"OSC_{index}_wave", wave)
        if tune is not None:
            self.set(f"OSC_{index}_octave", tune)
        if fm is not None:
            self.set(f"OSC_{index}_fm_power", fm)
        if sync is not None:
            self.set("OSC_0_key-sync" if index == 0 else f"OSC_{index}_sync", int(sync))
        if lfo is not None:
            self.set(f"OSC_{index}_is_lfo_mod", int(lfo))
        if lfo_depth is not None:
            self.set_modulation("OSC_0_master_shift" if index == 0 else f"OSC_{index}_octave", lfo_depth)

    def fm(self, ratio=None, swing=None, shape=None, sync=None):
        """The modulator runs at ratio (2.01..8.01) times oscillator 1; sync limits it to whole cycles."""
        if ratio is not None:
            self.set("OSC_0_fm_multi", (ratio - 2.01) / 6.0)
        if swing is not None:
            self.set("OSC_0_fm_swing", swing)
        if shape is not None:
            self.set("OSC_0_fm_phase", shape)
        if sync is not None:
            self.set("OSC_0_sync", int(sync))

    # -- filters ------------------------------------------------------------

    def lane(self, stage, osc, level, envelope=None):
        """Input level of oscillator osc's lane into filter stage 1..3. In stages 2 and 3 a positive level
        takes the lane from the stage before, a negative one the raw oscillator. envelope: (a, d, s, r)."""
        self.set(f"FLT_{stage - 1}_input_sustain_{osc - 1}", level)
        if envelope is not None:
            self.set(f"FLT_{stage - 1}_input_hold_{osc - 1}", 0)
            self.envelope(100 + 3 * (stage - 1) + (osc - 1), *envelope)

    def filter(self, stage, kind=None, cutoff=None, reso=None, drive=None, output=None, pan=None, mod_mix=None,
               cutoff_mod=None, reso_mod=None, drive_mod=None, output_mod=None, pan_mod=None):
        """Filter stage 1..3. An *_mod amount switches that modulation on; the source is the stage's
        envelope and LFO blended by mod_mix (-1 envelope only, 1 LFO only)."""
        prefix = f"FLT_{stage - 1}"
        if kind is not None:
            self.set(f"{prefix}_filter_type", kind)
        if cutoff is not None:
            cutoff = cutoff_value(cutoff)
        for name, value, amount in (("cutoff", cutoff, cutoff_mod), ("resonance", reso, reso_mod),
                                    ("distortion", drive, drive_mod), ("output", output, output_mod),
                                    ("pan", pan, pan_mod)):
            if value is not None:
                self.set(f"{prefix}_{name}", value)
            if amount is not None:
                self.set(f"{prefix}_modulate_{name}", 1)
                self.set_modulation(f"{prefix}_{name}", amount)
        if mod_mix is not None:
            self.set(f"{prefix}_adsr_lfo_mix", mod_mix)

    def filter_env(self, stage, attack, decay, sustain, release, shape=None):
        self.envelope(stage - 1, attack, decay, sustain, release, shape)

    def lfo(self, number, speed, wave=None, phase=None):
        """LFO 1..3: filter stage number's LFO, and oscillator number's when that oscillator asks."""
        self.set(f"LFO_{number - 1}_speed", speed)
        if wave is not None:
            self.set(f"LFO_{number - 1}_wave", wave)
        if phase is not None:
            self.set(f"LFO_{number - 1}_phase", phase)

    # -- output -------------------------------------------------------------

    def amp(self, attack, decay, sustain, release, shape=None):
        self.envelope(3, attack, decay, sustain, release, shape)

    def eq(self, band, gain, envelope=None):
        """Band 1..7 (from 21, 82, 165, 330, 660, 1320 and 2640 Hz up); 0.5 is the plain level.
        envelope (a, d, s, r) moves the band's level from each note on."""
        self.set(f"EQ_2_velocity_{band - 1}", gain)
        if envelope is not None:
            self.set(f"EQ_2_hold_{band - 1}", 0)
            self.envelope(200 + band - 1, *envelope)

    def fx(self, mix=None, chorus=None, chorus_pan=None, echo=None, echo_time=None, echo_pan=None, room=None,
           width=None, wet=None, drive=None, volume=None, eq_reso=None):
        """mix blends the whole effect chain (drive, chorus, echo, reverb) with the dry signal."""
        for name, value in (("SD_2_effect_bypass", mix), ("CHR_2_modulation", chorus), ("CHR_2_pan", chorus_pan),
                            ("SD_2_delay", echo), ("SD_2_delay_reflexion", echo_time), ("SD_2_delay_pan", echo_pan),
                            ("VERB_2_room", room), ("VERB_2_width", width), ("VERB_2_dry-wet", wet),
                            ("SD_2_distortion", drive), ("SD_2_volume", volume), ("SD_2_shape", eq_reso)):
            if value is not None:
                self.set(name, value)

    def glide(self, amount, legato=False):
        """amount 1 glides for half a second; legato slides overlapping keys without a new attack."""
        self.set("SD_2_glide", amount)
        if legato:
            self.set("ARP_2_connect", 1)

    def octave(self, offset):
        self.set("SD_2_octave_offset", offset)

    # -- arpeggiator --------------------------------------------------------

    def arp(self, pattern, speed=0, shuffle=0, connect=False):
        """pattern: 16 sixteenth steps, each None (off) or (semitones, velocity); speed -1 halves the rate."""
        if len(pattern) != 16:
            raise ValueError(f"{self.name}: a pattern has 16 steps")
        self.set("ARP_2_is_on", 1)
        for step, entry in enumerate(pattern):
            tune, velocity = entry if entry is not None else (0, 0.85)
            self.set(f"ARP_2_step_{step}", int(entry is not None))
            self.set(f"ARP_2_tune_{step}", tune)
            self.set(f"ARP_2_velocity_{step}", velocity)
        self.set("ARP_2_speed_multi", speed)
        self.set("ARP_2_shuffle", shuffle)
        self.set("ARP_2_connect", int(connect))

    # -- morphing -----------------------------------------------------------

    def morph(self, group, position, left, right, right_side=False, mfo=None):
        """Gives a morph group two different copies; call it last. left and right are recipes applied to
        copies of the sound so far and may only touch the group's members. The slider stands at position;
        switches and whole numbers come from the side picked by right_side. mfo (speed, wave) lets the
        group's MFO move the slider."""
        sides = []
        for side_recipe in (left, right):
            side = self.copy()
            side_recipe(side)
            for name in set(side.values) | set(side.modulations) | set(self.values) | set(self.modulations):
                changed = side.value(name) != self.value(name) or side.modulation(name) != self.modulation(name)
                if changed and TABLE[name].group != group:
                    raise ValueError(f"{self.name}: {name} is no member of morph group {group}")
            sides.append(side)
        self.morphs[group] = (position, right_side, sides[0], sides[1])
        self.set(f"SD_2_morph_state_{group}", position)
        self.set(f"SD_2_morph_switch_state_{group}", int(right_side))
        if mfo is not None:
            speed, wave = mfo
            self.set(f"MFO_{group}_speed", speed)
            self.set(f"MFO_{group}_wave", wave)
            self.set(f"SD_2_is_morph_modulated_{group}", 1)

    # -- writing ------------------------------------------------------------

    def side(self, group, right):
        if group in self.morphs:
            return self.morphs[group][3 if right else 2]
        return self

    def resolved(self):
        """The root's values: each group's members blended (floats) or picked (the rest) from its copies,
        as the plug-in itself does when it loads the program."""
        values, modulations = dict(self.values), dict(self.modulations)
        for group, (position, right_side, left, right) in self.morphs.items():
            for parameter in TABLE.values():
                if parameter.group != group:
                    continue
                name = parameter.name
                if parameter.kind == FLOAT:
                    values[name] = (1 - position) * left.value(name) + position * right.value(name)
                    if parameter.modulation is not None:
                        modulations[name] = ((1 - position) * left.modulation(name)
                                             + position * right.modulation(name))
                else:
                    values[name] = (right if right_side else left).value(name)
        return values, modulations


def attributes(values, modulations, group=None):
    """Attributes for the parameters (of one group, or all) that differ from their defaults, in program order."""
    out = []
    for parameter in TABLE.values():
        if group is not None and parameter.group != group:
            continue
        # Compared as written, so that a blend off by a rounding error stays out.
        text = number(values.get(parameter.name, parameter.default), parameter.kind)
        if float(text) != parameter.default:
            out.append((parameter.name, text))
        amount = modulations.get(parameter.name)
        if amount is not None and float(number(amount, FLOAT)) != parameter.modulation:
            out.append((parameter.name + "_mod", number(amount, FLOAT)))
    return out


def number(value, kind):
    if kind != FLOAT:
        return str(int(value))
    text = f"{value:.6f}".rstrip("0").rstrip(".")
    return "0" if text in ("", "-0") else text


def element(tag, attribute_list, indent):
    if not attribute_list:
        return f"{indent}<{tag}/>"
    inner = "\n" + indent + " " * (len(tag) + 2)
    return f"{indent}<{tag} " + inner.join(f'{name}="{value}"' for name, value in attribute_list) + "/>"


def document(program):
    values, modulations = program.resolved()
    root = attributes(values, modulations)
    for group in range(4):
        root += [(f"left_morph_source_{group}", "USER"), (f"right_morph_source_{group}", "USER")]
    children = []
    for group in range(4):
        for right in (False, True):
            side = program.side(group, right)
            tag = ("RightMorphData_" if right else "LeftMorphData_") + str(group)
            children.append(element(tag, attributes(side.values, side.modulations, group), "  "))
    head = element("PROJECT-1.0", root, "")[:-2] + ">"
    return '<?xml version="1.0" encoding="UTF-8"?>\n\n' + head + "\n" + "\n".join(children) + "\n</PROJECT-1.0>\n"


RECIPES = []


def recipe(bank, name=None):
    """Registers the decorated function as the recipe of a program; bank None is the factory default."""
    def register(function):
        RECIPES.append((bank, name, function))
        return function
    return register


# ---------------------------------------------------------------------------
# Shorthands for recipes.


def pattern(text):
    """Sixteen arpeggiator steps: "." is off, otherwise semitones with "!" for an accent or "_" for a soft step."""
    steps = []
    for token in text.split():
        if token == ".":
            steps.append(None)
        elif token.endswith("!"):
            steps.append((int(token[:-1]), 1.0))
        elif token.endswith("_"):
            steps.append((int(token[:-1]), 0.5))
        else:
            steps.append((int(token), 0.8))
    return steps


def detuned(p, osc, wave, tune, level, stage=1):
    """A free-running oscillator 2 or 3 (no hard sync) at tune semitones from the key."""
    p.osc(osc, wave=wave, tune=tune, sync=False)
    p.lane(stage, osc, level)


def vibrato(p, osc, speed=LFO_12TH, depth=0.008):
    """A gentle pitch wobble on oscillator 2 or 3; the LFO only raises the pitch, so the tune is lowered by
    half its swing to stay centred."""
    p.osc(osc, lfo=True, lfo_depth=depth, tune=p.value(f"OSC_{osc - 1}_octave") - depth * 18.0)
    p.lfo(osc, speed)


# ---------------------------------------------------------------------------
# The factory default: a fresh instance plays this.


@recipe(None)
def factory_default(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.7)
    p.filter(1, LOW_PASS, cutoff=1800, reso=0.25, cutoff_mod=0.25)
    p.filter_env(1, 5, 400, 0.3, 300)
    p.amp(4, 300, 0.75, 250)
    p.fx(chorus=0.2, wet=0.18, volume=0.45)


# ---------------------------------------------------------------------------
# Bank A: basses.


@recipe("A", "Deep Sub Bass")
def _(p):
    p.octave(-1)
    p.osc(1, wave=SINE)
    p.lane(1, 1, 0.9)
    detuned(p, 2, SINE, 12, 0.2)
    p.filter(1, LOW_PASS, cutoff=260, reso=0.1)
    p.amp(2, 200, 0.85, 120)
    p.fx(mix=0.3, chorus=0.0, volume=0.36)


@recipe("A", "Acid Squelch Bass")
def _(p):
    p.octave(-1)
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.7)
    p.filter(1, LOW_PASS, cutoff=280, reso=0.82, drive=0.3, cutoff_mod=0.6)
    p.filter_env(1, 1, 180, 0.1, 100)
    p.amp(2, 250, 0.6, 80)
    p.glide(0.12, legato=True)
    p.fx(drive=0.35, chorus=0.0, wet=0.08, volume=0.4)


@recipe("A", "Detuned Drift Bass")
def _(p):
    p.octave(-1)
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.5)
    detuned(p, 2, SAW, 0.18, 0.5)
    detuned(p, 3, SAW, -12.1, 0.35)
    p.filter(1, LOW_PASS, cutoff=700, reso=0.15, mod_mix=1.0, cutoff_mod=0.15)
    p.lfo(1, LFO_2_BARS)
    p.amp(5, 100, 1.0, 150)
    p.fx(chorus=0.3, volume=0.34)


@recipe("A", "Sync Growl Bass")
def _(p):
    p.octave(-1)
    p.osc(1, wave=SQUARE)
    p.lane(1, 1, 0.3)
    p.osc(2, wave=SAW, tune=12, lfo=True, lfo_depth=0.3)
    p.lfo(2, LFO_QUARTER)
    p.lane(1, 2, 0.6)
    p.filter(1, LOW_PASS, cutoff=1500, reso=0.3, drive=0.4)
    p.amp(3, 200, 0.8, 100)
    p.fx(drive=0.3, chorus=0.0, volume=0.4)


@recipe("A", "Round Pluck Bass")
def _(p):
    p.octave(-1)
    p.osc(1, wave=SQUARE)
    p.lane(1, 1, 0.7)
    detuned(p, 2, SINE, -12, 0.5)
    p.filter(1, LOW_PASS, cutoff=350, reso=0.2, cutoff_mod=0.5)
    p.filter_env(1, 1, 150, 0.0, 100)
    p.amp(1, 450, 0.0, 100)
    p.fx(chorus=0.0, wet=0.1, volume=0.38)


@recipe("A", "FM Punch Bass")
def _(p):
    p.octave(-1)
    p.osc(1, wave=SINE, fm=0.8)
    p.fm(ratio=3.0, sync=True)
    p.lane(1, 1, 0.8)
    p.filter(1, LOW_PASS, cutoff=1200, reso=0.1)
    p.amp(1, 400, 0.5, 100)
    p.fx(chorus=0.0, wet=0.08, volume=0.37)


@recipe("A", "Wobble Bass")
def _(p):
    p.octave(-1)
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.6)
    detuned(p, 2, SQUARE, -12, 0.5)
    p.filter(1, LOW_PASS, cutoff=220, reso=0.55, drive=0.3, mod_mix=1.0, cutoff_mod=0.55)
    p.lfo(1, LFO_8TH)
    p.amp(3, 100, 1.0, 120)
    p.fx(drive=0.3, chorus=0.0, volume=0.31)


@recipe("A", "Rubber Glide Bass")
def _(p):
    p.octave(-1)
    p.osc(1, wave=0.5)
    p.lane(1, 1, 0.9)
    p.filter(1, LOW_PASS, cutoff=600, reso=0.45, cutoff_mod=0.35)
    p.filter_env(1, 1, 250, 0.2, 150)
    p.amp(2, 300, 0.7, 120)
    p.glide(0.25, legato=True)
    p.fx(chorus=0.0, wet=0.1, volume=0.33)


@recipe("A", "Distorted Grit Bass")
def _(p):
    p.octave(-1)
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.8)
    detuned(p, 2, SAW, 12.05, 0.4)
    p.filter(1, LOW_PASS, cutoff=900, reso=0.3, drive=0.7)
    p.eq(1, 0.7)
    p.eq(2, 0.7)
    p.eq(6, 0.6)
    p.amp(2, 200, 0.8, 90)
    p.fx(drive=0.6, chorus=0.0, wet=0.05, volume=0.25)


@recipe("A", "Hollow Band Bass")
def _(p):
    p.octave(-1)
    p.osc(1, wave=SQUARE)
    p.lane(1, 1, 0.9)
    p.filter(1, BAND_PASS, cutoff=450, reso=0.5)
    p.amp(2, 250, 0.5, 100)
    p.fx(chorus=0.1, volume=0.6)


# ---------------------------------------------------------------------------
# Bank A: leads.


@recipe("A", "Screaming Saw Lead")
def _(p):
    p.octave(1)
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.6)
    detuned(p, 2, SAW, 12.08, 0.45)
    vibrato(p, 2, speed=LFO_12TH, depth=0.006)
    p.filter(1, LOW_PASS, cutoff=3200, reso=0.55, drive=0.4)
    p.amp(5, 200, 0.85, 200)
    p.glide(0.08, legato=True)
    p.fx(echo=0.3, echo_time=ECHO_8TH, wet=0.2, volume=0.81)


@recipe("A", "Whistle Sine Lead")
def _(p):
    p.octave(1)
    p.osc(1, wave=SINE)
    detuned(p, 2, SINE, 0.0, 0.8)
    vibrato(p, 2)
    p.filter(1, OPEN)
    p.amp(40, 100, 0.9, 300)
    p.glide(0.1, legato=True)
    p.fx(chorus=0.0, room=0.6, wet=0.3, volume=0.54)


@recipe("A", "Chip Square Lead")
def _(p):
    p.osc(1, wave=SQUARE, sync=True)
    p.lane(1, 1, 0.5)
    p.filter(1, OPEN)
    p.amp(1, 50, 0.8, 30)
    p.fx(drive=0.0, chorus=0.0, echo=0.25, echo_time=ECHO_8TH_TRIPLET, wet=0.05, volume=0.68)


@recipe("A", "Hard Sync Lead")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.3)
    p.osc(2, wave=SAW, tune=17)
    p.lane(1, 2, 0.7)
    p.filter(1, LOW_PASS, cutoff=3500, reso=0.2, cutoff_mod=0.3)
    p.filter_env(1, 1, 600, 0.4, 300)
    p.amp(3, 300, 0.8, 200)
    p.fx(echo=0.2, echo_time=ECHO_QUARTER, volume=0.67)


@recipe("A", "Fifth Stack Lead")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.55)
    detuned(p, 2, SAW, 7.03, 0.4)
    detuned(p, 3, SAW, 12.0, 0.3)
    p.filter(1, LOW_PASS, cutoff=2600, reso=0.35)
    p.amp(8, 250, 0.8, 250)
    p.glide(0.15, legato=True)
    p.fx(chorus=0.5, wet=0.2, volume=0.71)


@recipe("A", "Nasal Band Lead")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.8)
    p.filter(1, BAND_PASS, cutoff=1200, reso=0.6)
    p.amp(10, 200, 0.8, 200)
    p.fx(echo=0.2, echo_time=ECHO_8TH, volume=0.86)


@recipe("A", "Portamento Lead")
def _(p):
    p.osc(1, wave=SQUARE)
    p.lane(1, 1, 0.5)
    detuned(p, 2, SAW, 0.1, 0.5)
    p.filter(1, LOW_PASS, cutoff=1600, reso=0.35)
    p.amp(5, 300, 0.85, 300)
    p.glide(0.35, legato=True)
    p.fx(echo=0.35, echo_time=ECHO_DOTTED_QUARTER, wet=0.2, volume=0.46)


@recipe("A", "Wah Lead")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.8)
    p.filter(1, BAND_PASS, cutoff=600, reso=0.55, mod_mix=1.0, cutoff_mod=0.4)
    p.lfo(1, LFO_QUARTER)
    p.amp(5, 200, 0.9, 150)
    p.fx(volume=0.7)


@recipe("A", "Octave Square Lead")
def _(p):
    p.osc(1, wave=SQUARE)
    p.lane(1, 1, 0.55)
    detuned(p, 2, SQUARE, -12, 0.45)
    p.filter(1, LOW_PASS, cutoff=2500, reso=0.15)
    p.amp(4, 200, 0.8, 150)
    p.fx(chorus=0.4, volume=0.31)


@recipe("A", "Breathy Flute Lead")
def _(p):
    p.osc(1, wave=SINE)
    detuned(p, 2, 0.3, 0.0, 0.7)
    vibrato(p, 2, speed=LFO_12TH, depth=0.006)
    p.osc(3, wave=NOISE)
    p.lane(1, 3, 0.08)
    p.filter(1, LOW_PASS, cutoff=3000, reso=0.1)
    p.amp(80, 200, 0.85, 250)
    p.fx(room=0.55, wet=0.25, volume=0.3)


# ---------------------------------------------------------------------------
# Bank A: keys and plucks.


@recipe("A", "Glass Pluck")
def _(p):
    p.octave(1)
    p.osc(1, wave=SINE, fm=0.7)
    p.fm(ratio=4.41, sync=False)
    p.lane(1, 1, 0.8)
    p.filter(1, LOW_PASS, cutoff=8000, reso=0.1)
    p.amp(1, 600, 0.0, 600)
    p.fx(room=0.7, wet=0.35, volume=0.69)


@recipe("A", "Nylon Pluck")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.8)
    p.filter(1, LOW_PASS, cutoff=400, reso=0.1, cutoff_mod=0.65)
    p.filter_env(1, 1, 220, 0.0, 150)
    p.amp(1, 700, 0.0, 300)
    p.fx(wet=0.2, volume=0.42)


@recipe("A", "Marimba Pluck")
def _(p):
    p.osc(1, wave=SINE)
    p.lane(1, 1, 0.8)
    p.osc(2, wave=SINE, tune=24, sync=False)
    p.lane(1, 2, 0.5, envelope=(1, 60, 0.0, 50))
    p.filter(1, OPEN)
    p.amp(1, 300, 0.0, 200)
    p.fx(chorus=0.0, wet=0.15, volume=0.37)


@recipe("A", "Harp Pluck")
def _(p):
    p.osc(1, wave=0.35)
    p.lane(1, 1, 0.8)
    p.filter(1, LOW_PASS, cutoff=1200, reso=0.1, cutoff_mod=0.4)
    p.filter_env(1, 1, 500, 0.1, 800)
    p.amp(1, 1200, 0.0, 1200)
    p.fx(room=0.75, wet=0.35, volume=0.29)


@recipe("A", "Kalimba Pluck")
def _(p):
    p.octave(1)
    p.osc(1, wave=SINE, fm=0.5)
    p.fm(ratio=4.0, sync=False)
    p.lane(1, 1, 0.8)
    p.filter(1, LOW_PASS, cutoff=5000)
    p.amp(1, 450, 0.0, 400)
    p.fx(room=0.5, wet=0.25, volume=0.71)


@recipe("A", "Muted Pluck")
def _(p):
    p.osc(1, wave=SQUARE)
    p.lane(1, 1, 0.8)
    p.filter(1, LOW_PASS, cutoff=500, reso=0.2)
    p.amp(1, 90, 0.0, 60)
    p.fx(chorus=0.0, wet=0.08, volume=0.84)


@recipe("A", "Resonant Drop Pluck")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.6)
    p.filter(1, LOW_PASS, cutoff=250, reso=0.85, cutoff_mod=0.8)
    p.filter_env(1, 1, 300, 0.0, 200)
    p.amp(1, 400, 0.0, 200)
    p.fx(echo=0.25, echo_time=ECHO_8TH, volume=0.31)


@recipe("A", "Noise Snap Pluck")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.6)
    p.osc(3, wave=NOISE)
    p.lane(1, 3, 0.5, envelope=(1, 25, 0.0, 20))
    p.filter(1, LOW_PASS, cutoff=3000, reso=0.15)
    p.amp(1, 180, 0.0, 120)
    p.fx(wet=0.12, volume=0.8)


@recipe("A", "Soft Electric Piano")
def _(p):
    p.osc(1, wave=SINE, fm=0.35)
    p.fm(ratio=8.0, sync=False)
    p.lane(1, 1, 0.8)
    p.filter(1, LOW_PASS, cutoff=4000)
    # The top bands bark at the strike and mellow while the note rings.
    p.eq(6, 0.6, envelope=(1, 250, 0.3, 300))
    p.eq(7, 0.6, envelope=(1, 150, 0.2, 300))
    p.amp(2, 1500, 0.25, 400)
    p.fx(chorus=0.45, wet=0.2, volume=0.29)


@recipe("A", "Drawbar Organ")
def _(p):
    p.osc(1, wave=SINE)
    p.lane(1, 1, 0.5)
    detuned(p, 2, SINE, 12, 0.4)
    detuned(p, 3, SINE, 19, 0.3)
    p.filter(1, OPEN)
    p.amp(3, 50, 1.0, 40)
    p.fx(chorus=0.7, volume=0.33)


@recipe("A", "Funky Snap Keys")
def _(p):
    p.osc(1, wave=1.4)
    p.lane(1, 1, 0.8)
    p.filter(1, LOW_PASS, cutoff=1400, reso=0.45, output=0.0, cutoff_mod=0.4)
    p.filter_env(1, 1, 120, 0.1, 80)
    # The second stage thins out the first: a bright, nasal, quickly closing tone.
    p.lane(2, 1, 1.0)
    p.filter(2, HIGH_PASS, cutoff=500, reso=0.3)
    p.amp(1, 250, 0.2, 60)
    p.fx(chorus=0.0, wet=0.08, volume=0.65)


@recipe("A", "Brass Stab")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.6)
    detuned(p, 2, SAW, 0.12, 0.5)
    p.filter(1, LOW_PASS, cutoff=500, reso=0.15, cutoff_mod=0.5)
    p.filter_env(1, 60, 400, 0.35, 200)
    p.amp(20, 300, 0.7, 150)
    p.fx(wet=0.2, volume=0.35)


# ---------------------------------------------------------------------------
# Bank A: pads and drones.


@recipe("A", "Warm Saw Pad")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.5)
    detuned(p, 2, SAW, 0.12, 0.5)
    detuned(p, 3, SAW, -0.1, 0.4)
    p.filter(1, LOW_PASS, cutoff=1400, reso=0.15)
    p.amp(900, 1000, 0.85, 1500)
    p.fx(chorus=0.6, room=0.8, wet=0.35, volume=0.4)


@recipe("A", "Dark Drone")
def _(p):
    p.octave(-1)
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.6)
    detuned(p, 2, SQUARE, -12, 0.6)
    p.filter(1, LOW_PASS, cutoff=350, reso=0.4, mod_mix=1.0, cutoff_mod=0.3)
    p.lfo(1, LFO_8_BARS)
    p.amp(1500, 500, 1.0, 3000)
    p.fx(room=0.9, wet=0.4, volume=0.23)


@recipe("A", "Breathing Noise Pad")
def _(p):
    p.osc(1, wave=SINE)
    p.lane(1, 1, 0.5)
    p.osc(3, wave=NOISE)
    p.lane(1, 3, 0.4)
    p.filter(1, BAND_PASS, cutoff=900, reso=0.5, mod_mix=1.0, cutoff_mod=0.5)
    p.lfo(1, LFO_2_BARS)
    p.amp(1200, 1000, 1.0, 2000)
    p.fx(chorus=0.4, room=0.8, wet=0.35, volume=0.38)


@recipe("A", "Choir Vowel Pad")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.7)
    p.filter(1, BAND_PASS, cutoff=700, reso=0.6)
    # Stages 2 and 3 take the raw oscillator: three formants side by side.
    p.lane(2, 1, -0.6)
    p.filter(2, BAND_PASS, cutoff=1150, reso=0.6)
    p.lane(3, 1, -0.4)
    p.filter(3, BAND_PASS, cutoff=2600, reso=0.6)
    p.amp(400, 500, 0.9, 900)
    p.fx(chorus=0.5, room=0.7, wet=0.3, volume=0.74)


@recipe("A", "Shimmer Pad")
def _(p):
    p.osc(1, wave=SINE)
    p.lane(1, 1, 0.5)
    detuned(p, 2, SINE, 12.05, 0.4)
    detuned(p, 3, SINE, 19.0, 0.3)
    p.filter(1, OPEN)
    p.amp(1200, 1000, 0.9, 2500)
    p.fx(chorus=0.7, echo=0.35, echo_time=ECHO_QUARTER, room=0.95, wet=0.5, volume=0.44)


@recipe("A", "Bowed Drone")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.7)
    detuned(p, 2, SAW, 0.0, 0.3)
    vibrato(p, 2, speed=LFO_16TH, depth=0.004)
    p.filter(1, LOW_PASS, cutoff=450, reso=0.5, cutoff_mod=0.45)
    p.filter_env(1, 2000, 1000, 0.7, 2000)
    p.amp(800, 1000, 1.0, 2000)
    p.fx(room=0.8, wet=0.3, volume=0.45)


@recipe("A", "Sub Rumble Drone")
def _(p):
    p.octave(-1)
    p.osc(1, wave=SINE)
    p.lane(1, 1, 0.8)
    p.osc(3, wave=NOISE)
    p.lane(1, 3, 0.6)
    p.filter(1, LOW_PASS, cutoff=160, reso=0.35)
    p.amp(700, 1000, 1.0, 2500)
    p.fx(room=0.9, wet=0.3, volume=0.2)


@recipe("A", "String Swell")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.5)
    detuned(p, 2, SAW, 0.2, 0.5)
    p.filter(1, LOW_PASS, cutoff=3000, reso=0.1)
    p.filter(2, HIGH_PASS, cutoff=200)
    p.eq(7, 0.7)
    p.eq(1, 0.3)
    p.amp(600, 1000, 0.9, 1200)
    p.fx(chorus=0.8, room=0.7, wet=0.3, volume=0.48)


@recipe("A", "Pulse Tremolo Pad")
def _(p):
    p.osc(1, wave=SQUARE)
    p.lane(1, 1, 0.5)
    detuned(p, 2, SAW, 7.02, 0.4)
    p.filter(1, LOW_PASS, cutoff=1800, reso=0.2, mod_mix=1.0, output=0.3, output_mod=0.9)
    p.lfo(1, LFO_8TH, wave=0.6)
    p.amp(300, 500, 0.9, 800)
    p.fx(chorus=0.3, room=0.6, wet=0.25, volume=0.41)


# ---------------------------------------------------------------------------
# Bank A: arpeggios (each step a sixteenth at speed 0).


@recipe("A", "Octave Bounce Arp")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.7)
    p.filter(1, LOW_PASS, cutoff=1800, reso=0.3)
    p.amp(1, 150, 0.1, 100)
    p.arp(pattern("0! 12 0 12_ 0! 12 0 12_ 0! 12 0 12_ 0! 12 0 12_"))
    p.fx(echo=0.2, echo_time=ECHO_8TH_TRIPLET, volume=0.75)


@recipe("A", "Minor Triad Arp")
def _(p):
    p.osc(1, wave=SQUARE)
    p.lane(1, 1, 0.7)
    p.filter(1, LOW_PASS, cutoff=1400, reso=0.25, cutoff_mod=0.3)
    p.filter_env(1, 1, 100, 0.0, 80)
    p.amp(1, 180, 0.15, 100)
    p.arp(pattern("0! 3 7 12 7 3 0 3 0! 3 7 12 15 12 7 3"))
    p.fx(wet=0.2, volume=0.43)


@recipe("A", "Major Seven Arp")
def _(p):
    p.osc(1, wave=SINE, fm=0.3)
    p.fm(ratio=5.0, sync=False)
    p.lane(1, 1, 0.8)
    p.filter(1, LOW_PASS, cutoff=5000)
    p.amp(1, 250, 0.1, 300)
    p.arp(pattern("0! 4 7 11 12! 11 7 4 0! 4 7 11 12! 16 19 23"))
    p.fx(room=0.7, wet=0.3, volume=0.37)


@recipe("A", "Trance Gate Arp")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.5)
    detuned(p, 2, SAW, 0.15, 0.5)
    detuned(p, 3, SAW, 12.1, 0.3)
    p.filter(1, LOW_PASS, cutoff=2500, reso=0.2, output=1.0)
    p.amp(1, 150, 0.0, 80)
    p.arp(pattern("0! . 0 0 0! . 0 . 0! 0 . 0 0! . 0 0"))
    p.fx(chorus=0.4, room=0.7, wet=0.25, volume=0.72)


@recipe("A", "Acid Line Sequence")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.7)
    p.filter(1, LOW_PASS, cutoff=350, reso=0.8, drive=0.3, cutoff_mod=0.5)
    p.filter_env(1, 1, 140, 0.05, 80)
    p.amp(1, 200, 0.5, 60)
    p.arp(pattern("0! 0_ 12 0 . 0 15! 0_ 0! 12_ 0 10 0_ 3! . 7"), connect=True)
    p.glide(0.1)
    p.octave(-1)
    p.fx(drive=0.3, chorus=0.0, wet=0.1, volume=0.44)


@recipe("A", "Dotted Echo Arp")
def _(p):
    p.osc(1, wave=0.7)
    p.lane(1, 1, 0.7)
    p.filter(1, LOW_PASS, cutoff=2000, reso=0.2)
    p.amp(1, 200, 0.0, 150)
    p.arp(pattern("0! . . 7 . . 12 . . . 10 . . . . ."))
    p.fx(echo=0.55, echo_time=ECHO_DOTTED_QUARTER, echo_pan=-0.4, room=0.6, wet=0.2, volume=0.47)


@recipe("A", "Shuffle Funk Arp")
def _(p):
    p.osc(1, wave=SQUARE)
    p.lane(1, 1, 0.7)
    p.filter(1, BAND_PASS, cutoff=1100, reso=0.35, cutoff_mod=0.3)
    p.filter_env(1, 1, 90, 0.0, 60)
    p.amp(1, 130, 0.0, 60)
    p.arp(pattern("0! . 12 0 . 0 10! . 0 7 . 0! 12_ . 3 5"), shuffle=9)
    p.fx(chorus=0.0, wet=0.1, volume=0.88)


@recipe("A", "Rising Sixteenths Arp")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.6)
    detuned(p, 3, SAW, 12.1, 0.3)
    p.filter(1, HIGH_PASS, cutoff=250, reso=0.2, output=0.2)
    p.lane(2, 1, 1.0)
    p.lane(2, 3, 1.0)
    p.filter(2, LOW_PASS, cutoff=1800, reso=0.3, output=1.0, cutoff_mod=0.35)
    p.filter_env(2, 1, 60, 0.0, 50)
    p.amp(1, 100, 0.0, 60)
    p.arp(pattern("0! 2 3 5 7! 8 10 12 14! 15 17 19 20! 22 24 27"))
    p.fx(echo=0.25, echo_time=ECHO_8TH, wet=0.2, volume=0.85)


@recipe("A", "Bell Sequence")
def _(p):
    p.octave(1)
    p.osc(1, wave=SINE, fm=0.6)
    p.fm(ratio=3.53, sync=False)
    p.lane(1, 1, 0.8)
    p.filter(1, OPEN)
    p.amp(1, 500, 0.0, 500)
    p.arp(pattern("0! . . 7 . . 12 . 19 . . 12 . 7 . ."))
    p.fx(echo=0.3, echo_time=ECHO_QUARTER, room=0.8, wet=0.35, volume=0.7)


@recipe("A", "Slow Eighths Arp")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.5)
    detuned(p, 2, SQUARE, -12, 0.4)
    p.filter(1, LOW_PASS, cutoff=900, reso=0.35, cutoff_mod=0.3)
    p.filter_env(1, 5, 300, 0.2, 200)
    p.amp(5, 350, 0.2, 250)
    p.arp(pattern("0! 7 12 7 3 7 10 7 0! 7 12 15 14 12 10 7"), speed=-1)
    p.fx(chorus=0.3, wet=0.2, volume=0.32)


@recipe("A", "Thirty-Second Ripple Arp")
def _(p):
    p.octave(1)
    p.osc(1, wave=SINE)
    p.lane(1, 1, 1.0)
    p.filter(1, OPEN, output=1.0)
    p.amp(1, 60, 0.0, 60)
    p.arp(pattern("0! 7 12 19 24 19 12 7 0! 5 12 17 24 17 12 5"), speed=1)
    p.fx(chorus=0.3, room=0.8, wet=0.35, volume=1.0)


@recipe("A", "Hypnotic Pluck Sequence")
def _(p):
    p.osc(1, wave=1.5)
    p.lane(1, 1, 0.7)
    p.filter(1, LOW_PASS, cutoff=700, reso=0.45, mod_mix=0.0, cutoff_mod=0.45)
    p.filter_env(1, 1, 150, 0.0, 100)
    p.lfo(1, LFO_4_BARS)
    p.amp(1, 220, 0.0, 120)
    p.arp(pattern("0! . . 7 . . 3! . . 10 . . 5! . . 12"))
    p.fx(echo=0.4, echo_time=ECHO_8TH_TRIPLET, wet=0.2, volume=0.57)


# ---------------------------------------------------------------------------
# Bank A: effects.


@recipe("A", "Dub Echo Stab")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.7)
    detuned(p, 2, SAW, 7, 0.55)
    detuned(p, 3, SAW, 10, 0.5)
    p.filter(1, BAND_PASS, cutoff=900, reso=0.3, output=1.0)
    p.amp(1, 160, 0.0, 100)
    p.fx(echo=0.7, echo_time=ECHO_DOTTED_QUARTER, echo_pan=0.3, room=0.7, wet=0.3, volume=1.0)


@recipe("A", "Cathedral Keys")
def _(p):
    p.osc(1, wave=0.25)
    p.lane(1, 1, 0.7)
    p.filter(1, LOW_PASS, cutoff=2500, reso=0.1)
    p.amp(2, 900, 0.3, 1200)
    p.fx(room=1.0, wet=0.6, width=1.0, volume=0.24)


@recipe("A", "Ensemble Chorus Keys")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.6)
    detuned(p, 2, SAW, -0.08, 0.4)
    p.filter(1, LOW_PASS, cutoff=2200, reso=0.1)
    p.amp(30, 600, 0.6, 500)
    p.fx(chorus=1.0, chorus_pan=0.5, wet=0.15, volume=0.61)


@recipe("A", "Panned Echo Lead")
def _(p):
    p.osc(1, wave=SQUARE)
    p.lane(1, 1, 0.6)
    p.filter(1, LOW_PASS, cutoff=2200, reso=0.3, pan=-0.5)
    p.amp(3, 200, 0.6, 150)
    p.fx(echo=0.6, echo_time=ECHO_8TH, echo_pan=0.9, room=0.5, wet=0.15, volume=0.45)


@recipe("A", "Wind Noise Sweep")
def _(p):
    p.osc(1, wave=NOISE)
    p.lane(1, 1, 0.6)
    p.filter(1, BAND_PASS, cutoff=500, reso=0.7, mod_mix=1.0, cutoff_mod=0.6)
    p.lfo(1, LFO_4_BARS, phase=0.75)
    p.amp(800, 1000, 1.0, 2000)
    p.fx(room=0.9, wet=0.4, volume=0.19)


@recipe("A", "Laser Zap")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.6)
    p.filter(1, LOW_PASS, cutoff=150, reso=0.9, cutoff_mod=0.9)
    p.filter_env(1, 1, 120, 0.0, 100)
    p.amp(1, 250, 0.0, 150)
    p.fx(echo=0.45, echo_time=ECHO_16TH, volume=0.4)


@recipe("A", "Ring Mod Robot")
def _(p):
    p.osc(1, wave=SQUARE, fm=1.0)
    p.fm(ratio=5.37, swing=0.4, sync=False)
    p.lane(1, 1, 0.7)
    p.filter(1, LOW_PASS, cutoff=3000, reso=0.2)
    p.amp(2, 200, 0.8, 150)
    p.fx(echo=0.2, echo_time=ECHO_16TH, volume=0.59)


@recipe("A", "Lo-Fi Telephone Keys")
def _(p):
    p.osc(1, wave=SQUARE)
    p.lane(1, 1, 0.7)
    p.filter(1, LOW_PASS, cutoff=3000)
    for band, gain in ((1, 0.05), (2, 0.05), (3, 0.2), (4, 0.8), (5, 0.8), (6, 0.3), (7, 0.05)):
        p.eq(band, gain)
    p.amp(2, 400, 0.5, 200)
    p.fx(drive=1.0, chorus=0.0, wet=0.05, volume=0.17, eq_reso=0.5)


@recipe("A", "Backwards Swell")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.6)
    detuned(p, 2, SAW, 12.1, 0.3)
    p.filter(1, LOW_PASS, cutoff=600, reso=0.3, cutoff_mod=0.5)
    p.filter_env(1, 1200, 50, 0.0, 50, shape=1.0)
    p.amp(1300, 60, 0.0, 60, shape=1.0)
    p.fx(room=0.85, wet=0.45, volume=0.86)


# ---------------------------------------------------------------------------
# Bank B: the morph groups. Each recipe builds a sound, then gives one or more
# groups a left and a right copy that differ, with the slider in between.


@recipe("B", "Dark To Bright Saw")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.7)
    detuned(p, 2, SAW, 0.1, 0.4)
    p.filter(1, LOW_PASS)
    p.amp(5, 300, 0.8, 300)
    p.fx(chorus=0.3, wet=0.2, volume=0.57)
    p.morph(FILTERS, 0.35,
            lambda s: s.filter(1, cutoff=350, reso=0.2),
            lambda s: s.filter(1, cutoff=5000, reso=0.45, drive=0.2))


@recipe("B", "Saw To Square FM")
def _(p):
    p.octave(1)
    p.lane(1, 1, 0.9)
    p.filter(1, LOW_PASS, cutoff=4000, reso=0.1)
    p.amp(2, 800, 0.5, 300)
    p.glide(0.1, legato=True)
    p.fx(echo=0.3, echo_time=ECHO_8TH_TRIPLET, wet=0.2, volume=0.84)
    p.morph(OSCILLATORS, 0.5,
            lambda s: s.osc(1, wave=SAW),
            lambda s: (s.osc(1, wave=SQUARE, fm=0.9), s.fm(ratio=5.0, swing=0.15)))


@recipe("B", "Dry To Space Keys")
def _(p):
    p.osc(1, wave=0.3)
    p.lane(1, 1, 0.7)
    p.filter(1, LOW_PASS, cutoff=900, reso=0.15, cutoff_mod=0.4)
    p.filter_env(1, 1, 400, 0.2, 300)
    p.amp(2, 600, 0.3, 400)
    p.morph(EFFECTS, 0.4,
            lambda s: s.fx(chorus=0.0, echo=0.0, wet=0.05, volume=0.31),
            lambda s: s.fx(chorus=0.6, echo=0.5, echo_time=ECHO_DOTTED_QUARTER, room=0.95, wet=0.6, volume=0.31))


@recipe("B", "Accent Shift Arp")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.7)
    p.filter(1, LOW_PASS, cutoff=1500, reso=0.3, output=1.0)
    p.amp(1, 160, 0.1, 100)
    p.fx(echo=0.2, echo_time=ECHO_8TH, volume=0.88)
    steps = "0 7 12 7 0 7 12 7 0 7 12 7 0 7 12 7"
    p.arp(pattern(steps))
    p.morph(ARPEGGIATOR, 0.5,
            lambda s: s.arp(pattern("0! 7_ 12_ 7_ 0! 7_ 12_ 7_ 0! 7_ 12_ 7_ 0! 7_ 12_ 7_")),
            lambda s: (s.arp(pattern("0_ 7_ 12! 7_ 0_ 7_ 12! 7_ 0_ 7! 12_ 7! 0_ 7_ 12! 7_")), s.glide(0.2)))


@recipe("B", "Vowel Morph Pad")
def _(p):
    p.osc(1, wave=SAW)
    detuned(p, 2, SAW, 0.1, 0.4)
    p.lane(1, 1, 0.7)
    p.lane(2, 1, -0.6)
    p.lane(3, 1, -0.4)
    for stage in (1, 2, 3):
        p.filter(stage, BAND_PASS, reso=0.6)
    p.amp(600, 500, 0.9, 1200)
    p.fx(chorus=0.5, room=0.7, wet=0.3, volume=0.67)

    def vowel(first, second, third):
        return lambda s: (s.filter(1, cutoff=first), s.filter(2, cutoff=second), s.filter(3, cutoff=third))

    p.morph(FILTERS, 0.0, vowel(750, 1200, 2600), vowel(300, 2250, 3100), mfo=(LFO_2_BARS, 0.0))


@recipe("B", "Pluck To Pad")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.5)
    detuned(p, 2, SAW, 0.12, 0.5)
    p.filter(1, LOW_PASS, cutoff=1800, reso=0.2)
    p.morph(EFFECTS, 0.3,
            lambda s: (s.amp(1, 300, 0.0, 200), s.fx(chorus=0.1, wet=0.1, volume=0.42)),
            lambda s: (s.amp(900, 1000, 1.0, 1500), s.fx(chorus=0.7, room=0.85, wet=0.45, volume=0.42)))


@recipe("B", "Sine To Noise Texture")
def _(p):
    p.lane(1, 1, 0.7)
    p.filter(1, LOW_PASS, cutoff=2500, reso=0.3)
    p.amp(300, 500, 0.9, 800)
    p.fx(room=0.8, wet=0.35, volume=0.34)
    p.morph(OSCILLATORS, 0.35,
            lambda s: s.osc(1, wave=SINE),
            lambda s: s.osc(1, wave=NOISE))


@recipe("B", "Sync Sweep Morph")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.25)
    p.osc(2, wave=SAW)
    p.lane(1, 2, 0.65)
    p.filter(1, LOW_PASS, cutoff=4000, reso=0.15)
    p.amp(3, 200, 0.85, 200)
    p.fx(echo=0.2, echo_time=ECHO_8TH, volume=0.53)
    p.morph(OSCILLATORS, 0.0,
            lambda s: s.osc(2, tune=3),
            lambda s: s.osc(2, tune=30), mfo=(LFO_1_BAR, 0.0))


@recipe("B", "Narrow To Wide Lead")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.8)
    p.amp(5, 200, 0.85, 200)
    p.glide(0.08, legato=True)
    p.fx(echo=0.25, echo_time=ECHO_8TH, volume=0.88)
    p.morph(FILTERS, 0.5,
            lambda s: s.filter(1, BAND_PASS, cutoff=800, reso=0.6),
            lambda s: s.filter(1, LOW_PASS, cutoff=4000, reso=0.2))


@recipe("B", "Talking Morph Bass")
def _(p):
    p.octave(-1)
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.8)
    p.lane(2, 1, -0.7)
    p.filter(1, BAND_PASS, reso=0.55)
    p.filter(2, BAND_PASS, reso=0.55)
    # A plain sub under the two moving formants.
    detuned(p, 2, SQUARE, -12, 0.0)
    p.lane(3, 2, -0.5)
    p.filter(3, LOW_PASS, cutoff=200, reso=0.1)
    p.amp(2, 150, 0.9, 100)
    p.fx(drive=0.35, chorus=0.0, volume=0.33)
    p.morph(FILTERS, 0.0,
            lambda s: (s.filter(1, cutoff=300), s.filter(2, cutoff=700)),
            lambda s: (s.filter(1, cutoff=750), s.filter(2, cutoff=1900)), mfo=(LFO_QUARTER, 0.5))


@recipe("B", "Unison To Wide Detune")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.5)
    p.lane(1, 2, 0.45)
    p.lane(1, 3, 0.45)
    p.filter(1, LOW_PASS, cutoff=2000, reso=0.15)
    p.amp(40, 500, 0.85, 600)
    p.fx(chorus=0.2, wet=0.25, volume=0.44)
    p.morph(OSCILLATORS, 0.4,
            lambda s: (s.osc(2, wave=SAW, tune=0.0, sync=False), s.osc(3, wave=SAW, tune=0.0, sync=False)),
            lambda s: (s.osc(2, wave=SAW, tune=0.35, sync=False), s.osc(3, wave=SAW, tune=-12.3, sync=False)))


@recipe("B", "Clean To Crunch")
def _(p):
    p.osc(1, wave=SQUARE)
    p.lane(1, 1, 0.6)
    detuned(p, 2, SAW, -12, 0.4)
    p.filter(1, LOW_PASS, cutoff=1500, reso=0.25)
    p.amp(2, 300, 0.7, 200)
    p.morph(EFFECTS, 0.3,
            lambda s: s.fx(drive=0.0, chorus=0.2, wet=0.15, volume=0.33),
            lambda s: (s.fx(drive=1.0, chorus=0.0, wet=0.05, volume=0.23), s.eq(4, 0.8), s.eq(5, 0.8),
                       s.eq(1, 0.2)))


@recipe("B", "Soft To Hard Arp")
def _(p):
    p.octave(1)
    p.osc(1, wave=0.6)
    p.lane(1, 1, 0.8)
    detuned(p, 2, SAW, 12.06, 0.3)
    p.filter(1, LOW_PASS, cutoff=2000, reso=0.2, output=1.0, cutoff_mod=0.3)
    p.filter_env(1, 1, 200, 0.2, 150)
    p.amp(1, 250, 0.3, 150)
    p.fx(wet=0.25, volume=0.91)
    notes = "0 3 7 10 12 10 7 3 0 3 7 10 12 15 12 10"
    p.arp(pattern(notes), speed=-1)
    # The soft side slides from step to step; the hard side picks each one out.
    p.morph(ARPEGGIATOR, 0.5,
            lambda s: (s.arp(pattern(" ".join(n + "_" for n in notes.split())), speed=-1, connect=True),
                       s.glide(0.3)),
            lambda s: (s.arp(pattern("0! 3_ 7! 10_ 12! 10_ 7! 3_ 0! 3_ 7! 10_ 12! 15_ 12! 10_"), speed=-1),
                       s.glide(0.0)))


@recipe("B", "Near To Far Lead")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.6)
    detuned(p, 2, SQUARE, 12.05, 0.3)
    p.filter(1, LOW_PASS, cutoff=2600, reso=0.3)
    p.amp(4, 250, 0.85, 250)
    p.morph(EFFECTS, 0.5,
            lambda s: s.fx(mix=0.2, volume=0.79),
            lambda s: (s.fx(mix=1.0, echo=0.5, echo_time=ECHO_QUARTER, room=0.9, wet=0.55, volume=0.89),
                       s.eq(1, 0.2), s.eq(2, 0.3)))


@recipe("B", "Hollow To Full FM")
def _(p):
    p.lane(1, 1, 0.75)
    p.filter(1, LOW_PASS, cutoff=3500, reso=0.1)
    p.amp(3, 500, 0.6, 300)
    p.fx(chorus=0.3, wet=0.2, volume=0.31)
    p.morph(OSCILLATORS, 0.5,
            lambda s: (s.osc(1, wave=0.8, fm=0.0), s.fm(ratio=2.01)),
            lambda s: (s.osc(1, wave=SINE, fm=1.0), s.fm(ratio=5.0, shape=0.5)))


@recipe("B", "Short To Long Filter Pluck")
def _(p):
    p.osc(1, wave=SAW)
    p.lane(1, 1, 0.7)
    p.amp(1, 1500, 0.4, 600)
    p.fx(wet=0.2, volume=0.45)
    p.morph(FILTERS, 0.4,
            lambda s: (s.filter(1, LOW_PASS, cutoff=300, reso=0.4, cutoff_mod=0.7), s.filter_env(1, 1, 80, 0.0, 60)),
            lambda s: (s.filter(1, LOW_PASS, cutoff=300, reso=0.4, cutoff_mod=0.7),
                       s.filter_env(1, 1, 1200, 0.3, 800)))


@recipe("B", "Bell To Organ")
def _(p):
    p.lane(1, 1, 0.6)
    p.lane(1, 2, 0.4)
    p.filter(1, OPEN)
    p.amp(2, 1200, 0.5, 800)
    p.fx(chorus=0.4, wet=0.25, volume=0.35)
    p.fm(sync=False)
    p.osc(2, sync=False)
    p.morph(OSCILLATORS, 0.5,
            lambda s: (s.osc(1, wave=SINE, fm=0.7), s.fm(ratio=3.53), s.osc(2, wave=SINE, tune=24.3)),
            lambda s: (s.osc(1, wave=SINE, fm=0.0), s.osc(2, wave=0.4, tune=12)))


@recipe("B", "Evolving Twin Morph Pad")
def _(p):
    p.lane(1, 1, 0.5)
    p.lane(1, 2, 0.5)
    p.filter(1, LOW_PASS, reso=0.3)
    p.amp(1000, 1000, 1.0, 2000)
    p.fx(chorus=0.5, room=0.85, wet=0.4, volume=0.49)
    p.morph(OSCILLATORS, 0.0,
            lambda s: (s.osc(1, wave=SAW), s.osc(2, wave=SAW, tune=0.1, sync=False)),
            lambda s: (s.osc(1, wave=SQUARE), s.osc(2, wave=SINE, tune=7.0, sync=False)), mfo=(LFO_8_BARS, 0.0))
    p.morph(FILTERS, 0.0,
            lambda s: s.filter(1, cutoff=400),
            lambda s: s.filter(1, cutoff=3500), mfo=(LFO_4_BARS, 0.0))


# ---------------------------------------------------------------------------
# Writing.


def is_valid_name(name):
    return bool(name) and all(c.isalnum() and c.isascii() or c in " -" for c in name) and name == name.strip()


def build(name, function):
    program = Program(name)
    function(program)
    return program


def main():
    programs = [(bank, build(name, function)) for bank, name, function in RECIPES]
    names = [program.name.lower() for bank, program in programs if bank is not None]
    if len(names) != len(set(names)):
        sys.exit("program names must be unique across the banks")
    for bank, program in programs:
        if bank is not None and not is_valid_name(program.name):
            sys.exit(f"bad program name: {program.name!r}")

    for bank in ("A", "B"):
        folder = FACTORY / "banks" / bank
        folder.mkdir(parents=True, exist_ok=True)
        for stale in folder.glob("*.svprog"):
            stale.unlink()
    for bank, program in programs:
        path = FACTORY / "factory_default.svprog" if bank is None else FACTORY / "banks" / bank / (
            program.name + ".svprog")
        path.write_text(document(program), encoding="utf-8")
    counts = {bank: sum(1 for b, _ in programs if b == bank) for bank in ("A", "B")}
    print(f"wrote the factory default, {counts['A']} programs in bank A and {counts['B']} in bank B")


if __name__ == "__main__":
    main()
