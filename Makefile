# Thin wrapper over CMake. `make play` and `make test` set up the machine when needed.
JOBS      ?= $(shell nproc)
BUILD     := build
ASAN      := build-asan
ARGS      ?=

.PHONY: all setup build play test test-sanitize bench clean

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

bench: build
	@found=0; for b in $(BUILD)/bench/vantor_bench*; do \
	  [ -f "$$b" ] && [ -x "$$b" ] || continue; \
	  found=1; echo "== $$b"; "$$b" || exit 1; \
	done; [ $$found = 1 ] || echo "bench: no programs in $(BUILD)/bench/"

clean:
	rm -rf $(BUILD) $(ASAN)
