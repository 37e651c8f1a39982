#!/usr/bin/env bash
# Sets up, builds in Release into build-bench/, times whole runs against the I/O floor,
# measures their peak memory, checks that a three-hour track is made within 1 GiB of address
# space, times a batch of 200 one-minute rows on 1 and 2 jobs against as many single runs at
# once, runs the benchmarks and prints a summary.
#
#   bash scripts/bench.sh [--batch] [--against OTHER_DRUMDICE]
#
# With --batch, only the batch. With --against, each round also runs another build's drumdice
# on the same answers (without --threads, which an older build may not know), in turn with
# this build's and the floor, and the summary shows both: a before and after from one run.
set -euo pipefail
only_batch=false
against=
while [ $# -gt 0 ]; do
  case $1 in
    --batch) only_batch=true ;;
    --against)
      against=$(realpath "${2:?--against needs a drumdice binary}")
      [ -x "$against" ] || { echo "bench.sh: '$against' is not a program" >&2; exit 2; }
      shift ;;
    *) echo "usage: bash scripts/bench.sh [--batch] [--against OTHER_DRUMDICE]" >&2; exit 2 ;;
  esac
  shift
done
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

# A batch of 200 one-minute rows (the first workload's answers, seeds 0 to 199) rendered with
# --jobs J, against the same 200 runs made as single runs J at a time (xargs -P), each writing
# its labels too, for J of 1 and 2. The two take turns, three rounds, into fresh folders; a
# row's throughput per job is compared, the target being at most 1.2 times the single runs'.
batch_workload() {
  local manifest=$work/batch.csv rows=200 rounds=3
  {
    echo "name,seed,kit,style,tempo,measures,repetitions,completes,kick,toms,snare,hihat,form,options"
    for i in $(seq 0 $((rows - 1))); do echo "row$i,$i,$kit,,120,4,3,2,60,50,50,,,"; done
  } >"$manifest"
  cat >"$work/single.sh" <<EOS
#!/bin/sh
cd "\$1" && printf 'row%s\\n120 4 3 2 60 50 50\\n' "\$2" | '$bin/drumdice' --seed "\$2" --kit '$kit' --onsets >/dev/null 2>&1
EOS
  chmod +x "$work/single.sh"
  echo
  echo "== Batch: $rows one-minute rows, --jobs 1 and 2, against as many single runs at once ($rounds rounds)"
  : >"$work/batch.tsv"
  for jobs in 1 2; do
    for round in $(seq "$rounds"); do
      rm -rf "$work/b" "$work/s" && mkdir "$work/s"
      local t0 t1 t2 single_time
      # Each starts with nothing of the other's still being written back: both sync their
      # files, and would otherwise wait for the other's 2 GB too.
      sync
      t0=$(date +%s.%N)
      seq 0 $((rows - 1)) | xargs -P "$jobs" -n 1 "$work/single.sh" "$work/s"
      t1=$(date +%s.%N)
      single_time=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
      sync
      t1=$(date +%s.%N)
      "$bin/drumdice" batch "$manifest" --out "$work/b" --jobs "$jobs" 2>/dev/null
      t2=$(date +%s.%N)
      printf '%s\tsingle\t%s\n%s\tbatch\t%s\n' "$jobs" "$single_time" "$jobs" "$(awk -v a="$t1" -v b="$t2" 'BEGIN { print b - a }')" >>"$work/batch.tsv"
      echo "jobs $jobs, round $round: single runs $single_time s, batch $(awk -v a="$t1" -v b="$t2" 'BEGIN { print b - a }') s"
    done
  done
  local bytes
  bytes=$(du -sb "$work/b" | cut -f1)
  rm -rf "$work/b" "$work/s"
  batch_summary=()
  for jobs in 1 2; do
    local single batch
    single=$(awk -F'\t' -v j="$jobs" '$1 == j && $2 == "single" { print $3 }' "$work/batch.tsv" | median)
    batch=$(awk -F'\t' -v j="$jobs" '$1 == j && $2 == "batch" { print $3 }' "$work/batch.tsv" | median)
    batch_summary+=("$(awk -v j="$jobs" -v s="$single" -v b="$batch" -v n="$rows" -v by="$bytes" \
      'BEGIN { printf "--jobs %d: %.2f s (%.1f rows/s, %.0f MB/s written), single runs %.2f s: %.2f x", j, b, n / b, by / b / 1e6, s, b / s }')")
  done
}

# name | tempo | measures | phrase repetitions | complete repetitions | densities | runs | options
# The one-hour run writes some 635 MB each time, so it has few rounds: five, as the shared
# disk now and then stalls a write for seconds, which a median of three does not outvote.
# The runs with cymbals answer a fourth density, the hi-hat's, and are the first two again
# with the hi-hat and crash; the I/O floor of those reads the cymbal files too. The styled runs
# play the learned rock grooves with every cymbal, and show memory flat with the track's length.
# The last two make the hour on one thread and on two, as a batch of one run a core would, or a
# machine of two cores. Every run has the same seed, so that each round makes the same files.
workloads=(
  "1: one minute|120|4|3|2|60 50 50|10|"
  "2: ten minutes|120|8|3|10|60 50 50|5|"
  "3: 2000 silent measures|500|2000|1|1|0 0 0|5|"
  "4: one hour|120|8|2|75|60 50 50|5|"
  "5: one minute, cymbals|120|4|3|2|60 50 50 80|10|--cymbals"
  "6: ten minutes, cymbals|120|8|3|10|60 50 50 80|5|--cymbals"
  "7: one minute, rock, cymbals|120|4|3|2|60 50 50 80|10|--cymbals --style rock"
  "8: ten minutes, rock, cymbals|120|8|3|10|60 50 50 80|5|--cymbals --style rock"
  "9: one hour, rock, cymbals|120|8|2|75|60 50 50 80|3|--cymbals --style rock"
  "10: one minute, FLAC, 48 kHz|120|4|3|2|60 50 50|10|--format flac --rate 48000"
  "11: one hour, --threads 1|120|8|2|75|60 50 50|3|--threads 1"
  "12: one hour, --threads 2|120|8|2|75|60 50 50|3|--threads 2"
)
# A kit without the cymbal files cannot play the runs with cymbals.
if [ ! -e "$kit/V_01_crash.txt" ]; then
  echo "The kit has no cymbal files: the runs with --cymbals are left out." >&2
  workloads=("${workloads[@]:0:4}")
fi

# The answers as printf's format: one a line, after the name.
answers_for() {
  local text='bench\n'
  for answer in "$@"; do text+="$answer\\n"; done
  printf '%s' "$text"
}
# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
if $only_batch; then
  batch_workload
  echo
  echo "== Summary (medians measured in this run)"
  for line in "${batch_summary[@]}"; do echo "$line"; done
  echo "Target: a batch within 1.2 x the single runs on as many cores."
  exit 0
fi
# The median time, in seconds, of command N of the workload's rounds.
median_of() { awk -F'\t' -v c="$1" '$1 == c { print $2 }' "$work/times.tsv" | median; }

summary=()
for w in "${workloads[@]}"; do
  IFS='|' read -r name bpm measures phrase complete densities runs options <<<"$w"
  # shellcheck disable=SC2086
  answers=$(answers_for "$bpm" "$measures" "$phrase" "$complete" $densities)
  echo
  echo "== Workload $name: tempo $bpm, $measures measures, $phrase phrase and $complete complete repetitions, densities ${densities// //}${options:+, $options}"

  # One run for the frame count and the peak memory.
  # shellcheck disable=SC2086
  (cd "$kit" && printf "$answers" | /usr/bin/time -v "$bin/drumdice" --seed 42 $options >"$work/out.txt" 2>"$work/time.txt")
  frames=$(awk '/DataSize:/ { print $2 }' "$work/out.txt")
  peak_kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
  floor_frames=$frames
  if [ -e "$kit/bench.flac" ] || [[ "$options" == *--rate* ]]; then
    # Another format or rate: the floor writes as many bytes as the run's file holds.
    written=$(stat -c %s "$kit"/bench.flac 2>/dev/null || stat -c %s "$kit/bench.wav")
    floor_frames=$(((written - 44) / 4))
  fi

  # The floor writes as many frames as the run did (or as many bytes), in the same folder.
  commands=("printf '$answers' | '$bin/drumdice' --seed 42 $options"
            "'$bin/drumdice-io-floor' '$kit' $floor_frames '$kit/floor.wav' ${options/--threads [0-9]*/}")
  [ -n "$against" ] && commands+=("printf '$answers' | '$against' --seed 42 ${options/--threads [0-9]*/}")
  # The commands take turns, one hyperfine run each round, so that the load of the shared
  # machine falls on both alike; the medians are taken over the rounds.
  : >"$work/times.tsv"
  for round in $(seq "$runs"); do
    echo "round $round of $runs"
    (cd "$kit" && hyperfine --style basic --runs 1 --export-csv "$work/round.csv" "${commands[@]}" >/dev/null)
    # The median column, counted from the end so that commas in a command do not matter.
    awk -F, 'NR > 1 { print NR - 1 "\t" $(NF - 4) }' "$work/round.csv" >>"$work/times.tsv"
  done
  rm -f "$kit/bench.wav" "$kit/bench.flac" "$kit/floor.wav"
  run=$(median_of 1)
  floor=$(median_of 2)
  before=$([ -n "$against" ] && median_of 3 || echo 0)
  summary+=("$(awk -v n="$name" -v r="$run" -v f="$floor" -v fr="$frames" -v pk="$peak_kib" -v k="$runs" -v b="$before" \
    'BEGIN { printf "%-30s %5d %9.3f s %9.3f s %11d %7.2f %9.1f", n, k, r, f, fr, (f > 0 ? r / f : 0), pk / 1024
             if (b > 0) printf " %9.3f s %7.2f", b, (f > 0 ? b / f : 0) }')")
done

batch_workload

# The three-hour track under a 1 GiB limit on address space: made whole, or not.
echo
echo "== Three hours: tempo 120, 8 measures, 2 phrase and 225 complete repetitions, densities 60/50/50, under prlimit --as=1073741824"
answers=$(answers_for 120 8 2 225 60 50 50)
status=0
(cd "$kit" && printf "$answers" | /usr/bin/time -v prlimit --as=1073741824 "$bin/drumdice" >"$work/out.txt" 2>"$work/time.txt") || status=$?
long_frames=$(awk '/DataSize:/ { print $2 }' "$work/out.txt")
long_bytes=$(stat -c %s "$kit/bench.wav" 2>/dev/null || echo 0)
long_time=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$work/time.txt")
long_peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
rm -f "$kit/bench.wav"
if [ "$status" -eq 0 ] && [ -n "$long_frames" ] && [ "$long_bytes" -eq $((44 + 4 * long_frames)) ]; then
  long_result="pass: $long_frames frames ($long_bytes bytes) in $long_time, peak $((long_peak / 1024)) MiB"
else
  long_result="FAIL (exit status $status, $long_bytes bytes written, after $long_time)"
  grep -v '^\s' "$work/time.txt" | tail -5 || true
fi
echo "$long_result"

echo
echo "== Benchmarks (median of 5 repetitions; CPU time, wall-clock time for load_kit_files; kit parsing over $kit_name)"
DRUMDICE_BENCH_KIT=$kit "$bin/drumdice-bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/bench.json" --benchmark_out_format=json

# name<TAB>counter<TAB>value for the medians' counters and the complexity fits.
awk '/"name":/ { gsub(/[",]/, "", $2); name = $2 }
     /"(MB\/s|added frames\/s|frames\/s|draws\/s|cpu_coefficient|rms)":/ {
       key = $0; sub(/^ *"/, "", key); sub(/":.*/, "", key)
       value = $NF; gsub(/,/, "", value)
       print name "\t" key "\t" value }' "$work/bench.json" >"$work/counters.tsv"
counter() { awk -F'\t' -v n="$1" -v k="$2" '$1 == n && $2 == k { print $3 }' "$work/counters.tsv"; }

echo
echo "== Summary (end-to-end with $kit_name; medians measured in this run)"
printf '%-30s %5s %11s %11s %11s %7s %9s%s\n' workload runs median "I/O floor" frames ratio "peak MiB" \
  "$([ -n "$against" ] && printf ' %11s %7s' "--against" ratio)"
for line in "${summary[@]}"; do echo "$line"; done
echo "Three hours within 1 GiB of address space: $long_result"
echo "Batch of 200 one-minute rows:"
for line in "${batch_summary[@]}"; do echo "  $line"; done
echo "Targets: every workload within 2.5 x the I/O floor, the ten-minute and one-hour ones (plain and styled) within 2;"
echo "peak memory at most 64 MiB; the three-hour track made within 1 GiB; a batch within 1.2 x the"
echo "single runs on as many cores."
echo
awk -v r="$(counter BM_read_kit_files_median MB/s)" -v f="$(counter BM_load_sample_file_median MB/s)" \
    -v m="$(counter BM_sample_text_reader_median MB/s)" -v k="$(counter BM_load_kit_files/real_time_median MB/s)" \
  'BEGIN { printf "Kit parsing: %.0f MB/s from a file, %.0f MB/s from memory, %.0f MB/s through load_kit_files (wall clock);\n", f, m, k
           printf "reading the files alone: %.0f MB/s, %.1f times as fast as parsing them from memory\n", r, (m > 0 ? r / m : 0) }'
awk -v c="$(counter BM_c_library_rand_median draws/s)" -v r="$(counter BM_run_rand_median draws/s)" \
  'BEGIN { printf "Random draws: %.0f M/s from rand(), %.0f M/s from the run'"'"'s generator (%.1f times as many)\n",
           c / 1e6, r / 1e6, (c > 0 ? r / c : 0) }'
for d in 0 50 100; do
  awk -v c="$(counter "BM_thin_out/density_${d}_BigO" cpu_coefficient)" \
      -v r="$(counter "BM_thin_out/density_${d}_RMS" rms)" -v d="$d" \
    'BEGIN { printf "thin_out at density %3d: %.2f ns a slot, fit to N off by %.0f %% RMS (target: linear)\n", d, c, 100 * r }'
done
awk -v r="$(counter BM_render_sample/32_median 'added frames/s')" \
    -v x="$(counter BM_mix_blocks_median frames/s)" -v c="$(counter BM_pcm16_conversion_median frames/s)" \
  'BEGIN { printf "Rendering: %.0f M added frames/s; mixing: %.0f M frames/s; 16-bit conversion: %.0f M frames/s\n",
           r / 1e6, x / 1e6, c / 1e6 }'
