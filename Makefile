# KORVEL II: set-up, build, play and test on Debian.
#   make play   install what is missing, build (Release) and start the game
#   make test   install what is missing, build with sanitizers (Debug) and run every test
#   make build  build (Release) only: build/korvel2 with build/KORVEL2.dat beside it

PACKAGES := build-essential cmake ninja-build pkg-config libsdl2-dev libpng-dev \
            libgtest-dev libgmock-dev libbenchmark-dev unifont xvfb
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: play test build deps clean bench

play: build
	cd build && ./korvel2

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL2_TESTS=OFF
	cmake --build build -j $(JOBS)

test: deps
	cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVEL2_SANITIZE=ON -DKORVEL2_BENCHMARKS=OFF
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL2_TESTS=OFF -DKORVEL2_BENCHMARKS=ON
	cmake --build build -j $(JOBS)
	./tools/run_benchmarks build

# Installs the Debian packages that are missing: as root directly, otherwise it names the command.
deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    DEBIAN_FRONTEND=noninteractive apt-get update -q && \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
	  else \
	    echo "Missing packages. Run:"; echo "  sudo apt-get install$$missing"; exit 1; \
	  fi; \
	fi

clean:
	rm -rf build build-test
