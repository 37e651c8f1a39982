#!/usr/bin/env bash
# Sets up, builds in Release into build-bench/, times three whole runs against the floor
# program, measures their peak memory, runs the benchmarks and prints a summary.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bin=$root/build-bench

bash scripts/setup.sh --bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DDRUMDICE_BENCHMARKS=ON -DDRUMDICE_TESTS=OFF >/dev/null
# The machine is shared: two jobs at most.
cmake --build build-bench -j 2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
kit=$work/kit
"$bin/drumdice-kit" synth "$kit" >/dev/null
kit_name="the default kit"

# The kit's loaded size: one 4-byte float per value line (every line after the header).
kit_bytes=0
for f in "$kit"/*.txt; do
  kit_bytes=$((kit_bytes + 4 * ($(awk 'END { print NR }' "$f") - 1)))
done

# name | tempo | measures | phrase repetitions | complete repetitions | densities | runs
workloads=(
  "1: one minute|120|4|3|2|60 50 50|10"
  "2: ten minutes|120|8|3|10|60 50 50|5"
  "3: 2000 measures at density 0|500|2000|1|1|0 0 0|3"
)

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
# The median time, in seconds, of command N of the workload's rounds.
median_of() { awk -F'\t' -v c="$1" '$1 == c { print $2 }' "$work/times.tsv" | median; }

summary=()
for w in "${workloads[@]}"; do
  IFS='|' read -r name bpm measures phrase complete densities runs <<<"$w"
  read -r bass toms snares <<<"$densities"
  answers="bench\\n$bpm\\n$measures\\n$phrase\\n$complete\\n$bass\\n$toms\\n$snares\\n"
  echo
  echo "== Workload $name: tempo $bpm, $measures measures, $phrase phrase and $complete complete repetitions, densities $bass/$toms/$snares"

  # One run for the frame count and the peak memory.
  (cd "$kit" && printf "$answers" | /usr/bin/time -v "$bin/drumdice" >"$work/out.txt" 2>"$work/time.txt")
  frames=$(awk '/DataSize:/ { print $2 }' "$work/out.txt")
  peak_kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
  # The track frame count before the trim: (beats / (BPM / 60) + 5 s) x 44100. Every record
  # the design keeps costs 52 bytes a track frame: five stereo float tracks (40), the stereo
  # float mix (8) and the 16-bit image (4).
  track_frames=$(awk -v b="$bpm" -v m="$measures" -v p="$phrase" -v c="$complete" \
    'BEGIN { printf "%d", (4 * (p + 1) * m * c / (b / 60) + 5) * 44100 }')
  min_bytes=$((52 * track_frames + kit_bytes))

  commands=("printf '$answers' | '$bin/drumdice'" "'$bin/drumdice-floor' $frames '$work/floor.wav'")
  # Where the trim removed most of the track, the floor for the whole track shows what the
  # records themselves cost.
  whole_track=0
  if [ $((frames * 10)) -lt $((track_frames * 9)) ]; then
    commands+=("'$bin/drumdice-floor' $track_frames '$work/floor.wav'")
    whole_track=1
  fi
  # The commands take turns, one hyperfine run each round, so that the load of the shared
  # machine falls on all of them alike; the medians are taken over the rounds.
  : >"$work/times.tsv"
  for round in $(seq "$runs"); do
    echo "round $round of $runs"
    (cd "$kit" && hyperfine --style basic --runs 1 --export-csv "$work/round.csv" "${commands[@]}" >/dev/null)
    # The median column, counted from the end so that commas in a command do not matter.
    awk -F, 'NR > 1 { print NR - 1 "\t" $(NF - 4) }' "$work/round.csv" >>"$work/times.tsv"
  done
  run=$(median_of 1)
  floor=$(median_of 2)
  line=$(awk -v n="$name" -v r="$run" -v f="$floor" -v fr="$frames" -v pk="$peak_kib" -v mn="$min_bytes" \
    'BEGIN { printf "%-32s %9.3f s %9.3f s %11d %7.2f %10.1f %10.1f %7.3f",
             n, r, f, fr, (f > 0 ? r / f : 0), pk / 1024, mn / 1048576, pk * 1024 / mn }')
  if [ "$whole_track" = 1 ]; then
    line+=$(awk -v f="$(median_of 3)" -v t="$track_frames" \
      'BEGIN { printf "   (floor for all %d track frames: %.3f s)", t, f }')
  fi
  summary+=("$line")
done

echo
echo "== Benchmarks (median of 5 repetitions, CPU time; kit parsing over $kit_name)"
DRUMDICE_BENCH_KIT=$kit "$bin/drumdice-bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/bench.json" --benchmark_out_format=json

# name<TAB>counter<TAB>value for the medians' counters and the complexity fits.
awk '/"name":/ { gsub(/[",]/, "", $2); name = $2 }
     /"(MB\/s|added frames\/s|frames\/s|cpu_coefficient|rms)":/ {
       key = $0; sub(/^ *"/, "", key); sub(/":.*/, "", key)
       value = $NF; gsub(/,/, "", value)
       print name "\t" key "\t" value }' "$work/bench.json" >"$work/counters.tsv"
counter() { awk -F'\t' -v n="$1" -v k="$2" '$1 == n && $2 == k { print $3 }' "$work/counters.tsv"; }

echo
echo "== Summary (end-to-end with $kit_name; medians measured in this run)"
printf '%-32s %11s %11s %11s %7s %10s %10s %7s\n' workload median floor "frames" ratio "peak MiB" "min MiB" ratio
for line in "${summary[@]}"; do echo "$line"; done
echo "Targets: (1) done within 0.1 s; (2) within 1.2 x the floor and peak memory within 5 % of the"
echo "minimum; (3) under 1 s."
echo
awk -v f="$(counter BM_load_sample_file_median MB/s)" -v m="$(counter BM_sample_text_reader_median MB/s)" \
  'BEGIN { printf "Kit parsing: %.0f MB/s from a file, %.0f MB/s from memory (target 500 MB/s or more)\n", f, m }'
for d in 0 50 100; do
  awk -v c="$(counter "BM_thin_out/density_${d}_BigO" cpu_coefficient)" \
      -v r="$(counter "BM_thin_out/density_${d}_RMS" rms)" -v d="$d" \
    'BEGIN { printf "thin_out at density %3d: %.2f ns a slot, fit to N off by %.0f %% RMS (target: linear)\n", d, c, 100 * r }'
done
awk -v r="$(counter BM_render_sample/32_median 'added frames/s')" \
    -v x="$(counter BM_mix_samples_median frames/s)" -v c="$(counter BM_pcm16_conversion_median frames/s)" \
  'BEGIN { printf "Rendering: %.0f M added frames/s; mixing: %.0f M frames/s; 16-bit conversion: %.0f M frames/s\n",
           r / 1e6, x / 1e6, c / 1e6 }'
