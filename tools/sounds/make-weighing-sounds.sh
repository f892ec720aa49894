#!/usr/bin/env bash
# Makes the two result sounds of the weighing page, laid into the application
# folder's "sounds/" by the build: a rising two-tone chime for a weighing the
# gateway accepted, a low double buzz for one it refused or that was kept for
# review. Run once by hand (needs sox and lame); the MP3 files are committed
# under resources/sounds/, so building and testing need neither tool.
set -euo pipefail

out="$(cd "$(dirname "$0")/../.." && pwd)/resources/sounds"
mkdir -p "$out"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# 22.05 kHz mono, short fades so the tones start and end without a click.
sox -n -r 22050 -c 1 -b 16 "$tmp/s1.wav" synth 0.12 sine 880 fade q 0.01 0.12 0.03
sox -n -r 22050 -c 1 -b 16 "$tmp/s2.wav" synth 0.20 sine 1320 fade q 0.01 0.20 0.08
sox "$tmp/s1.wav" "$tmp/s2.wav" "$tmp/success.wav" vol 0.6

sox -n -r 22050 -c 1 -b 16 "$tmp/f1.wav" synth 0.15 square 220 fade q 0.01 0.15 0.03
sox -n -r 22050 -c 1 -b 16 "$tmp/gap.wav" trim 0 0.06
sox "$tmp/f1.wav" "$tmp/gap.wav" "$tmp/f1.wav" "$tmp/fail.wav" vol 0.4

# No ID3 tag (nothing of the tool's name or date in the file), constant 48 kbit/s.
lame --quiet --noreplaygain -t -b 48 "$tmp/success.wav" "$out/weight_success.mp3"
lame --quiet --noreplaygain -t -b 48 "$tmp/fail.wav" "$out/weight_fail.mp3"
echo "made $out/weight_success.mp3 and $out/weight_fail.mp3"
