#!/usr/bin/env bash
# Makes the seven built-in sounds in public/music/: short, silly, mono MP3s built
# from speech synthesis (espeak-ng) and sox's synthesiser, encoded with lame.
# The outputs are committed; re-run only to change a sound.
#   scripts/make-sounds.sh            writes public/music/*.mp3
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in espeak-ng sox lame; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh --with-tests" >&2; exit 1; }
done

out=public/music
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

RATE=22050

# speak NAME VOICE PITCH SPEED TEXT: espeak-ng into $work/NAME-voice.wav at $RATE.
speak() {
  espeak-ng -v "$2" -p "$3" -s "$4" -w "$work/$1-raw.wav" "$5"
  sox "$work/$1-raw.wav" -r "$RATE" -c 1 "$work/$1-voice.wav"
}

# encode NAME: trims silence, normalises, fades the ends, then a small constant-bitrate MP3.
encode() {
  sox "$work/$1.wav" -r "$RATE" -c 1 "$work/$1-trimmed.wav" \
    silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse
  sox "$work/$1-trimmed.wav" "$work/$1-final.wav" norm -1 fade t 0.01 -0 0.05
  lame --quiet -m m -b 48 --resample 22.05 --noreplaygain --tt "$1" --ta Bonko \
    "$work/$1-final.wav" "$out/$1.mp3"
  printf '%-12s %5.2f s %6d bytes\n' "$1" "$(soxi -D "$work/$1-final.wav")" "$(stat -c %s "$out/$1.mp3")"
}

# bonkooo: a hollow "bonk" knock, then the word drawn out and falling.
# (sox knows no length for a synthesised input, so effects that need one run in a second pass)
sox -n -r "$RATE" -c 1 "$work/knock-raw.wav" synth 0.18 sine 180-90
sox "$work/knock-raw.wav" "$work/knock.wav" fade q 0.002 -0 0.15 gain -3
speak bonkooo en-us+m3 45 110 "bonk ooooooo"
sox "$work/bonkooo-voice.wav" "$work/bonkooo-slow.wav" pitch -200 tempo 0.8
sox "$work/knock.wav" "$work/bonkooo-slow.wav" "$work/bonkooo.wav"
encode bonkooo

# fart: a comic raspberry: rumbling low noise, wobbling and sliding down.
sox -n -r "$RATE" -c 1 "$work/fart-raw.wav" synth 1.1 brownnoise synth 1.1 sawtooth amod 70-40
sox "$work/fart-raw.wav" "$work/fart.wav" lowpass 400 tremolo 18 80 fade q 0.03 -0 0.3 gain -2
encode fart

# goat: a bleat: a high, shaky "meh-eh-eh".
speak goat en+f4 99 120 "meeeeeh eh eh"
sox "$work/goat-voice.wav" "$work/goat.wav" pitch 500 tremolo 9 70 tempo 1.1
encode goat

# male: a deep voice calling the user back to work.
speak male en-gb+m7 20 150 "Hey! Back to work, buddy."
sox "$work/male-voice.wav" "$work/male.wav" pitch -150
encode male

# sexy: a smooth, slow "ooh la la" with an echo, like a lounge singer.
speak sexy en-us+f2 35 90 "ooh, la la."
sox "$work/sexy-voice.wav" "$work/sexy.wav" pitch -100 echo 0.8 0.7 120 0.35
encode sexy

# uoooo: a long rising and falling "woooo", like a cheering crowd of one.
speak uoooo en-us+m1 70 80 "uoooooooooh"
sox "$work/uoooo-voice.wav" "$work/uoooo.wav" tremolo 5 30 bend 0.1,400,0.6 0.8,-600,0.6
encode uoooo

# yamete: a quick, squeaky "yamete!" in the Japanese voice.
speak yamete ja+f3 85 110 "やめて、やめてー"
sox "$work/yamete-voice.wav" "$work/yamete.wav" pitch 300
encode yamete
