# The user's entry: `make` builds, `make test` passes the tests, `make demo`
# runs the example. Each installs Octave first when it is missing.

BUILD_DIR ?= build
CMAKE ?= cmake
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
OCTAVE ?= octave-cli --no-gui --norc --no-history --quiet --no-window-system
OCTAVE_PACKAGES = octave octave-dev
BUILD_PACKAGES = cmake g++ make libopencv-video-dev libhdf5-dev
TEST_PACKAGES = googletest libgtest-dev python3-numpy python3-scipy
PYTHON ?= /usr/bin/python3
# What make evaluate installs when missing: opencv-doc (328 MB) holds the
# real videos; python3-opencv reads the annotated frames and gives the flow.
EVALUATE_PACKAGES = python3-numpy python3-scipy python3-skimage python3-matplotlib python3-opencv ffmpeg opencv-doc
# Octave's large arrays in transparent huge pages, where the kernel gives
# them on request (madvise): the merging's lookups into a NODES of gigabytes
# then miss the TLB far less, and fresh arrays fault in faster. A tunable
# glibc does not know is ignored; one the caller set is kept.
export GLIBC_TUNABLES := $(if $(GLIBC_TUNABLES),$(GLIBC_TUNABLES):)glibc.malloc.hugetlb=1
# Configure output only for what needs attention; no "Entering directory"
# lines from the make that cmake --build runs. Compiler warnings stay.
CONFIGURE = $(CMAKE) --log-level=NOTICE -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
MAKEFLAGS += --no-print-directory

.PHONY: all build plugins test demo ffmpeg test-deps evaluate bench bench-memory octave-pkg deps clean python python-deps python-test python-module

all: build

# $(call install,packages,what they are for): installs from Debian's packages
# as root, names them otherwise.
install = if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing $(1) from Debian's packages"; \
	    apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $(1); \
	  else \
	    echo "Missing $(2): as root, run: apt-get install $(1)"; \
	    exit 1; \
	  fi

deps:
	@if ! command -v mkoctfile >/dev/null 2>&1 || ! command -v octave-cli >/dev/null 2>&1 \
	    || ! command -v cmake >/dev/null 2>&1 || ! command -v g++ >/dev/null 2>&1 \
	    || ! [ -e /usr/include/opencv4/opencv2/video/tracking.hpp ] || ! [ -e /usr/include/hdf5/serial/hdf5.h ]; then \
	  $(call install,$(OCTAVE_PACKAGES) $(BUILD_PACKAGES),tools); \
	fi

# What make test needs beyond the build: GoogleTest for the core tests, NumPy
# for the evaluation's scores, SciPy for its clips.
test-deps:
	@if ! [ -e /usr/include/gtest/gtest.h ] || ! $(PYTHON) -c 'import numpy, scipy' >/dev/null 2>&1; then \
	  $(call install,$(TEST_PACKAGES),packages); \
	fi

$(BUILD_DIR)/CMakeCache.txt: | deps
	@$(CONFIGURE)

build: deps $(BUILD_DIR)/CMakeCache.txt
	@$(CMAKE) --build $(BUILD_DIR) -j $(JOBS)

# The plug-ins and their help files alone.
plugins: deps $(BUILD_DIR)/CMakeCache.txt
	@$(CMAKE) --build $(BUILD_DIR) -j $(JOBS) --target regionfuse_plugins

# Configured again, so that a build folder made without GoogleTest finds it now.
test: deps test-deps
	@$(CONFIGURE)
	@$(CMAKE) --build $(BUILD_DIR) -j $(JOBS)
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# make demo VIDEO=clip.mp4 (or FRAMES=folder) MAX_FRAMES=n WIDTH=px OUT=folder
# MEMORY=gigabytes MP4_LEVEL=k, and the segmentation's parameters by their
# names in upper case (REGIONS=25 ...; DEMO_PARAMETERS, which a test holds to
# the library's table). Without VIDEO or FRAMES, Octave's make_clip writes
# the generated clip first. The library runs in Python (examples/demo/demo.py).
# No name may change what runs. make would expand a `$(...)` in a value
# wherever the variable is used, and in every recipe's environment, where
# make puts the variables given on its command line, and in the make that
# cmake --build starts, which gets them in MAKEFLAGS. Each value is taken as
# written ($(value ...)) into a simple variable, which make neither expands
# again nor exports, and no sub-make is handed the command line's variables
# (the build's own makes need none). The values reach the demo through the
# environment, never through the text of a command.
DEMO_OPTIONS = VIDEO FRAMES MAX_FRAMES WIDTH OUT MEMORY MP4_LEVEL
DEMO_PARAMETERS = SMOOTHING SUPERVOXEL_SCALE FLOW_WEIGHT TIME_WEIGHT MIN_SIZE BINS REGION_SCALE \
  SCALE_GROWTH MAX_WEIGHT LEVELS MIN_REGIONS REGIONS THREADS WINDOW OVERLAP
DEMO_VARIABLES = $(DEMO_OPTIONS) $(DEMO_PARAMETERS)
$(foreach name,$(DEMO_VARIABLES),$(eval override $(name) := $$(value $(name))))
$(foreach name,$(DEMO_VARIABLES),$(eval demo: export REGIONFUSE_DEMO_$(name) = $$($(name))))
MAKEOVERRIDES =
DEMO_CLIP = $(BUILD_DIR)/demo-clip
demo: python-module ffmpeg
	@if [ -z "$$REGIONFUSE_DEMO_VIDEO" ] && [ -z "$$REGIONFUSE_DEMO_FRAMES" ]; then \
	  $(OCTAVE) --eval "addpath('examples/demo'); write_clip('$(DEMO_CLIP)')" || exit 1; \
	  export REGIONFUSE_DEMO_CLIP='$(DEMO_CLIP)'; \
	fi; \
	PYTHONPATH=$(BUILD_DIR)/python PYTHONDONTWRITEBYTECODE=1 $(PYTHON) examples/demo/demo.py

# Video files are decoded by Debian's ffmpeg.
ffmpeg:
	@if ! command -v ffmpeg >/dev/null 2>&1 || ! command -v ffprobe >/dev/null 2>&1; then \
	  $(call install,ffmpeg,tool); \
	fi

# The pipeline against SLIC and Felzenszwalb at matched region counts, on
# generated clips with ground truth, annotated real video (../shared/data)
# and real video without truth: the goals, tables, plots and pictures in a
# folder of each run, evaluation/output/<date>-<commit>/ (evaluation/output/latest;
# several minutes; see docs/evaluation.md).
evaluate: build python
	@missing=""; for package in $(EVALUATE_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$package 2>/dev/null | grep -q 'install ok installed' \
	    || missing="$$missing $$package"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing$$missing from Debian's packages"; \
	    apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
	  else \
	    echo "Missing packages: as root, run: apt-get install$$missing"; \
	    exit 1; \
	  fi; \
	fi
	$(PYTHON) evaluation/evaluate.py --build-dir "$(BUILD_DIR)" $(EVALUATE_ARGS)

# Benchmarks (figures, not tests): the Google Benchmark binary for the core
# loops, then the plug-ins against their plain transcriptions and the Octave
# idioms. Needs libbenchmark-dev.
bench: deps
	@[ -e /usr/include/benchmark/benchmark.h ] || { echo "Missing library: as root, run: apt-get install libbenchmark-dev"; exit 1; }
	@$(CONFIGURE) -DREGIONFUSE_BENCH=ON
	@$(CMAKE) --build $(BUILD_DIR) -j $(JOBS)
	$(BUILD_DIR)/bench/core_bench
	$(OCTAVE) --eval "addpath('$(BUILD_DIR)/mex'); addpath('$(BUILD_DIR)/bench/mex'); addpath('bench'); run_benchmarks"

# Seconds and peak memory of the voxel stage at 40 frames of 768x576, each
# way in an Octave process of its own (figures, not a test; about 4 minutes
# and 8 GB at the peak of the whole-graph way).
bench-memory: plugins ffmpeg
	@for mode in lean whole supervoxels pipeline; do \
	  $(OCTAVE) --eval "addpath('$(BUILD_DIR)/mex'); addpath('bench'); voxel_memory('$$mode')"; \
	done

# The Octave package: $(BUILD_DIR)/regionfuse-<version>.tar.gz, for pkg install.
octave-pkg: $(BUILD_DIR)/CMakeCache.txt
	@$(CMAKE) --build $(BUILD_DIR) --target octave-pkg

# The Python module, built for Debian's interpreter into $(BUILD_DIR)/python/
# (PYTHONPATH=$(BUILD_DIR)/python), and its tests, which also call the Octave
# plug-ins of the same build.
# PyAV reads videos (read_video), ffmpeg writes the tests' clips and reads a
# stream's rotation, h5py reads the hierarchy file in the tests; Dask
# distributed, tqdm and matplotlib run the batch runner and its pictures.
PYTHON_PACKAGES = python3-dev python3-numpy pybind11-dev python3-pytest python3-av python3-h5py ffmpeg \
  python3-distributed python3-tqdm python3-matplotlib python3-pil

python-deps:
	@if ! $(PYTHON) -c 'import numpy, pytest, av, h5py, distributed, tqdm, matplotlib, PIL' >/dev/null 2>&1 || ! [ -e /usr/lib/cmake/pybind11/pybind11Config.cmake ] \
	    || ! command -v ffprobe >/dev/null 2>&1 \
	    || ! $(PYTHON) -c 'import sysconfig, os, sys; sys.exit(not os.path.exists(os.path.join(sysconfig.get_paths()["include"], "Python.h")))'; then \
	  $(call install,$(PYTHON_PACKAGES),packages); \
	fi

python: deps python-deps
	@$(CONFIGURE) -DREGIONFUSE_PYTHON_MODULE=ON -DREGIONFUSE_PYTHON_EXECUTABLE=$(PYTHON)
	@$(CMAKE) --build $(BUILD_DIR) -j $(JOBS) --target regionfuse_python regionfuse_plugins regionfuse_segmentation_octave

# The module alone: what make demo runs.
python-module: deps python-deps
	@$(CONFIGURE) -DREGIONFUSE_PYTHON_MODULE=ON -DREGIONFUSE_PYTHON_EXECUTABLE=$(PYTHON)
	@$(CMAKE) --build $(BUILD_DIR) -j $(JOBS) --target regionfuse_python

python-test: python
	PYTHONPATH=$(BUILD_DIR)/python REGIONFUSE_MEX_DIR=$(BUILD_DIR)/mex PYTHONDONTWRITEBYTECODE=1 \
	  $(PYTHON) -m pytest -q tests/python

clean:
	rm -rf $(BUILD_DIR)

# Frames a second of the batch runner (regionfuse.batch) over 8 to 16
# generated videos at 320x240 on this machine's cores, against one process
# of the same library, and each worker's peak memory (figures, not a test;
# BENCH_BATCH_ARGS="--videos 16 --frames 80" for other sizes).
bench-batch: python
	@if ! $(PYTHON) -c 'import distributed, tqdm, matplotlib, psutil' >/dev/null 2>&1 || ! command -v ffmpeg >/dev/null 2>&1; then \
	  $(call install,python3-distributed python3-tqdm python3-matplotlib python3-psutil ffmpeg,packages); \
	fi
	PYTHONPATH=$(BUILD_DIR)/python $(PYTHON) bench/batch_throughput.py $(BENCH_BATCH_ARGS)

# The whole hierarchy against skimage's SLIC-3D on the same volume, one
# thread and every core, each stage's time and the peak memory a voxel
# (figures, not a test; BENCH_SEGMENTATION_ARGS="--frames 80 --long").
bench-segmentation: python
	@$(PYTHON) -c 'import skimage' >/dev/null 2>&1 || { $(call install,python3-skimage,package); }
	PYTHONPATH=$(BUILD_DIR)/python $(PYTHON) bench/bench_segmentation.py $(BENCH_SEGMENTATION_ARGS)

.PHONY: bench-batch bench-segmentation
