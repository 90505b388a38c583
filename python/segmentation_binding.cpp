// regionfuse.segment_video, the Hierarchy it returns, load_hierarchy and
// default_parameters: the segmentation library on NumPy arrays. Checks,
// pointers, scalars, call; the work runs without the GIL.
#include "segmentation_binding.hpp"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "segmentation/hierarchy.hpp"
#include "segmentation/parameters.hpp"
#include "segmentation/segment_video.hpp"
#include "segmentation/windows.hpp"

namespace py = pybind11;
using namespace regionfuse::segmentation;

namespace regionfuse::python {

namespace {

// The progress callable raised (KeyboardInterrupt from Ctrl-C too): the
// Python error is set again and this unwinds the run to the binding.
struct PythonRaised {};

// Declared ahead because segmentFramesToFile uses it before its definition further down.
std::string pathOf(const py::object& path);

// Starts from the defaults and overwrites what the caller named, one keyword at a time. Callers
// run checkParameters on the result, so that check sees the whole set, defaults included.
Parameters parametersFrom(const py::kwargs& kwargs)
{
    Parameters p;
    for (const auto& item : kwargs) {
        const std::string name = py::str(item.first);
        // An unknown name is refused with the wording Python uses for an unexpected keyword, as
        // **kwargs would otherwise take any name.
        const ParameterInfo* info = findParameter(name);
        if (!info) throw py::type_error("segment_video() got an unexpected keyword argument '" + name + "'");
        const py::handle value = item.second;
        // bool is an int to Python, never a count or a scale here.
        const bool number = !py::isinstance<py::bool_>(value) &&
                            (PyLong_Check(value.ptr()) || PyFloat_Check(value.ptr()) ||
                             py::isinstance(value, py::module_::import("numbers").attr("Real")));
        // numbers.Real lets in NumPy's scalars, such as an int64 taken from an array, which are no
        // Python int. A string fails all three tests and is refused here by type, before the cast
        // to double.
        if (!number)
            throw py::type_error(name + " must be " +
                                 (info->kind == ParameterKind::integer ? "an int" : "a float") + ", not " +
                                 std::string(py::str(value.get_type().attr("__name__"))));
        // Integers travel as doubles as well, so setParameter has one signature for both kinds.
        setParameter(p, name, value.cast<double>());  // ParameterError: ValueError
    }
    return p;
}

// The reverse of parametersFrom: values come out as Python int or float according to their kind,
// in table order, which a dict keeps. The same dict can be given back as keywords, and pickling
// stores it.
py::dict parameterDict(const Parameters& p)
{
    py::dict d;
    for (const ParameterInfo& info : parameterTable()) {
        const double v = info.get(p);
        if (info.kind == ParameterKind::integer)
            d[info.name] = py::int_(int64_t(v));
        else
            d[info.name] = py::float_(v);
    }
    return d;
}

// frames as a view: (T, H, W, 3) of uint8, float32 or float64, any strides.
VideoView videoOf(const py::array& frames)
{
    // The number of dimensions is tested first, so that shape(3) is asked only of an array that
    // has a fourth dimension.
    if (frames.ndim() != 4 || frames.shape(3) != 3) {
        std::string shape = "(";
        for (py::ssize_t k = 0; k < frames.ndim(); ++k) shape += (k ? ", " : "") + std::to_string(frames.shape(k));
        // Spells the shape as Python prints a tuple: "(5,)" for one dimension, "(4, 5)" for two
        // and "()" for none.
        shape += frames.ndim() == 1 ? ",)" : ")";
        throw py::value_error("frames must have the shape (frames, height, width, 3), not " + shape);
    }
    VideoView v;
    const py::dtype type = frames.dtype();
    // Compares with NumPy's own descriptor objects by identity, so a float32 in foreign byte order
    // is no match and ends in the type error below. The loops could not read its samples as they
    // stand.
    if (type.is(py::dtype::of<uint8_t>()))
        v.type = SampleType::uint8;
    else if (type.is(py::dtype::of<float>()))
        v.type = SampleType::float32;
    else if (type.is(py::dtype::of<double>()))
        v.type = SampleType::float64;
    else
        throw py::type_error("frames must be uint8, float32 or float64, not " + std::string(py::str(py::handle(type))));
    // Tested before the casts to int32_t below, which would otherwise change a larger count.
    for (int k = 0; k < 3; ++k)
        if (frames.shape(k) > std::numeric_limits<int32_t>::max())
            throw py::value_error("frames has more than 2**31 - 1 frames, rows or columns");
    // NumPy's strides are in bytes, those of the view in samples. A float32 field inside 6-byte
    // records has a stride of 6, and 6 % 4 leaves 2, so no whole number of samples describes it
    // and the array is refused.
    const py::ssize_t item = frames.itemsize();
    for (int k = 0; k < 4; ++k)
        if (frames.strides(k) % item != 0) throw py::value_error("frames has strides that are not whole samples");
    // The view borrows the memory: whoever calls videoOf must keep the array alive for as long as
    // the view is used.
    v.data = frames.data();
    v.frames = int32_t(frames.shape(0));
    v.height = int32_t(frames.shape(1));
    v.width = int32_t(frames.shape(2));
    // The divisions are exact after the check above. A packed uint8 video of 480 x 640 gets
    // 921600, 1920, 3 and 1 for frame, row, column and channel. A reversed axis, as in
    // frames[::-1], keeps its negative stride.
    v.frameStride = frames.strides(0) / item;
    v.rowStride = frames.strides(1) / item;
    v.columnStride = frames.strides(2) / item;
    v.channelStride = frames.strides(3) / item;
    return v;
}

std::unique_ptr<Hierarchy> segment(const py::array& frames, const py::object& progress, const py::kwargs& kwargs)
{
    // Everything that can be refused here is looked at while the GIL is still held: parameters,
    // then frames, then the callable.
    const Parameters p = parametersFrom(kwargs);
    checkParameters(p);
    const VideoView video = videoOf(frames);
    if (!progress.is_none() && !PyCallable_Check(progress.ptr()))
        throw py::type_error("progress must be a callable or None");
    // Called on this thread between stages: the GIL back for the callable
    // and for Ctrl-C.
    const Progress report = [&](const std::string& stage, double done, const std::string& text) {
        // The run calls this with the GIL released, so it is taken back for the length of one
        // report. It is declared outside the try block, so that the handler below still holds it.
        py::gil_scoped_acquire locked;
        try {
            // Without a callable the report still looks for signals, which is what lets Ctrl-C end
            // a run that shows no progress.
            if (!progress.is_none()) progress(stage, done, text);
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
        } catch (py::error_already_set& e) {
            // The error goes back into this thread's Python state, and PythonRaised, which holds
            // no Python object, can then unwind through library code that runs without the GIL.
            e.restore();
            throw PythonRaised{};
        }
    };
    // Made before the run and filled by assignment; the unique_ptr then hands ownership to the
    // Python object.
    auto h = std::make_unique<Hierarchy>();
    try {
        // Its scope is the try block, so by the time a handler runs the GIL is held again.
        py::gil_scoped_release unlocked;
        *h = segmentVideo(video, p, report);
    } catch (const PythonRaised&) {
        // The constructor picks up the error that the report restored, so the caller sees the
        // exception with its own type and traceback.
        throw py::error_already_set();
    }
    return h;
}

// The reader's frames of each window, for segmentVideoToFile: read(start,
// stop) in Python, its array kept until the next call.
void segmentFramesToFile(const py::object& read, int32_t frames, int32_t height, int32_t width,
                         const py::object& path, const py::object& progress, const py::kwargs& kwargs)
{
    const Parameters p = parametersFrom(kwargs);
    checkParameters(p);
    // Turned into a plain string now, because the conversion calls Python's os module and the run
    // below has no GIL.
    const std::string file = pathOf(path);
    if (!PyCallable_Check(read.ptr())) throw py::type_error("read must be a callable");
    if (!progress.is_none() && !PyCallable_Check(progress.ptr()))
        throw py::type_error("progress must be a callable or None");
    // Declared outside the unlocked block, so the last window's array is released only when the
    // GIL is held again.
    py::object current;  // the window's frames, alive until the next read
    const FrameReader reader = [&](int32_t first, int32_t last) {
        py::gil_scoped_acquire locked;
        try {
            // The reader is given the last frame inclusive, Python a half-open range: frames 0 to
            // 9 become read(0, 10). The previous array is still held during this call, so two
            // windows can be in memory at once.
            py::object got = read(first, last + 1);
            if (!py::isinstance<py::array>(got))
                throw py::type_error("read(start, stop) must return a numpy.ndarray of frames");
            // Kept before the view is made, as the view points into this array and nothing else
            // here holds it after the return.
            current = got;
            return videoOf(current.cast<py::array>());
        } catch (py::error_already_set& e) {
            // Same route as in a report: the error waits in the thread's state while PythonRaised
            // unwinds the run. A type or value error thrown above as a C++ exception has set no
            // Python error yet and does not stop at this handler.
            e.restore();
            throw PythonRaised{};
        }
    };
    const Progress report = [&](const std::string& stage, double done, const std::string& text) {
        py::gil_scoped_acquire locked;
        try {
            if (!progress.is_none()) progress(stage, done, text);
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
        } catch (py::error_already_set& e) {
            e.restore();
            throw PythonRaised{};
        }
    };
    try {
        py::gil_scoped_release unlocked;
        // Reader and report take the GIL back by themselves, so they must be called on this
        // thread, where the error they restore is looked for afterwards.
        segmentVideoToFile(reader, frames, height, width, p, file, report);
    } catch (const PythonRaised&) {
        throw py::error_already_set();
    } catch (const std::runtime_error& e) {
        // The file's own failures as save() raises them.
        if (std::string(e.what()).rfind("cannot write hierarchy file ", 0) == 0) {
            PyErr_SetString(PyExc_OSError, e.what());
            throw py::error_already_set();
        }
        throw;
    }
}

// Turns a Python index into a position in h.levels. With 4 levels, 0 to 3 stay as they are, -1
// becomes 3 and -4 becomes 0, while 4 and -5 raise IndexError.
size_t levelIndex(const Hierarchy& h, py::ssize_t level)
{
    // Signed on purpose: compared with a size_t, a negative level would turn into a huge positive
    // number.
    const py::ssize_t count = py::ssize_t(h.levels.size());
    if (level < -count || level >= count)
        throw py::index_error("level " + std::to_string(level) + " is not one of the " + std::to_string(count) +
                              " levels (0 to " + std::to_string(count - 1) + ", or negative from the coarsest)");
    return size_t(level < 0 ? level + count : level);
}

// A (T, H, W) uint32 array that owns `values`.
py::array_t<uint32_t> volumeArray(const Shape& s, std::vector<uint32_t>&& values)
{
    // The vector moves to the heap and the capsule becomes the array's base, so the values are not
    // copied and are deleted once no array or view refers to them. `values` must hold frames x
    // height x width elements, since the array takes its extent from the shape alone.
    auto* owned = new std::vector<uint32_t>(std::move(values));
    py::capsule free(owned, [](void* p) { delete static_cast<std::vector<uint32_t>*>(p); });
    return py::array_t<uint32_t>({py::ssize_t(s.frames), py::ssize_t(s.height), py::ssize_t(s.width)}, owned->data(),
                                 free);
}

// str, bytes or os.PathLike, as Python's own file calls take them.
std::string pathOf(const py::object& path) { return py::str(py::module_::import("os").attr("fsdecode")(path)); }

// File errors as OSError, the exception Python's own file calls raise.
template <class Call>
auto fileCall(Call call)
{
    // Needs the GIL, as the handler sets a Python error. Only std::runtime_error and what derives
    // from it becomes an OSError; other exceptions pass with their own translation.
    try {
        return call();
    } catch (const std::runtime_error& e) {
        PyErr_SetString(PyExc_OSError, e.what());
        throw py::error_already_set();
    }
}

// Writes one entry per row of the parameter table in the layout of the docstrings, so
// segment_video and default_parameters list the same names, ranges and meanings as the table.
std::string parameterDocs()
{
    std::string text;
    for (const ParameterInfo& info : parameterTable()) {
        text += std::string(info.name) + " : " + (info.kind == ParameterKind::integer ? "int" : "float") +
                ", default " + parameterDefaultAndRange(info) + "\n    " + info.meaning + ".\n";
    }
    return text;
}

}  // namespace

void addSegmentation(py::module_& m)
{
    py::class_<Hierarchy>(m, "Hierarchy", R"doc(A video's hierarchy of regions, finest level first.

The supervoxel labels are kept once, and for each level the region of every
supervoxel; labels(level) and ids(level) build one level's (T, H, W) array
on request. Level 0 holds the supervoxels, each later level unites regions
of the one before. A region's id is the id of one of its supervoxels and
stays with the region as it grows (and across the cuts between windows).

Attributes
----------
levels : int
    Number of levels, the supervoxels included.
counts : list of int
    Regions of each level.
shape : tuple of int
    (frames, height, width).
supervoxels : numpy.ndarray
    (T, H, W) uint32, the supervoxel of every voxel, 1 to counts[0]
    (read-only, shares the hierarchy's memory).
times : dict
    Seconds of each stage, by stage name, in the order they ran.
parameters : dict
    The parameters used, by name (see default_parameters()).
)doc")
        .def_property_readonly("levels", [](const Hierarchy& h) { return h.levels.size(); })
        .def_property_readonly("counts",
                               [](const Hierarchy& h) {
                                   std::vector<uint32_t> counts;
                                   for (const Level& level : h.levels) counts.push_back(level.count);
                                   return counts;
                               })
        .def_property_readonly("shape",
                               [](const Hierarchy& h) {
                                   return py::make_tuple(h.shape.frames, h.shape.height, h.shape.width);
                               })
        .def_property_readonly("supervoxels",
                               [](py::object self) {
                                   // Takes the Python object and not just the Hierarchy, because
                                   // the array needs it as its base: the array then keeps the
                                   // hierarchy alive and shares its memory. Without a base,
                                   // pybind11 would copy the data.
                                   const Hierarchy& h = self.cast<const Hierarchy&>();
                                   py::array_t<uint32_t> a({py::ssize_t(h.shape.frames), py::ssize_t(h.shape.height),
                                                            py::ssize_t(h.shape.width)},
                                                           h.supervoxels.data(), self);
                                   // An array with such a base starts out writable, and a write
                                   // would change the labels inside the hierarchy itself.
                                   a.attr("setflags")(py::arg("write") = false);
                                   return a;
                               })
        .def_property_readonly("times",
                               [](const Hierarchy& h) {
                                   py::dict d;
                                   for (const StageTime& t : h.times) d[py::str(t.stage)] = t.seconds;
                                   return d;
                               })
        .def_property_readonly("parameters", [](const Hierarchy& h) { return parameterDict(h.parameters); })
        .def(
            "labels",
            [](const Hierarchy& h, py::ssize_t level) {
                // Checked before any volume is built, so a wrong level costs nothing.
                const size_t k = levelIndex(h, level);
                return volumeArray(h.shape, h.labels(k));
            },
            py::arg("level"), R"doc(labels(self, level)
--

The regions of one level, numbered 1 to counts[level].

Parameters
----------
level : int
    0 for the supervoxels up to levels - 1; negative counts from the
    coarsest (-1).

Returns
-------
numpy.ndarray
    (T, H, W) uint32, numbered in the order of the regions' ids.
)doc")
        .def(
            "ids",
            [](const Hierarchy& h, py::ssize_t level) {
                const size_t k = levelIndex(h, level);
                return volumeArray(h.shape, h.ids(k));
            },
            py::arg("level"), R"doc(ids(self, level)
--

The regions of one level as ids that stay with a region as it grows.

Parameters
----------
level : int
    0 for the supervoxels up to levels - 1; negative counts from the
    coarsest (-1).

Returns
-------
numpy.ndarray
    (T, H, W) uint32: each region's id is that of one of its supervoxels.
)doc")
        .def(
            "save",
            [](const Hierarchy& h, const py::object& path) {
                // Resolved outside fileCall, so a path of a wrong type stays a TypeError and does
                // not become an OSError.
                const std::string file = pathOf(path);
                // With the GIL held: h5py in this process calls the same
                // HDF5 library, which is not thread-safe, under the GIL.
                fileCall([&] { saveHierarchy(h, file); });
            },
            py::arg("path"), R"doc(save(self, path)
--

Writes the hierarchy to one HDF5 file.

The file is written under a temporary name in the same folder and then
renamed, so it is either the old file or the whole new one. load_hierarchy
in Python and load_hierarchy.m in Octave read it back; docs/segmentation.md
gives its datasets.

Parameters
----------
path : str or os.PathLike

Raises
------
OSError
    When the file cannot be written; the message names it.
)doc")
        // Pickled as its arrays, so that a Hierarchy goes between processes
        // (a task's result in a batch runner).
        .def(py::pickle(
            [](const Hierarchy& h) {
                py::list levels;
                // These arrays have no base, so pybind11 copies the values into them and the state
                // does not depend on the life of the hierarchy.
                for (const Level& level : h.levels)
                    levels.append(py::make_tuple(py::array_t<uint32_t>(py::ssize_t(level.regionOf.size()),
                                                                       level.regionOf.data()),
                                                 level.count));
                py::list times;
                for (const StageTime& t : h.times) times.append(py::make_tuple(t.stage, t.seconds));
                // Six entries, read back below by position: shape, supervoxels, supervoxel count,
                // levels, times, parameters. A change to their number or order must be made on
                // both sides.
                return py::make_tuple(py::make_tuple(h.shape.frames, h.shape.height, h.shape.width),
                                      py::array_t<uint32_t>(py::ssize_t(h.supervoxels.size()), h.supervoxels.data()),
                                      h.supervoxelCount, levels, times, parameterDict(h.parameters));
            },
            [](const py::tuple& state) {
                // Tested first, as the entries are then taken by index.
                if (state.size() != 6) throw py::value_error("not the pickled state of a Hierarchy");
                auto h = std::make_unique<Hierarchy>();
                const auto shape = state[0].cast<std::tuple<int32_t, int32_t, int32_t>>();
                h->shape = {std::get<0>(shape), std::get<1>(shape), std::get<2>(shape)};
                h->supervoxels = state[1].cast<std::vector<uint32_t>>();
                h->supervoxelCount = state[2].cast<uint32_t>();
                for (const py::handle level : state[3].cast<py::list>()) {
                    const auto pair = level.cast<std::pair<std::vector<uint32_t>, uint32_t>>();
                    h->levels.push_back({pair.first, pair.second});
                }
                for (const py::handle t : state[4].cast<py::list>()) {
                    const auto pair = t.cast<std::pair<std::string, double>>();
                    h->times.push_back({pair.first, pair.second});
                }
                // Goes through setParameter, as the keywords of segment_video do, so a pickled
                // value meets the same checks.
                for (const auto& item : state[5].cast<py::dict>())
                    setParameter(h->parameters, py::str(item.first), item.second.cast<double>());
                // Ids within 1 to the supervoxel count: labels() and ids() index by them.
                const auto inRange = [&](uint32_t id) { return id >= 1 && id <= h->supervoxelCount; };
                // One label per voxel, at least one level, and in each level one entry per
                // supervoxel. With 5 supervoxels each regionOf must have 5 entries, all from 1 to
                // 5; a 0 or a 6 refuses the whole state.
                bool whole = h->supervoxels.size() == h->shape.voxels() && !h->levels.empty() &&
                             std::all_of(h->supervoxels.begin(), h->supervoxels.end(), inRange);
                for (const Level& level : h->levels)
                    whole = whole && level.regionOf.size() == h->supervoxelCount &&
                            std::all_of(level.regionOf.begin(), level.regionOf.end(), inRange);
                if (!whole) throw py::value_error("not the pickled state of a Hierarchy");
                return h;
            }))
        .def("__repr__", [](const Hierarchy& h) {
            // Reads, for example, "<regionfuse.Hierarchy of 30 frames of 48 x 64: 5 levels, 900 to
            // 12 regions>". The test for empty levels matters because front() and back() must not
            // be called on an empty vector.
            return "<regionfuse.Hierarchy of " + std::to_string(h.shape.frames) + " frames of " +
                   std::to_string(h.shape.height) + " x " + std::to_string(h.shape.width) + ": " +
                   std::to_string(h.levels.size()) + " levels, " +
                   (h.levels.empty() ? std::string("no")
                                     : std::to_string(h.levels.front().count) + " to " +
                                           std::to_string(h.levels.back().count)) +
                   " regions>";
        });

    // Put together when the module is loaded, so that the list of parameters comes from the table
    // and not from a second copy kept by hand.
    static const std::string segmentDoc = R"doc(segment_video(frames, *, progress=None, **parameters)
--

Segments a video into a hierarchy of regions.

The frames and every parameter are checked before any work. The run
releases the GIL; Ctrl-C stops it between two stages.

Parameters
----------
frames : numpy.ndarray
    (T, H, W, 3) RGB: uint8, or float32/float64 in [0, 1]; any strides.
progress : callable, optional
    progress(stage, done, text), called on this thread after each stage:
    the stage's name, the share of the whole run done (0 to 1) and a line
    to show. An exception it raises ends the run.
)doc" + parameterDocs() + R"doc(
Returns
-------
Hierarchy

Raises
------
TypeError
    frames of another dtype, an unknown keyword, a parameter that is not a
    number.
ValueError
    frames of another shape, empty, with NaN or values outside [0, 1]; a
    parameter out of its range or an int parameter with a fraction. The
    message names the parameter.
)doc";
    // progress can be given by keyword only, and every other keyword ends up in kwargs, where
    // parametersFrom judges it.
    m.def("segment_video", &segment, py::arg("frames"), py::kw_only(), py::arg("progress") = py::none(),
          segmentDoc.c_str());

    m.def(
        "load_hierarchy",
        [](const py::object& path) {
            // As in save, the path is resolved before fileCall, so that only failures of the file
            // itself become OSError.
            const std::string file = pathOf(path);
            return fileCall([&] { return std::make_unique<Hierarchy>(loadHierarchy(file)); });
        },
        py::arg("path"), R"doc(load_hierarchy(path)
--

Reads a hierarchy written by Hierarchy.save or save_hierarchy.m.

Parameters
----------
path : str or os.PathLike

Returns
-------
Hierarchy

Raises
------
OSError
    A missing, foreign or corrupt file; the message names it.
)doc");

    m.def(
        "plan_windows",
        [](int32_t frames, int32_t window, int32_t overlap) {
            // Refused before planning, so planWindows is called with at least one frame and no
            // negative length.
            if (frames < 1 || window < 0 || overlap < 0)
                throw py::value_error("plan_windows needs frames >= 1, window >= 0 and overlap >= 0");
            const WindowPlan plan = planWindows(frames, window, overlap);
            py::list spans;
            // Spans hold their last frame inclusive, slices end one past it: a span from 0 to 9
            // becomes slice(0, 10, 1) and can index the video directly.
            for (const WindowSpan& span : plan.spans)
                spans.append(py::make_tuple(py::slice(span.first, span.last + 1, 1),
                                            py::slice(span.writtenFirst, span.writtenLast + 1, 1)));
            return py::make_tuple(plan.window, plan.overlap, spans);
        },
        py::arg("frames"), py::arg("window"), py::arg("overlap"), R"doc(plan_windows(frames, window, overlap)
--

The windows segment_video(window=..., overlap=...) cuts a video into.

For a runner that segments the windows elsewhere (one task each) and
joins them with stitch_windows: the result equals segment_video's with
the same window and overlap.

Parameters
----------
frames : int
    Frames of the whole video.
window, overlap : int
    As segment_video takes them; the overlap is cut down to window - 1.

Returns
-------
tuple
    (window, overlap, spans): the values used, and for each window a pair
    of slices of the video's frames: those it reads, and those the joined
    result takes from it (frames before the middle of an overlap come from
    the earlier window).
)doc");

    m.def(
        "stitch_windows",
        [](const std::vector<const Hierarchy*>& windows, int32_t frames, int32_t window, int32_t overlap) {
            // Must come before the calls of front() below, which need at least one window.
            if (windows.empty()) throw py::value_error("stitch_windows needs at least one window");
            if (frames < 1 || window < 0 || overlap < 0)
                throw py::value_error("stitch_windows needs frames >= 1, window >= 0 and overlap >= 0");
            const WindowPlan plan = planWindows(frames, window, overlap);
            // The joined result takes the parameters of its first window, with the window and
            // overlap of the plan put in their place: the windows themselves were segmented as
            // videos of their own.
            Parameters used = windows.front()->parameters;
            used.run.window = plan.window;
            used.run.overlap = plan.overlap;
            // From here on only C++ objects are used. The GIL is back when the lambda returns,
            // before pybind11 wraps the result or translates an exception.
            py::gil_scoped_release unlocked;
            MemorySink sink;
            WindowStitcher stitcher(plan, windows.front()->shape.height, windows.front()->shape.width, sink);
            // The windows go in by list order, which must be their order in the video, and
            // finish() comes after the last one, before the sink gives up its result.
            for (const Hierarchy* h : windows) stitcher.add(*h);  // std::invalid_argument: ValueError
            stitcher.finish(used);
            return std::make_unique<Hierarchy>(sink.take());
        },
        py::arg("windows"), py::kw_only(), py::arg("frames"), py::arg("window"), py::arg("overlap"),
        R"doc(stitch_windows(windows, *, frames, window, overlap)
--

Joins the hierarchies of a video's windows into one, as segment_video does.

A region of a window takes the id of the earlier window's region that holds
most of its voxels in the overlap (at least a third), so a region that
lasts across a cut keeps its id.

Parameters
----------
windows : list of Hierarchy
    segment_video of each window's frames (plan_windows' first slices), in
    order, with the same parameters.
frames, window, overlap : int
    As given to plan_windows.

Returns
-------
Hierarchy

Raises
------
ValueError
    A window of another shape than the plan's, or another number of them.
)doc");

    // The underscore marks it as internal to the package. The frame count and size are given up
    // front because the frames themselves arrive only window by window, through read.
    m.def("_segment_frames_to_file", &segmentFramesToFile, py::arg("read"), py::arg("frames"), py::arg("height"),
          py::arg("width"), py::arg("path"), py::kw_only(), py::arg("progress") = py::none(),
          "The native part of regionfuse.segment_video_to_file: read(start, stop) gives the frames of each window.");

    static const std::string defaultsDoc = R"doc(default_parameters()
--

The segmentation's parameters and their defaults, in the order the docs
list them: the keywords segment_video takes.

Returns
-------
dict
    name -> default (int or float):

)doc" + parameterDocs();
    // Builds a new dict at each call, so a caller may change it and pass it on as keywords without
    // touching the defaults.
    m.def("default_parameters", [] { return parameterDict(Parameters()); }, defaultsDoc.c_str());
}

}  // namespace regionfuse::python
