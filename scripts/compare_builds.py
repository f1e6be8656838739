#!/usr/bin/env python3
"""Renders the same material through two builds and compares their output sample by sample.

Usage: scripts/compare_builds.py OLD_BUILD_DIR NEW_BUILD_DIR [--rate HZ ...] [--jobs N] [--tolerance-db DB]

Each build dir must hold harness/render_harness and plugin/VelkoraMonosynth.clap.
Material, at every rate given (default 44100, 48000 and 96000):
  - the demo phrase (scripts/demo_phrase.sh),
  - every factory program, loaded as the plug-in's state, with a held note and
    with a short phrase,
  - a 60 s session of random notes and random changes of every listed
    parameter (fixed seed, so both builds get the same script).
Every render starts from its own copy of one freshly unpacked home folder, so
settings saved by one render never reach the next.

For each render it prints "identical" when the outputs match bit for bit, and
otherwise the largest sample difference in dB relative to the old render's
peak; at the end the worst case overall and per kind of material. Exit status
0 when every render is bit-identical, or, with --tolerance-db, when every
difference stays below that many dB relative to the peak (-100 for the
approximations the engine allows); 1 otherwise.
"""
import argparse
import array
import concurrent.futures
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FACTORY_BANKS = ROOT / "plugin" / "resources" / "factory" / "banks"
BLOCK = 480
TEMPO = 120.0
# The framework's binary wrapper around an XML state: magic, then the text's size.
STATE_MAGIC = 0x21324356
SESSION_SECONDS = 60
SESSION_SEED = 20261215
READY_LINE = b"READY\n"
KINDS = ["demo phrase", "factory programs, held note", "factory programs, phrase", "random session"]


def harness_of(build):
    return build / "harness" / "render_harness", build / "plugin" / "VelkoraMonosynth.clap"


def blocks_from_events(events, total_frames, rate):
    """events: (frame, kind, target, value); answers the harness script text."""
    events = sorted(events, key=lambda e: (e[0], {2: 0, 0: 1, 1: 2}[e[1]]))
    lines = []
    index = 0
    block_count = (total_frames + BLOCK - 1) // BLOCK
    for block in range(block_count):
        start = block * BLOCK
        queued = []
        while index < len(events) and events[index][0] < start + BLOCK:
            frame, kind, target, value = events[index]
            queued.append(f"{frame - start} {kind} {target} {value}")
            index += 1
        position = start * TEMPO / (60.0 * rate)
        lines.append(f"{BLOCK} {TEMPO} {position:.6f} 1 0 {len(queued)}")
        lines.extend(queued)
    return "\n".join(lines) + "\n"


def note(events, rate, beat, beats, key, velocity):
    on = int(beat * rate * 60 / TEMPO + 0.5)
    off = int((beat + beats) * rate * 60 / TEMPO + 0.5)
    events.append((on, 1, key, velocity))
    events.append((off, 0, key, 0))


def held_note_script(rate):
    events = []
    note(events, rate, 0, 4, 48, 100)  # two seconds of C3, then two of tail
    return blocks_from_events(events, int(4 * rate), rate)


def phrase_script(rate):
    events = []
    keys = [45, 57, 52, 55, 60, 64, 59, 43]
    for step, key in enumerate(keys):
        note(events, rate, step * 0.5, 0.4 if step % 3 else 0.7, key, 70 + 7 * step)
    return blocks_from_events(events, int(6 * rate), rate)


def session_script(rate, parameter_ids):
    generator = random.Random(SESSION_SEED)
    total = SESSION_SECONDS * rate
    events = []
    frame = 0
    while frame < total:
        key = generator.randint(24, 96)
        length = generator.randint(rate // 50, rate)
        events.append((frame, 1, key, generator.randint(1, 127)))
        events.append((min(frame + length, total - 1), 0, key, 0))
        frame += generator.randint(rate // 100, rate // 2)
    for _ in range(SESSION_SECONDS * 40):
        events.append((generator.randrange(total), 2, generator.choice(parameter_ids),
                       f"{generator.random():.6f}"))
    return blocks_from_events(events, total, rate)


def state_chunk(program_file):
    text = program_file.read_bytes() + b"\0"
    return struct.pack("<II", STATE_MAGIC, len(text)) + text


def prepare_home(build, work):
    """A home folder with the factory content unpacked once, and the listing."""
    harness, plugin = harness_of(build)
    home = work / "home"
    home.mkdir()
    listing = subprocess.run([harness, plugin, "inspect"], env=home_env(home), check=True,
                             capture_output=True).stdout.decode()
    return home, listing


def home_env(home):
    env = dict(os.environ)
    env["HOME"] = str(home)
    env["XDG_CONFIG_HOME"] = str(home / ".config")
    return env


def render(build, template_home, rate, script, state=None):
    harness, plugin = harness_of(build)
    with tempfile.TemporaryDirectory() as scratch:
        home = Path(scratch) / "home"
        shutil.copytree(template_home, home, symlinks=True)
        arguments = [harness, plugin, str(rate)]
        if state is not None:
            state_file = Path(scratch) / "state.bin"
            state_file.write_bytes(state)
            arguments.append(str(state_file))
        result = subprocess.run(arguments, input=script.encode(), env=home_env(home), capture_output=True)
        if result.returncode != 0:
            return f"exit {result.returncode}: {result.stderr.decode(errors='replace')[:200]}"
        return result.stdout


def reproducible(build):
    """False when the build seeds its noise and drift from the clock; None when unknown."""
    cache = build / "CMakeCache.txt"
    if not cache.exists():
        return None
    for line in cache.read_text(errors="replace").splitlines():
        if line.startswith("VELKORA_REPRODUCIBLE_RANDOM:"):
            return line.split("=", 1)[1].strip().upper() in ("ON", "1", "TRUE", "YES")
    return False


def samples_of(output):
    if not output.startswith(READY_LINE) or (len(output) - len(READY_LINE)) % 4:
        return None
    samples = array.array("f")
    samples.frombytes(output[len(READY_LINE):])
    if sys.byteorder != "little":
        samples.byteswap()
    return samples


def difference(old, new):
    """(dB relative to the old peak or None, text): None when bit-identical, inf when not measurable."""
    if isinstance(old, str) or isinstance(new, str):
        return math.inf, f"render failed\n  old {old if isinstance(old, str) else 'ok'}" \
                         f"\n  new {new if isinstance(new, str) else 'ok'}"
    if old == new:
        return None, "identical"
    old_samples, new_samples = samples_of(old), samples_of(new)
    if old_samples is None or new_samples is None or len(old_samples) != len(new_samples):
        return math.inf, f"outputs of different form ({len(old)} and {len(new)} bytes)"
    if not all(map(math.isfinite, old_samples)) or not all(map(math.isfinite, new_samples)):
        return math.inf, "non-finite samples"
    largest = max(abs(a - b) for a, b in zip(old_samples, new_samples))
    peak = max(map(abs, old_samples))
    if largest == 0.0:
        # Only the signs of zeros differ.
        return -math.inf, "equal values, different bits (signed zeros)"
    if peak == 0.0:
        return math.inf, f"sound where the old build is silent ({20 * math.log10(largest):.1f} dBFS)"
    relative = 20 * math.log10(largest / peak)
    return relative, f"{relative:.1f} dB (largest difference {largest:.3g}, peak {20 * math.log10(peak):.1f} dBFS)"


def decibels_text(relative):
    if relative == math.inf:
        return "not measurable"
    if relative == -math.inf:
        return "signed zeros only"
    return f"{relative:.1f} dB"


def within(relative, tolerance_db):
    if relative is None:
        return True
    return tolerance_db is not None and relative < tolerance_db


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("old", type=Path)
    parser.add_argument("new", type=Path)
    parser.add_argument("--rate", type=int, action="append")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--tolerance-db", type=float, default=None,
                        help="accept differences below this level relative to the peak (e.g. -100)")
    arguments = parser.parse_args()
    rates = arguments.rate or [44100, 48000, 96000]
    builds = [arguments.old.resolve(), arguments.new.resolve()]
    for build in builds:
        for path in harness_of(build):
            if not path.exists():
                sys.exit(f"compare_builds: {path} is missing")
        if reproducible(build) is False:
            print(f"warning: {build} seeds noise and drift from the clock (configure it with "
                  "-DVELKORA_REPRODUCIBLE_RANDOM=ON), so its renders differ from run to run")

    programs = sorted(FACTORY_BANKS.glob("*/*.svprog"))
    differences = 0
    failures = 0
    renders = 0
    # kind -> (dB, "rate label") of its largest difference
    worst = {}
    with tempfile.TemporaryDirectory() as work_text:
        work = Path(work_text)
        homes = []
        listings = []
        for number, build in enumerate(builds):
            folder = work / str(number)
            folder.mkdir()
            home, listing = prepare_home(build, folder)
            homes.append(home)
            listings.append(listing)
        if listings[0] != listings[1]:
            print("parameter listings differ")
            differences += 1
            failures += 1
        listing_file = work / "parameters.tsv"
        listing_file.write_text(listings[1])
        parameter_ids = [int(line.split("\t")[0]) for line in listings[1].splitlines() if line.strip()]

        for rate in rates:
            material = []
            demo = subprocess.run(["bash", ROOT / "scripts" / "demo_phrase.sh", listing_file, str(rate), str(BLOCK)],
                                  check=True, capture_output=True).stdout.decode()
            material.append(("demo phrase", "demo phrase", demo, None))
            material.append(("random session", "random session", session_script(rate, parameter_ids), None))
            held = held_note_script(rate)
            phrase = phrase_script(rate)
            for program in programs:
                chunk = state_chunk(program)
                name = f"{program.parent.name}/{program.stem}"
                material.append((f"{name} held note", "factory programs, held note", held, chunk))
                material.append((f"{name} phrase", "factory programs, phrase", phrase, chunk))

            def both(item):
                label, kind, script, state = item
                old, new = [render(build, home, rate, script, state) for build, home in zip(builds, homes)]
                return label, kind, difference(old, new)

            with concurrent.futures.ThreadPoolExecutor(max_workers=arguments.jobs) as pool:
                for label, kind, (relative, text) in pool.map(both, material):
                    renders += 1
                    print(f"{rate} Hz  {label}: {text}", flush=True)
                    if relative is None:
                        continue
                    differences += 1
                    if not within(relative, arguments.tolerance_db):
                        failures += 1
                    if kind not in worst or relative > worst[kind][0]:
                        worst[kind] = (relative, f"{rate} Hz {label}")
            print(f"{rate} Hz: {len(material)} renders compared", flush=True)

    print("\nlargest difference relative to the peak:")
    for kind in KINDS:
        if kind in worst:
            relative, where = worst[kind]
            print(f"  {kind}: {decibels_text(relative)} ({where})")
        else:
            print(f"  {kind}: identical")
    if worst:
        relative, where = max(worst.values())
        print(f"  overall: {decibels_text(relative)} ({where})")
    else:
        print("  overall: identical")
    summary = f"{renders} renders per build, {differences} differ"
    if not differences:
        summary += ": all bit-identical"
    elif arguments.tolerance_db is not None:
        summary += f", {failures} of them at or above {arguments.tolerance_db:g} dB or not measurable"
    print(summary)
    return 1 if failures or (differences and arguments.tolerance_db is None) else 0


if __name__ == "__main__":
    sys.exit(main())
