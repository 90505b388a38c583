"""The compiled part of the package, regionfuse._native, built by the
project's CMake (python/CMakeLists.txt) for the interpreter that runs pip;
everything else is in pyproject.toml."""

import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = ["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                     "-DREGIONFUSE_PYTHON_MODULE=ON", f"-DREGIONFUSE_PYTHON_EXECUTABLE={sys.executable}",
                     "-DREGIONFUSE_TESTS=OFF", "-DREGIONFUSE_OCTAVE=OFF", "-DREGIONFUSE_MATLAB=OFF"]
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "regionfuse_python",
                        "-j", str(os.cpu_count() or 2)], check=True)
        built = next((build / "python" / "regionfuse").glob("_native*" + (".pyd" if os.name == "nt" else ".so")))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(ext_modules=[Extension("regionfuse._native", sources=[])], cmdclass={"build_ext": CMakeBuild})
