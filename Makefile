# The front door: `make run` and `make test` do all the set-up.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: help run test build clean bench

help:  ## List the targets
	@grep -E '^[a-z-]+:.*## ' $(MAKEFILE_LIST) | \
	  sed -E 's/^([a-z-]+):.*## (.*)/  make \1\t\2/' | expand -t 20

build:  ## Configure and build qxlst (tests too when GoogleTest is installed)
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build  ## Build, then run qxlst on the bundled example in build/example
	rm -rf $(BUILD)/example
	cp -r examples $(BUILD)/example
	cd $(BUILD)/example && ../qxlst QXLST.CFG; echo "qxlst exit status: $$?"
	@echo
	@echo "Listings written in $(BUILD)/example:"
	@cd $(BUILD)/example && ls -l NEW*.TXT 2>/dev/null || echo "  (none)"
	@echo "They are CP437 text; view one with: iconv -f CP437 -t UTF-8 $(BUILD)/example/NEWFILES.TXT"
	cd $(BUILD)/example && ../qxlst --show NEWANSI.TXT

test:  ## Build and run every test
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DQXLST_REQUIRE_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The benchmark builds optimised in its own directory and keeps its
# generated lists (about 150 MB) there.
BENCH_BUILD ?= build-bench
BENCH_FLAGS ?=

bench:  ## Time qxlst on generated 1,000,000- and 250,000-entry lists
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target qxlst qxlst_bench
	$(BENCH_BUILD)/bench/qxlst_bench $(BENCH_FLAGS) $(BENCH_BUILD)/qxlst \
	  examples $(BENCH_BUILD)/bench-data

clean:  ## Remove the build directories
	rm -rf build build-*
