# Thin wrapper over CMake. `make play` and `make test` set up the machine when needed.
JOBS      ?= $(shell nproc)
BUILD     := build
ASAN      := build-asan
FUZZ      := build-fuzz
FUZZ_TIME ?= 30
ARGS      ?=
CRASH_ROUNDS ?= 200
# -O1 -g keeps the sanitized build quick to compile and run, with asserts left on.
ASAN_CONFIGURE := cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DVANTOR_SANITIZE=ON -DVANTOR_BENCH=OFF

.PHONY: all setup build play test test-sanitize crash-long soak load-run fuzz fuzz-long bench clean

all: build

setup:
	@scripts/setup

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

play: build
	./$(BUILD)/vantor $(ARGS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j$(JOBS)
	./$(BUILD)/vantor --headless --frames 120

test-sanitize: setup
	$(ASAN_CONFIGURE)
	cmake --build $(ASAN) -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN) --output-on-failure --no-tests=error -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ./$(ASAN)/vantor --headless --frames 120

# The suite's crash run (a server killed with SIGKILL and restarted under bots) for CRASH_ROUNDS
# rounds, about six seconds each; VANTOR_CRASH_SEED=N replays a run's kill times.
crash-long: build
	VANTOR_CRASH_ROUNDS=$(CRASH_ROUNDS) ./$(BUILD)/tests/vantor_tests --gtest_filter='CrashRun.*'

# A server and 32 bots for SOAK_SECONDS (600) over a lossy, slow link, built with ASan and UBSan;
# scripts/soak says what it measures and when it fails.
soak: setup
	$(ASAN_CONFIGURE)
	cmake --build $(ASAN) -j$(JOBS) --target vantor-server vantor-bot vantor-netproxy
	scripts/soak

# One server on one core (LOAD_SERVER_CPU, 1) with 64 fighting bots and 500 more zombies in
# zombieland, with interest management off and with the level's radius, side by side; figures and
# logs in LOAD_DIR (build/load-run/<date>). scripts/load-run says what it measures and how.
load-run: build
	scripts/load-run

# The readers of what comes from outside (network messages; item and save texts; scene,
# template and other asset files; a foreign settings.db; the matchmaker's requests and relay
# datagrams; whatever a client sends, as a later joiner meets it) under libFuzzer, ASan and UBSan
# for FUZZ_TIME seconds each: 9 targets, 4.5 minutes at the default 30 s (docs/ARCHITECTURE.md, "Fuzzing", says what each feeds). Needs clang. Inputs
# it finds go to build-fuzz/corpus/<name>/, a crashing one to build-fuzz/crash-*.
# `make fuzz-long` gives each target 10 minutes.
FUZZERS := net_decode item_text content save_text settings_store asset_files matchmaker_http matchmaker_relay pose_join
fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DVANTOR_FUZZ=ON -DVANTOR_SANITIZE=ON -DVANTOR_BENCH=OFF
	cmake --build $(FUZZ) -j$(JOBS) $(foreach f,$(FUZZERS),--target vantor_fuzz_$(f))
	@for f in $(FUZZERS); do \
	  mkdir -p $(FUZZ)/corpus/$$f; \
	  echo "== fuzz: $$f for $(FUZZ_TIME) s"; \
	  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ./$(FUZZ)/fuzz/vantor_fuzz_$$f -max_total_time=$(FUZZ_TIME) -rss_limit_mb=2048 -timeout=30 \
	    -print_final_stats=1 -artifact_prefix=$(FUZZ)/ $(FUZZ)/corpus/$$f fuzz/corpus/$$f || exit 1; \
	done

fuzz-long:
	@$(MAKE) --no-print-directory fuzz FUZZ_TIME=600

bench: build
	@found=0; for b in $(BUILD)/bench/vantor_bench*; do \
	  [ -f "$$b" ] && [ -x "$$b" ] || continue; \
	  found=1; echo "== $$b"; "$$b" || exit 1; \
	done; [ $$found = 1 ] || echo "bench: no programs in $(BUILD)/bench/"

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ)
