# make test   installs what is missing, builds with warnings as errors, runs every test,
#             then again under ASan+UBSan
# make bench  builds optimised and runs the benchmarks, then the game against
#             its floors under Xvfb (about 30 minutes; IDLE_CPU="-r 1 -w 5 -p 2"
#             for a short run, IDLE_CPU=off to skip it)
# make run    builds and starts the game with the sign simulator mirroring it
# make install  installs into PREFIX (default /usr/local), under DESTDIR when set
# make deb    builds the Debian package build/marshdash_*.deb and checks it with lintian

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
IDLE_CPU ?=
CTEST_FLAGS = --output-on-failure -j $(JOBS) --timeout 600

PREFIX ?= /usr/local

.PHONY: all deps build test test-plain test-asan bench run install deb clean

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

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMARSHDASH_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench_*; do [ -x "$$b" ] && { echo "== $$b"; "$$b"; }; done
	@if [ "$(IDLE_CPU)" = off ]; then :; \
	elif command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then \
		echo "== game against its floor (bench/app_window/idle-cpu $(IDLE_CPU))"; bench/app_window/idle-cpu $(IDLE_CPU); \
	else echo "== no Xvfb or xdotool: game against its floor skipped"; fi

run: build
	@scripts/run-game

install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

deb: build
	cd build && cpack -G DEB
	lintian --fail-on error build/marshdash_*.deb

clean:
	rm -rf build build-asan build-bench
