# Ironshift: `make run` to play, `make test` to run every test, `make bench`
# for the benchmarks, `make soak` for a long monkey over every scene,
# `make install` to put the game in a desktop's menu. Each installs what is
# missing first.

JOBS ?= $(shell nproc)
BUILD_RUN   := build/release
BUILD_TEST  := build/asan
BUILD_BENCH := build/bench
CMAKE_FLAGS ?=
ARGS ?=
# make soak: frames, seed, and a progress line (memory, speed) every this many frames.
SOAK_FRAMES ?= 1000000
SOAK_SEED ?= 1
SOAK_REPORT ?= 10000
SOAK_DIR := build/soak
# Where make install puts the game: the executable, its icon and its menu entry.
PREFIX ?= $(HOME)/.local
# make run without a display: the bot's demo writes its pictures and saves here.
DEMO_DIR := $(BUILD_RUN)/demo-run

.PHONY: run test bench soak install deps clean

deps:
	./scripts/install-deps

run: deps
	cmake -S . -B $(BUILD_RUN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIRONSHIFT_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD_RUN) --target ironshift -j $(JOBS)
	@if ./$(BUILD_RUN)/ironshift --check-display 2>/dev/null; then ./$(BUILD_RUN)/ironshift $(ARGS); else \
	  echo "make run: no display here, so the bot plays its demo of level 1 headless"; \
	  ./$(BUILD_RUN)/ironshift --headless --autoplay --data-dir $(DEMO_DIR) $(ARGS); fi

test: deps
	cmake -S . -B $(BUILD_TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DIRONSHIFT_SANITIZE=ON -DIRONSHIFT_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD_TEST) -j $(JOBS)
	ctest --test-dir $(BUILD_TEST) --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DIRONSHIFT_TESTS=OFF -DIRONSHIFT_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	@for b in $(BUILD_BENCH)/bench/bench_*; do echo "== $$b"; $$b --benchmark_counters_tabular=true || exit 1; done

# Random play in the release build, starting at scene 0 and roaming every
# scene; prints the progress lines, then every invariant broken with its seed
# and frame, and fails when one broke.
soak: deps
	cmake -S . -B $(BUILD_RUN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIRONSHIFT_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD_RUN) --target ironshift -j $(JOBS)
	rm -rf $(SOAK_DIR) && mkdir -p $(SOAK_DIR)
	echo "monkey $(SOAK_FRAMES) seed $(SOAK_SEED) report $(SOAK_REPORT)" > $(SOAK_DIR)/soak.scn
	./$(BUILD_RUN)/ironshift --headless --data-dir $(SOAK_DIR)/data --script $(SOAK_DIR)/soak.scn \
	  > $(SOAK_DIR)/progress.txt 2> $(SOAK_DIR)/stderr.txt; rc=$$?; \
	  cat $(SOAK_DIR)/progress.txt; grep '^monkey' $(SOAK_DIR)/stderr.txt; exit $$rc

install: deps
	cmake -S . -B $(BUILD_RUN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIRONSHIFT_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD_RUN) -j $(JOBS)
	cmake --install $(BUILD_RUN) --prefix $(PREFIX)

clean:
	rm -rf build
