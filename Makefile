# The two set-up commands: `make run` and `make test`. Both install what is missing first.
# Packages are checked, and a build folder configured, only when what they depend on
# changed since the last time (stamp files), so a second `make run` starts at once.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
BENCH_DIR := build/bench
DEPS_STAMP := build/.deps-installed
CONFIGURE_INPUTS := Makefile CMakeLists.txt tests/CMakeLists.txt $(DEPS_STAMP)

.PHONY: run test test-load check-lines bench deps build-release build-test

$(DEPS_STAMP): scripts/install-deps.sh
	@bash scripts/install-deps.sh
	@mkdir -p $(@D) && touch $@

deps: $(DEPS_STAMP)

$(RELEASE_DIR)/.configured: $(CONFIGURE_INPUTS)
	@cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELMAR_TESTS=OFF >/dev/null
	@touch $@

# The test build compiles the benchmarks too (running them stays with `make bench`), so a
# change to an interface they use cannot leave them broken unseen.
$(TEST_DIR)/.configured: $(CONFIGURE_INPUTS) bench/CMakeLists.txt
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELMAR_SANITIZE=ON -DKELMAR_BENCH=ON -DCMAKE_CXX_FLAGS_DEBUG=-g1 >/dev/null
	@touch $@

$(BENCH_DIR)/.configured: $(CONFIGURE_INPUTS) bench/CMakeLists.txt
	@cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELMAR_TESTS=OFF -DKELMAR_BENCH=ON >/dev/null
	@touch $@

build-release: $(RELEASE_DIR)/.configured
	@cmake --build $(RELEASE_DIR) -j $(JOBS)

run: build-release
	@$(RELEASE_DIR)/kelmar

build-test: $(TEST_DIR)/.configured
	@cmake --build $(TEST_DIR) -j $(JOBS)

test: build-test
	@cd $(TEST_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The suite on a machine loaded as shared CI machines are: twice as many busy processes as
# cores beside it. A test that waits on real time instead of its condition fails here. The
# load stops whatever the result, even when the run is interrupted, and the suite's result is
# the target's; the load's own time-out only matters when the shell is killed outright.
test-load: build-test
	@stress-ng --cpu $$((2 * $$(nproc))) --timeout 3h --quiet & load=$$!; \
	trap 'kill $$load 2>/dev/null; wait $$load 2>/dev/null' EXIT; \
	trap 'exit 130' INT TERM HUP; \
	cd $(TEST_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Every instrument window against its simulator on a line whose faults a seed draws:
# SEEDS=N seeds per window (from FIRST=1), or WINDOW=<class> and SEED=<n> to re-run one run a
# failure names. The runs are spread over JOBS processes; each failure says how to re-run it.
SEEDS ?= 20
FIRST ?= 1
check-lines: build-test
	@cd $(TEST_DIR) && export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
	  LINES_SEEDS=$(SEEDS) LINES_FIRST_SEED=$(FIRST) LINES_WINDOW=$(WINDOW) LINES_SEED=$(SEED) \
	  GTEST_TOTAL_SHARDS=$(JOBS); status=0; pids=; \
	for i in $$(seq 0 $$(($(JOBS) - 1))); do \
	  GTEST_SHARD_INDEX=$$i ./tests/test_lines --gtest_brief=1 > lines-$$i.log 2>&1 & pids="$$pids $$!"; \
	done; \
	for p in $$pids; do wait $$p || status=1; done; \
	grep -hv '^\[\|XDG_RUNTIME_DIR' lines-*.log; \
	echo "check-lines: $$(awk '/^\[==========\] [0-9]+ tests? from .* ran/ { n += $$2 } END { print n + 0 }' lines-*.log) runs," \
	  "$$(cat lines-*.log | grep -c '^\[  FAILED  \] Windows') failed"; \
	rm -f lines-*.log; exit $$status

bench: $(BENCH_DIR)/.configured
	@cmake --build $(BENCH_DIR) -j $(JOBS)
	@# Only the executables: the build leaves folders of generated sources beside them.
	@for b in $(BENCH_DIR)/bench/bench_*; do \
	  if [ -f $$b ] && [ -x $$b ]; then QT_QPA_PLATFORM=offscreen $$b || exit $$?; fi; \
	done
