#!/usr/bin/env bash
# Writes the tutorial placeholder videos temp0.avi .. temp14.avi into the folder given:
# a titled card per help item (temp14.avi is the closing screen's), MPEG-4 Part 2 in AVI.
# Usage: make_videos.sh OUTPUT_FOLDER     (FFMPEG may name the ffmpeg to use)
set -euo pipefail

out=${1:?usage: make_videos.sh OUTPUT_FOLDER}
ffmpeg=${FFMPEG:-ffmpeg}
mkdir -p "$out"

font() {
  for f in "$@"; do
    if [ -f "$f" ]; then echo "$f"; return 0; fi
  done
  echo "make_videos.sh: none of these fonts is installed: $*" >&2
  return 1
}
bold=$(font /usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf \
  /usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf \
  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
regular=$(font /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf \
  /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf \
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)

# Item number | title | subtitle
cards=(
  "0|Gerade Mundöffnung|Mundöffnung asymmetrisch ? – Video 1 von 3"
  "1|Deviation|Mundöffnung asymmetrisch ? – Video 2 von 3"
  "2|Deflexion|Mundöffnung asymmetrisch ? – Video 3 von 3"
  "3|Drei-Finger-Test|Mundöffnung eingeschränkt ? – Video 1 von 2"
  "4|Messen der Mundöffnung|Mundöffnung eingeschränkt ? – Video 2 von 2"
  "5|Gelenkgeräusche|Tasten der Kiefergelenke beim Öffnen und Schließen"
  "6|Okklusionsgeräusche|Asynchrone Okklusionsgeräusche ?"
  "7|Palpation M. masseter|Video 1 von 2"
  "8|M. masseter im Detail|Palpation M. masseter – Video 2 von 2"
  "9|Palpation M. temporalis|Video 1 von 2"
  "10|M. temporalis im Detail|Palpation M. temporalis – Video 2 von 2"
  "11|Palpation M. digastricus|Venter posterior und Venter anterior"
  "12|Traumatische Exzentrik|Schlifffacetten und Abrasionen"
  "13|Hilfe Trelvano|Kurzanleitung zum Programm"
  "14|Trelvano|Auf Wiedersehen"
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds=4
pids=()
for card in "${cards[@]}"; do
  IFS='|' read -r nr title subtitle <<<"$card"
  # Text files spare drawtext's escaping of colons, commas and quotes.
  printf '%s' "$title" >"$work/title$nr.txt"
  printf '%s' "$subtitle" >"$work/sub$nr.txt"
  printf '%s' "Trelvano · CMD-Kurzbefund" >"$work/head$nr.txt"
  filter="drawtext=fontfile=$regular:textfile=$work/head$nr.txt:fontsize=16:fontcolor=0xB8C8E0"
  filter+=":x=(w-text_w)/2:y=36"
  filter+=",drawtext=fontfile=$bold:textfile=$work/title$nr.txt:fontsize=34:fontcolor=white"
  filter+=":x=(w-text_w)/2:y=(h-text_h)/2-24"
  filter+=",drawtext=fontfile=$regular:textfile=$work/sub$nr.txt:fontsize=17:fontcolor=0xDDE6F2"
  filter+=":x=(w-text_w)/2:y=(h/2)+28"
  filter+=",fade=t=in:st=0:d=0.5,fade=t=out:st=$((seconds - 1)).5:d=0.5"
  (
    "$ffmpeg" -nostdin -hide_banner -loglevel error -y \
      -f lavfi -i "color=c=0x1F3A5F:s=480x360:r=25:d=$seconds" \
      -vf "$filter" -c:v mpeg4 -q:v 4 -g 25 -pix_fmt yuv420p -an -f avi "$work/temp$nr.avi"
    mv -f "$work/temp$nr.avi" "$out/temp$nr.avi"
  ) &
  pids+=($!)
  # A few encoders at a time; the build machine is shared.
  if ((${#pids[@]} >= 4)); then
    wait "${pids[0]}"
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do wait "$p"; done
