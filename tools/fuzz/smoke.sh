#!/bin/sh
# Builds the fuzz harnesses with clang in a build folder of their own, makes seed corpora with our
# own writers and runs each harness for a few seconds. Usage: smoke.sh <source> <build> [seconds]
set -e
src=$1
out=$2
seconds=${3:-15}
CC=clang CXX=clang++ cmake -S "$src" -B "$out" -G Ninja -DTESSALY_SANITIZE=ON -DTESSALY_TESTS=OFF \
    -DTESSALY_BENCH=OFF -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link > "$out.configure.log" 2>&1 ||
    { cat "$out.configure.log"; exit 1; }
cmake --build "$out" --target state_archive_fuzz profile_fuzz archive_fuzz pictures_fuzz sprite_data_fuzz \
    script_data_fuzz interpreter_fuzz sound_data_fuzz markup_fuzz save_fuzz data_fuzz_seeds pictures_fuzz_seeds sprite_fuzz_seeds \
    script_fuzz_seeds sound_fuzz_seeds save_fuzz_seeds tessaly_gca
fuzz=$out/tools/fuzz
rm -rf "$out/seeds" "$out/corpus"
"$fuzz/data_fuzz_seeds" "$out/seeds"
"$fuzz/pictures_fuzz_seeds" "$out/seeds/pictures"
"$fuzz/sprite_fuzz_seeds" "$out/seeds/sprite_data"
"$fuzz/script_fuzz_seeds" "$out/seeds/script_data" "$out/seeds/interpreter"
"$fuzz/sound_fuzz_seeds" "$out/seeds/sound_data"
"$fuzz/save_fuzz_seeds" "$out/seeds/save"
"$out/tools/gca/tessaly_gca" seeds "$out/seeds/archive"
# The markup harness starts from a few lines of markup of its own (UTF-16LE).
mkdir -p "$out/seeds/markup"
printf 'A\000B\000\\\000r\000(\000a\000-\000b\000)\000C\000\\\000n\000' > "$out/seeds/markup/ruby"
printf '\\\000c\000(\000F\000F\000)\000x\000\\\000x\000(\0005\000)\000y\000' > "$out/seeds/markup/colour"
for harness in state_archive profile archive pictures sprite_data script_data interpreter sound_data markup save; do
    mkdir -p "$out/corpus/$harness"
    echo "== $harness: $seconds s"
    status=0
    "$fuzz/${harness}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
        "$out/corpus/$harness" "$out/seeds/$harness" > "$out/$harness.log" 2>&1 || status=$?
    tail -n 40 "$out/$harness.log"
    [ "$status" -eq 0 ] || { echo "$harness: fuzzing found a failure (exit $status)"; exit 1; }
done
