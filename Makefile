# A thin front door over CMake for the README's commands. Each target installs what it needs.
BUILD ?= build
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

RELEASE ?= build-release
ASAN ?= build-asan
TSAN ?= build-tsan
VERIFY ?= build-verify
DIGITS ?= build-digits
FUZZ ?= build-fuzz
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local
DEB ?= build-deb
# WERROR=ON makes every compiler warning on ectally's sources an error (CI builds so).
WERROR ?= OFF
CONFIGURE_FLAGS = -DECTALLY_WERROR=$(WERROR)
# CI_FULL=0 (.ci/run sets it on a machine of few processors) samples the gates too long for one,
# each saying so: the fault sweep fails every SWEEP_EVERY-th allocation of each case (with its
# first twenty and last hundred), and the sanitizer suite runs once, not again on the portable
# field path. By hand, and with CI_FULL=1, every gate runs in full.
CI_FULL ?= 1
SWEEP_EVERY ?= 4
sampled = $(filter 0,$(CI_FULL))
once_note = CI_FULL=0 samples: the suite runs once on the field path this processor chooses; PortableField.* is left out

.PHONY: all deps configure build demo test booth booth-test board-test install deb lintian test-asan test-tsan test-verify test-digits memcheck ctime bench fuzz \
  fault-sweep format check-format clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CONFIGURE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The demo leaves a record for `ectally verify`, so the executable is built with it.
demo: configure
	@cmake --build $(BUILD) -j $(JOBS) --target demo_election ectally_cli
	@$(BUILD)/demo_election

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The voter's booth in the browser, in $(BOOTH): the page, its script and the WebAssembly module,
# built by Debian's emscripten from the library's sources, with SHA-2 from the npm lock file.
BOOTH ?= $(BUILD)/booth
BOOTH_BUILD ?= $(BUILD)/booth-wasm
# emscripten's JavaScript optimizer needs Debian's acorn, which the node on PATH may not see.
BOOTH_ENV = NODE_PATH=/usr/share/nodejs
booth:
	@scripts/install-deps.sh emscripten node-acorn
	@command -v node > /dev/null && command -v npm > /dev/null || { echo "the booth needs node and npm" >&2; exit 1; }
	@[ -f node_modules/.package-lock.json ] && [ node_modules/.package-lock.json -nt package-lock.json ] || \
	  npm ci --no-audit --no-fund
	@$(BOOTH_ENV) emcmake cmake -S booth -B $(BOOTH_BUILD) -DECTALLY_BOOTH_OUT=$(abspath $(BOOTH)) > /dev/null
	@$(BOOTH_ENV) cmake --build $(BOOTH_BUILD) -j $(JOBS)

# The booth's tests: the module's ballots against the native ones on fixed draws, two voters in
# headless Chromium through the ballot box, the record verified, and the measurements.
booth-test: booth build
	@scripts/install-deps.sh chromium
	@cmake --build $(BUILD) -j $(JOBS) --target booth_fixed_native
	@tests/booth/run.sh $(BUILD) $(BOOTH) $(BOOTH_BUILD)

# The results page of `ectally board` in headless Chromium, from its files and from a server
# on 127.0.0.1: the chart against the tally, the lookup by keyboard, a 360 px screen, its policy.
board-test: build
	@scripts/install-deps.sh chromium
	@command -v node > /dev/null && command -v npm > /dev/null || { echo "the board's test needs node and npm" >&2; exit 1; }
	@[ -f node_modules/.package-lock.json ] && [ node_modules/.package-lock.json -nt package-lock.json ] || \
	  npm ci --no-audit --no-fund
	@tests/board/run.sh $(BUILD) $(BUILD)/board-screenshot.png

# The library, its headers, pkg-config and CMake files, the executable and the manual page.
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian packages libectally0, libectally-dev and ectally, laid out for /usr (multiarch
# library directory), in $(DEB)/; built with Debian's compiler and linker flags (hardening).
deb: deps
	@eval "$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)" && \
	  cmake -S . -B $(DEB) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
	  -DECTALLY_TESTS=OFF -DECTALLY_DEMO=OFF $(CONFIGURE_FLAGS) > /dev/null
	@cmake --build $(DEB) -j $(JOBS)
	@rm -f $(DEB)/*.deb
	@cmake/debian/make-debs.sh $(DEB) $(DEB)

# lintian, pedantic, on the Debian packages: any error or warning fails.
lintian: deb
	@scripts/install-deps.sh lintian
	@lintian --pedantic --fail-on error,warning $(DEB)/*.deb

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, halting on the first
# report; the concurrency test and the record verifier under ThreadSanitizer.
test-asan: deps
	@cmake -S . -B $(ASAN) -DECTALLY_SANITIZER=address -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $(CONFIGURE_FLAGS) > /dev/null
	@cmake --build $(ASAN) -j $(JOBS)
	@$(if $(sampled),echo "$(once_note)")
	@cd $(ASAN) && ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 ctest --output-on-failure -j $(JOBS) \
	  $(if $(sampled),-E 'PortableField\.')

test-tsan: deps
	@cmake -S . -B $(TSAN) -DECTALLY_SANITIZER=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $(CONFIGURE_FLAGS) > /dev/null
	@cmake --build $(TSAN) -j $(JOBS) --target ectally_tests
	@TSAN_OPTIONS=halt_on_error=1 $(TSAN)/tests/ectally_tests --gtest_filter='Concurrency.*:ParallelAddec.*:Record.*'

# The whole suite with the field's invariants checked in every field and scalar operation.
test-verify: deps
	@cmake -S . -B $(VERIFY) -DECTALLY_VERIFY=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $(CONFIGURE_FLAGS) > /dev/null
	@cmake --build $(VERIFY) -j $(JOBS)
	@cd $(VERIFY) && ctest --output-on-failure -j $(JOBS) -E 'Install\.'

# The whole suite with the field's products on 32-bit digits, the WebAssembly booth's, natively.
test-digits: deps
	@cmake -S . -B $(DIGITS) -DECTALLY_FIELD_DIGITS32=ON $(CONFIGURE_FLAGS) > /dev/null
	@cmake --build $(DIGITS) -j $(JOBS)
	@cd $(DIGITS) && ctest --output-on-failure -j $(JOBS) -E 'Install\.'

# Every heap allocation of a few command lines (parallel addec among them), of a small election
# through the library, of the proving and verifying calls and of a proved election through the
# Python package made to fail in turn: each run must end in a correct result or the "Out of
# space" report.
fault-sweep: build
	@python3 tests/fault/malloc_sweep.py $(BUILD)/tests/libfail_malloc.so $(BUILD)/ectally \
	  $(BUILD)/tests/small_election $(if $(sampled),$(SWEEP_EVERY))

# valgrind memcheck on a whole election, through the library and the command line.
memcheck: build
	@scripts/install-deps.sh valgrind
	@scripts/memcheck.sh $(BUILD)

# The timing check: valgrind reports every branch or memory index that depends on a secret.
ctime: deps
	@scripts/install-deps.sh valgrind python3
	@WERROR=$(WERROR) scripts/ctime_check.sh build-ctime

# Benchmarks in a Release build: the group primitives and the operations (with the ratios that
# the performance targets bound, against OpenSSL and libsecp256k1, whose Debian source is
# fetched for its field product, which its library does not export), the field's two paths in
# turn, a whole election, and a million ballots from standard input.
bench:
	@scripts/install-deps.sh libbenchmark-dev libsecp256k1-dev pkg-config python3 time xz-utils
	@secp256k1=$$(bench/secp256k1_source.sh $(RELEASE)/secp256k1-source) || \
	  { echo "libsecp256k1's source not fetched: its field product is left out" >&2; secp256k1=; }; \
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DECTALLY_TESTS=OFF -DECTALLY_BENCHMARKS=ON \
	  -DECTALLY_SECP256K1_SOURCE="$$secp256k1" $(CONFIGURE_FLAGS) > /dev/null
	@cmake --build $(RELEASE) -j $(JOBS)
	@$(RELEASE)/ectally_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
	  --benchmark_out=$(RELEASE)/bench.json --benchmark_out_format=json
	@bench/ratios.py $(RELEASE)/bench.json
	@bench/field_paths.sh $(RELEASE)
	@$(RELEASE)/election_bench
	@bench/million_ballots.sh $(RELEASE)
	@bench/large_counts.sh $(RELEASE)

# libFuzzer harnesses (clang, with ASan and UBSan), each run for FUZZ_SECONDS.
fuzz:
	@scripts/install-deps.sh clang libclang-rt-14-dev
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DECTALLY_FUZZ=ON -DECTALLY_TESTS=OFF \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CONFIGURE_FLAGS) > /dev/null
	@cmake --build $(FUZZ) -j $(JOBS) --target fuzzers
	@fuzz/run.sh $(FUZZ) $(FUZZ_SECONDS)

# The C and C++ sources against .clang-format: check-format names the files it would change and
# fails if there are any; format rewrites them.
check-format:
	@scripts/install-deps.sh clang-format
	@scripts/check-format.sh

format:
	@scripts/install-deps.sh clang-format
	@scripts/check-format.sh --fix

clean:
	rm -rf $(BUILD) $(RELEASE) $(FUZZ) $(ASAN) $(TSAN) $(DEB) build-ctime
