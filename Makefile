# Thin wrapper over CMake. `make play` and `make test` set up the machine when needed.
JOBS      ?= $(shell nproc)
BUILD     := build
ASAN      := build-asan
FUZZ      := build-fuzz
FUZZ_TIME ?= 60
ARGS      ?=

.PHONY: all setup build play test test-sanitize fuzz bench clean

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

# -O1 -g keeps the sanitized build quick to compile and run, with asserts left on.
test-sanitize: setup
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
	  -DVANTOR_SANITIZE=ON -DVANTOR_BENCH=OFF
	cmake --build $(ASAN) -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN) --output-on-failure --no-tests=error -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ./$(ASAN)/vantor --headless --frames 120

# The message decoders under libFuzzer, ASan and UBSan for FUZZ_TIME seconds; needs clang.
# Inputs it finds go to build-fuzz/corpus/, a crashing one to build-fuzz/crash-*.
fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DVANTOR_FUZZ=ON -DVANTOR_SANITIZE=ON -DVANTOR_BENCH=OFF
	cmake --build $(FUZZ) -j$(JOBS) --target vantor_fuzz_net_decode
	mkdir -p $(FUZZ)/corpus/net_decode
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ./$(FUZZ)/fuzz/vantor_fuzz_net_decode -max_total_time=$(FUZZ_TIME) -rss_limit_mb=2048 -timeout=30 \
	  -print_final_stats=1 -artifact_prefix=$(FUZZ)/ $(FUZZ)/corpus/net_decode fuzz/corpus/net_decode

bench: build
	@found=0; for b in $(BUILD)/bench/vantor_bench*; do \
	  [ -f "$$b" ] && [ -x "$$b" ] || continue; \
	  found=1; echo "== $$b"; "$$b" || exit 1; \
	done; [ $$found = 1 ] || echo "bench: no programs in $(BUILD)/bench/"

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ)
