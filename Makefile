# make test   installs what is missing, builds with warnings as errors, runs every test,
#             then again under ASan+UBSan
# make bench  builds optimised and runs the benchmarks (the sign's web page in
#             headless Chromium among them), then the game against
#             its floors under Xvfb (about 30 minutes; IDLE_CPU="-r 1 -w 5 -p 2"
#             for a short run, IDLE_CPU=off to skip it)
# make fuzz   builds the fuzz targets (fuzz/) with clang, libFuzzer, ASan and UBSan
#             and runs each for FUZZ_SECONDS (default 60); findings land in build-fuzz/
# make run    builds and starts the game with the sign simulator mirroring it
# make install  installs into PREFIX (default /usr/local), under DESTDIR when set
# make uninstall  removes what the last make install put in place, under the
#             DESTDIR it was given
# make deb    builds the Debian package build/marshdash_*.deb and checks it with lintian
# make lint   clang-format (no change) and clang-tidy with .clang-tidy (no finding)
# make bench-build  builds the benchmarks without running them

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
IDLE_CPU ?=
CTEST_FLAGS = --output-on-failure -j $(JOBS) --timeout 600

PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60

.PHONY: all deps build test test-plain test-asan bench bench-build lint fuzz run install uninstall deb clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS)

# The test builds treat every compiler warning as an error.
test-plain: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARSHDASH_WERROR=ON
	cmake --build build -j $(JOBS)
	cd build && ctest $(CTEST_FLAGS)

test-asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DMARSHDASH_SANITIZE=ON -DMARSHDASH_WERROR=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest $(CTEST_FLAGS)

test: test-plain test-asan

bench-build: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMARSHDASH_BENCH=ON
	cmake --build build-bench -j $(JOBS)

bench: bench-build
	@for b in build-bench/bench_*; do [ -x "$$b" ] && { echo "== $$b"; "$$b"; }; done
	@echo "== bench/sign/web_latency.py"; python3 bench/sign/web_latency.py build-bench/marshdash-sign
	@echo "== bench/sign/web_limits.py"; python3 bench/sign/web_limits.py build-bench/marshdash-sign
	@if [ "$(IDLE_CPU)" = off ]; then :; \
	elif command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then \
		echo "== game against its floor (bench/app_window/idle-cpu $(IDLE_CPU))"; bench/app_window/idle-cpu $(IDLE_CPU); \
	else echo "== no Xvfb or xdotool: game against its floor skipped"; fi

# Every tracked C++ file as clang-format leaves it; every source through
# clang-tidy with the compile commands of the plain build.
TIDY_FILES = '/(cli|game|terminal|sign|cp437|icon|app|tools|tests|bench|fuzz)/.*\.cpp$$'
lint: build
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
	run-clang-tidy -quiet -j $(JOBS) -p build $(TIDY_FILES) > build/clang-tidy.log 2>&1 || { cat build/clang-tidy.log; exit 1; }
	@if grep -E ': (warning|error):' build/clang-tidy.log; then echo "clang-tidy: findings above"; exit 1; fi

# Each target starts from its seeds in the tree and keeps what it learns in
# build-fuzz/corpus/<name>; a crashing input is saved as build-fuzz/crash-<name>-*.
# The files the targets write go to memory where it can (the INI layer syncs
# every write to disk).
FUZZ_TMPDIR ?= $(if $(wildcard /dev/shm),/dev/shm,/tmp)
fuzz: deps
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DMARSHDASH_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	@for seeds in fuzz/corpus/*/; do \
		name=$$(basename $$seeds); mkdir -p build-fuzz/corpus/$$name; \
		echo "== fuzz_$$name for $(FUZZ_SECONDS) s"; \
		TMPDIR=$(FUZZ_TMPDIR) build-fuzz/fuzz_$$name -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
			-artifact_prefix=build-fuzz/crash-$$name- build-fuzz/corpus/$$name $$seeds || exit 1; \
	done

run: build
	@scripts/run-game

# From BUILD_DIR (a test names its own, and its own INSTALLED). CMake's
# install_manifest.txt names the files without DESTDIR; the list make
# uninstall reads names them where they are (the manifest's last line has no
# newline).
BUILD_DIR ?= build
INSTALLED ?= $(BUILD_DIR)/installed_files.txt
install: build
	DESTDIR="$(DESTDIR)" cmake --install "$(BUILD_DIR)" --prefix "$(PREFIX)"
	while IFS= read -r file || [ -n "$$file" ]; do printf '%s%s\n' "$(DESTDIR)" "$$file"; done \
		< "$(BUILD_DIR)/install_manifest.txt" > "$(INSTALLED)"

uninstall:
	@[ -f "$(INSTALLED)" ] || { echo "make uninstall: no $(INSTALLED): nothing was installed from here" >&2; exit 1; }
	tr '\n' '\0' < "$(INSTALLED)" | xargs -0 rm -f --
	rm -f "$(INSTALLED)"

deb: build
	cd build && cpack -G DEB
	lintian --fail-on error,warning build/marshdash_*.deb

clean:
	rm -rf build build-asan build-bench build-fuzz
