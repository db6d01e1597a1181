# The front door: `make run` and `make test` do all the set-up.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: help run test build clean bench web-tools

help:  ## List the targets
	@grep -E '^[a-z-]+:.*## ' $(MAKEFILE_LIST) | \
	  awk -F ':.*## ' '{ printf "  make %-16s %s\n", $$1, $$2 }'
	@echo "build, run, test, test-ifgate, bench, sanitize, fault-sweep, fuzz(-reach),"
	@echo "package(-test) and"
	@echo "test-windows first install the Debian packages they need and lack, with"
	@echo "tools/install-deps [--dry-run | --list] TARGET..."

build:  ## Configure and build qxlst (tests too when GoogleTest is installed)
	@tools/install-deps build
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build  ## Build, then run qxlst on the bundled example in build/example
	rm -rf $(BUILD)/example
	cp -r examples $(BUILD)/example
	cd $(BUILD)/example && ../qxlst QXLST.CFG; echo "qxlst exit status: $$?"
	@# The colour listing clears the screen, so it comes before the summary.
	cd $(BUILD)/example && ../qxlst --show NEWANSI.TXT
	@echo
	@echo "Listings written in $(BUILD)/example:"
	@cd $(BUILD)/example && ls -l NEW*.TXT 2>/dev/null || echo "  (none)"
	@echo "They are CP437 text; see one as callers will with:"
	@echo "  $(BUILD)/qxlst --show $(BUILD)/example/NEWFILES.TXT"
	@echo "Checking the bundled configuration (qxlst --check):"
	cd $(BUILD)/example && ../qxlst --check QXLST.CFG

# The Nu Html Checker and puppeteer-core (which drives Debian's chromium)
# that the web page tests run, from the npm registry, when npm is there and
# they are not yet installed.
VNU_JAR = $(BUILD)/web-tools/node_modules/vnu-jar/build/dist/vnu.jar
PUPPETEER = $(BUILD)/web-tools/node_modules/puppeteer-core/package.json

web-tools:  ## Install the web page tests' npm clients (needs npm)
	@missing=; \
	[ -e $(VNU_JAR) ] || missing=vnu-jar; \
	[ -e $(PUPPETEER) ] || missing="$$missing puppeteer-core"; \
	if [ -n "$$missing" ] && command -v npm >/dev/null; then \
	  npm install --prefix $(BUILD)/web-tools --no-audit --no-fund $$missing; \
	fi

# The packages first, since web-tools needs npm.
test:  ## Build and run every test
	@tools/install-deps build test
	@$(MAKE) --no-print-directory web-tools
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DQXLST_REQUIRE_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# iftoss (Debian's ifgate) reads the packets too; ifgate brings a mail and
# a news transport along, so it has a target of its own, which CI runs.
.PHONY: test-ifgate
test-ifgate:  ## Build, then have iftoss read the echomail packets (installs ifgate)
	@tools/install-deps build test ifgate
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DQXLST_REQUIRE_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -R '^EchomailPacket\.Iftoss'

# The benchmark builds optimised in its own directory and keeps its
# generated lists and what the runs write (about 1.9 GB) there.
BENCH_BUILD ?= build-bench
BENCH_FLAGS ?=

bench:  ## Time qxlst on generated 1,000,000- and 250,000-entry lists
	@tools/install-deps build bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target qxlst qxlst_bench
	$(BENCH_BUILD)/bench/qxlst_bench $(BENCH_FLAGS) $(BENCH_BUILD)/qxlst \
	  examples $(BENCH_BUILD)/bench-data

# Reliability: the whole suite under ASan and UBSan, every file operation of
# the example run failed in turn, and the libFuzzer targets under fuzz/.
SANITIZE_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQXLST_SANITIZE=ON \
  -DQXLST_REQUIRE_TESTS=ON
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = text_reader upload_list config_header size_abbreviation \
  check_board area_pattern listing_view listing_job web_formats echomail_packet \
  config_fields
# The targets that read whole upload lists take inputs past the readers'
# and writers' 64 KiB buffers, from seeds the bench's generator writes (a
# list of about 100 KB); the rest stay small.
FUZZ_MAX_LEN = 8192
FUZZ_LARGE_TARGETS = upload_list check_board listing_view
FUZZ_LARGE_LEN = 200000
FUZZ_SEED_CONFIG = SYSOP=LARS TVEDT\r\nBBS=Nordlys BBS\r\nINPUT=UPLOADS.LST\r\nFILE=N.TXT /ACK /TOTALS\r\n

.PHONY: sanitize fault-sweep fuzz fuzz-reach

sanitize:  ## Run every test under AddressSanitizer and UBSan (build-asan)
	@tools/install-deps build test
	cmake -S . -B build-asan $(SANITIZE_FLAGS)
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

fault-sweep:  ## Fail every file operation of the example run in turn (build-fault)
	@tools/install-deps build test
	cmake -S . -B build-fault $(SANITIZE_FLAGS) -DQXLST_FAULT_INJECTION=ON
	cmake --build build-fault -j $(JOBS) --target qxlst qxlst_fault_sweep
	cd build-fault && ctest -L fault -V

fuzz:  ## Run each fuzz target FUZZ_SECONDS seconds (default 60; needs clang)
	@tools/install-deps build fuzz
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQXLST_FUZZ=ON -DQXLST_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS)
	@mkdir -p build-fuzz/findings build-fuzz/corpus/upload_list \
	  build-fuzz/corpus/check_board
	@build-fuzz/bench/generate_upload_list --entries 900 --areas 4 \
	  --uploaders 300 build-fuzz/large.lst
	@{ printf '\037'; cat build-fuzz/large.lst; } \
	  > build-fuzz/corpus/upload_list/large-list
	@mkdir -p build-fuzz/corpus/listing_view
	@cp build-fuzz/large.lst build-fuzz/corpus/listing_view/large-list
	@config='$(FUZZ_SEED_CONFIG)'; length=$$(printf "$$config" | wc -c); \
	  { printf '\000'; printf "\\$$(printf %o $$((length % 256)))\\$$(printf %o $$((length / 256)))\\000"; \
	    printf "$$config"; cat build-fuzz/large.lst; } \
	  > build-fuzz/corpus/check_board/large-list
	@for t in $(FUZZ_TARGETS); do \
	  echo "== $$t: $(FUZZ_SECONDS) s"; \
	  mkdir -p build-fuzz/corpus/$$t; \
	  len="-max_len=$(FUZZ_MAX_LEN)"; \
	  case " $(FUZZ_LARGE_TARGETS) " in *" $$t "*) \
	    len="-max_len=$(FUZZ_LARGE_LEN) -len_control=0";; esac; \
	  build-fuzz/fuzz/$${t}_fuzzer -max_total_time=$(FUZZ_SECONDS) \
	    $$len -timeout=10 -print_final_stats=1 \
	    -artifact_prefix=build-fuzz/findings/$$t- \
	    build-fuzz/corpus/$$t fuzz/corpus/$$t > build-fuzz/$$t.log 2>&1 \
	    || { tail -60 build-fuzz/$$t.log; exit 1; }; \
	  grep -aE '^stat::number_of_executed_units|^Done' build-fuzz/$$t.log; \
	done

# What of src/ the targets reach, per file: a coverage build in
# build-reach, each target on its seeds and fuzzed FUZZ_REACH_SECONDS.
FUZZ_REACH_SECONDS ?= 60

fuzz-reach:  ## Report the fuzz targets' line and function reach per file of src/
	@tools/install-deps build fuzz reach
	FUZZ_TARGETS="$(FUZZ_TARGETS)" FUZZ_LARGE_TARGETS="$(FUZZ_LARGE_TARGETS)" \
	  JOBS=$(JOBS) tools/fuzz-reach $(FUZZ_REACH_SECONDS)

clean:  ## Remove the build directories
	rm -rf build build-*

# Installing and packaging build optimised, without tests, each in its own
# directory. The package test runs lintian and the packaged binary; it is
# kept out of `make test` because it needs lintian and dpkg-dev and builds
# the program once more. `.ci/run` runs it after `make test`.
PREFIX ?= /usr/local
INSTALL_BUILD ?= build-release
PACKAGE_BUILD ?= build-package
# Debian's hardening flags (dpkg-buildflags), as a package build uses them.
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all
PACKAGE_ENV = CXXFLAGS="$$($(DEB_FLAGS) dpkg-buildflags --get CXXFLAGS) \
  $$($(DEB_FLAGS) dpkg-buildflags --get CPPFLAGS)" \
  LDFLAGS="$$($(DEB_FLAGS) dpkg-buildflags --get LDFLAGS)"

.PHONY: install package package-test

install:  ## Install under PREFIX (default /usr/local; DESTDIR honoured)
	cmake -S . -B $(INSTALL_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DQXLST_TESTS=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(INSTALL_BUILD) -j $(JOBS) --target qxlst
	DESTDIR="$(DESTDIR)" cmake --install $(INSTALL_BUILD)

package:  ## Build the Debian package qxlst_VERSION_ARCH.deb in build-package
	@tools/install-deps build package
	$(PACKAGE_ENV) cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=None \
	  -DQXLST_TESTS=OFF -DQXLST_DEBIAN_PACKAGE=ON -DCMAKE_INSTALL_PREFIX=/usr
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB
	@ls $(PACKAGE_BUILD)/qxlst_*.deb

package-test: package  ## Build the package, lintian it, run its binary on the example
	tests/check_package.sh $(PACKAGE_BUILD)

# Windows: cross-built with MinGW-w64 in build-windows, tested under Wine.
WINDOWS_BUILD ?= build-windows
WINDOWS_FLAGS = -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release

.PHONY: windows package-windows test-windows

windows:  ## Cross-build the Windows program build-windows/qxlst.exe (MinGW-w64)
	@tools/install-deps build windows
	cmake -S . -B $(WINDOWS_BUILD) $(WINDOWS_FLAGS)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target qxlst

package-windows: windows  ## Build qxlst-VERSION-windows-x86_64.zip in build-windows
	cmake --build $(WINDOWS_BUILD) --target qxlst_zip
	@ls $(WINDOWS_BUILD)/qxlst-*-windows-x86_64.zip

# The Windows program and its unit tests (GoogleTest built from Debian's
# sources in /usr/src/googletest), then the Linux-built end-to-end driver
# run against it, all under Wine.
test-windows:  ## Build the Windows program and run the tests against it under Wine
	@tools/install-deps build windows
	cmake -S . -B $(WINDOWS_BUILD) $(WINDOWS_FLAGS) -DQXLST_REQUIRE_TESTS=ON
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	cmake --build $(WINDOWS_BUILD) --target qxlst_zip
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DQXLST_REQUIRE_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS) --target qxlst qxlst_e2e_tests
	tests/run_windows_tests.sh $(WINDOWS_BUILD) $(BUILD) $(JOBS)
