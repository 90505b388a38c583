// The segmentation's Python functions, added to the compiled module.
#pragma once

#include <pybind11/pybind11.h>

namespace regionfuse::python {

void addSegmentation(pybind11::module_& m);

}  // namespace regionfuse::python
