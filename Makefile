# Ironshift: `make run` to play, `make test` to run every test, `make bench`
# for the benchmarks. Each installs what is missing first.

JOBS ?= $(shell nproc)
BUILD_RUN   := build/release
BUILD_TEST  := build/asan
BUILD_BENCH := build/bench
CMAKE_FLAGS ?=
ARGS ?=

.PHONY: run test bench deps clean

deps:
	./scripts/install-deps

run: deps
	cmake -S . -B $(BUILD_RUN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIRONSHIFT_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD_RUN) --target ironshift -j $(JOBS)
	./$(BUILD_RUN)/ironshift $(ARGS)

test: deps
	cmake -S . -B $(BUILD_TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DIRONSHIFT_SANITIZE=ON -DIRONSHIFT_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD_TEST) -j $(JOBS)
	ctest --test-dir $(BUILD_TEST) --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DIRONSHIFT_TESTS=OFF -DIRONSHIFT_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	@for b in $(BUILD_BENCH)/bench/bench_*; do echo "== $$b"; $$b --benchmark_counters_tabular=true || exit 1; done

clean:
	rm -rf build
