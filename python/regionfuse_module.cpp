// import regionfuse: the five kernels of the plug-ins on NumPy arrays, in
// place. Each function reads as its plug-in does: checks, pointers, scalars,
// then the loop, run without the GIL. A new function is a native call here
// and one exportFunction line in the module below.
#include <pybind11/pybind11.h>

#include <regionfuse/argument_shapes.hpp>
#include <regionfuse/link_weights.hpp>
#include <regionfuse/merge_rules.hpp>
#include <regionfuse/scatter_add.hpp>

#include "docstrings.hpp"
#include "numpy_arguments.hpp"
#include "segmentation_binding.hpp"

namespace py = pybind11;
using namespace regionfuse;
using namespace regionfuse::python;

namespace {

// Arguments 1 to 3 of every merging function.
enum RegionGraphArgument : int { IN_EDGES, IN_NODES, IN_NODESPARENTS, IN_GRAPH_COUNT };

// Shared by the three merging functions, so that keyword, access and message name agree in each.
// Written access means an array of another dtype is refused, not converted: a converted copy would
// take the results with it.
constexpr Parameter kEdges{"edges", Access::written};
constexpr Parameter kNodes{"nodes", Access::written};
constexpr Parameter kParents{"parents", Access::written};
constexpr Parameter kMinNodes{"min_nodes", Access::read};

// Checks (a) to (e) of the merging functions in the plug-ins' order, then
// the storage of the three arrays; each scalar must have a first element.
void checkRegionGraphArguments(const Call& call, int count)
{
    // Shapes come before classes, so a call that is wrong in both is refused for its shape. The
    // shapes were read when the Call was built, which needs no valid class.
    call.refuseIf(regionGraphShapeRefusal(call.shape(IN_EDGES), call.shape(IN_NODES), call.shape(IN_NODESPARENTS)));
    // Covers the scalars too: a max_merges of a wrong class is reported before a nodes array in C
    // order.
    call.requireClasses();
    for (int k = IN_EDGES; k < IN_GRAPH_COUNT; ++k) call.requireStorage(k);
    // A loop of its own, after the storage of all three: with a complex edges and a C-order nodes,
    // the layout of nodes is what the caller hears about first.
    for (int k = IN_EDGES; k < IN_GRAPH_COUNT; ++k) call.requireReal(k);
    for (int k = IN_GRAPH_COUNT; k < count; ++k) call.requireScalar(k);
}

// The three arrays, refused where they overlap whatever the scalars say,
// before anything is read.
RegionGraph regionGraphOf(const Call& call)
{
    // Only for a Call that has passed checkRegionGraphArguments: writable() casts the memory to
    // double without looking at the dtype, and a complex array gets as far as requireReal. The
    // pointers borrow from the arrays the Call holds, so the graph must not outlive it.
    const RegionGraph graph{call.writable(IN_EDGES),  call.shape(IN_EDGES).rows,
                            call.writable(IN_NODES),  call.shape(IN_NODES).rows,
                            call.shape(IN_NODES).columns, call.writable(IN_NODESPARENTS)};
    call.raiseIfFailed(checkRegionGraphSharing(graph));
    return graph;
}

// The loop runs without the GIL, so that other threads run meanwhile; its
// outcome is raised once the GIL is back.
template <class Loop>
void runUnlocked(const Call& call, Loop loop)
{
    Outcome outcome;
    {
        // The inner block ends before the outcome is looked at, because raiseIfFailed prints and
        // raises through Python and needs the GIL. For the same reason the loop may touch raw
        // pointers and plain values, but no Python object.
        py::gil_scoped_release unlocked;
        outcome = loop();
    }
    call.raiseIfFailed(outcome);
}

// The rule is passed by reference down to mergeScan, so whatever the scan changes in it changes
// the caller's object and not a copy.
template <class Rule>
void runMergeScan(const Call& call, const RegionGraph& graph, double minNodes, Rule& rule)
{
    runUnlocked(call, [&] { return mergeScan(graph, minNodes, rule); });
}

void fuseQuotaRegionsCall(py::object edges, py::object nodes, py::object parents, py::object maxMerges,
                          py::object minNodesGiven)
{
    // Continues the shared numbering: edges, nodes and parents are 0 to 2, so max_merges is 3,
    // min_nodes 4 and COUNT 5. The enum, the parameters and the braced list of objects must keep
    // one order; the compiler does not compare the lengths of the last two.
    enum : int { IN_MAX_MERGES = IN_GRAPH_COUNT, IN_MIN_NODES, COUNT };
    static constexpr Parameter parameters[] = {kEdges, kNodes, kParents, {"max_merges", Access::read}, kMinNodes};
    Call call("fuse_quota_regions", parameters, {edges, nodes, parents, maxMerges, minNodesGiven});
    checkRegionGraphArguments(call, COUNT);

    // The overlap check comes before the scalars are converted. Each scalar is then copied into a
    // double, so one that is a view into nodes keeps its value while the scan writes there.
    const RegionGraph graph = regionGraphOf(call);
    QuotaRule rule{call.scalar(IN_MAX_MERGES)};
    const double minNodes = call.scalar(IN_MIN_NODES);

    runMergeScan(call, graph, minNodes, rule);
}

void fuseAlikeRegionsCall(py::object edges, py::object nodes, py::object parents, py::object scale,
                          py::object minNodesGiven, py::object overlapOnly)
{
    enum : int { IN_SCALE = IN_GRAPH_COUNT, IN_MIN_NODES, IN_OVERLAP_ONLY, COUNT };
    static constexpr Parameter parameters[] = {kEdges,    kNodes, kParents, {"scale", Access::read},
                                               kMinNodes, {"overlap_only", Access::read}};
    Call call("fuse_alike_regions", parameters, {edges, nodes, parents, scale, minNodesGiven, overlapOnly});
    checkRegionGraphArguments(call, COUNT);

    const RegionGraph graph = regionGraphOf(call);
    // overlapOnly starts as false and is filled in last, so that the scalars are converted in
    // argument order: scale, min_nodes, overlap_only.
    AlikeRule rule{call.scalar(IN_SCALE), false};
    const double minNodes = call.scalar(IN_MIN_NODES);
    // Any value other than 0 switches it on: True, 2 and even NaN do, while False and 0.0 do not.
    rule.overlapOnly = call.switchScalar(IN_OVERLAP_ONLY);

    runMergeScan(call, graph, minNodes, rule);
}

void fuseMinorRegionsCall(py::object edges, py::object nodes, py::object parents, py::object minMeanSize,
                          py::object minSpan1, py::object minSpan2, py::object minDuration, py::object minNodesGiven)
{
    enum : int { IN_MIN_MEAN_SIZE = IN_GRAPH_COUNT, IN_MIN_SPAN1, IN_MIN_SPAN2, IN_MIN_DURATION, IN_MIN_NODES, COUNT };
    static constexpr Parameter parameters[] = {kEdges,
                                               kNodes,
                                               kParents,
                                               {"min_mean_size", Access::read},
                                               {"min_span1", Access::read},
                                               {"min_span2", Access::read},
                                               {"min_duration", Access::read},
                                               kMinNodes};
    Call call("fuse_minor_regions", parameters,
              {edges, nodes, parents, minMeanSize, minSpan1, minSpan2, minDuration, minNodesGiven});
    checkRegionGraphArguments(call, COUNT);

    const RegionGraph graph = regionGraphOf(call);
    // Braced initialisers are evaluated from left to right, so the four limits are converted in
    // argument order.
    MinorRule rule{call.scalar(IN_MIN_MEAN_SIZE), call.scalar(IN_MIN_SPAN1), call.scalar(IN_MIN_SPAN2),
                   call.scalar(IN_MIN_DURATION)};
    const double minNodes = call.scalar(IN_MIN_NODES);
    // Placed after every check and conversion: a call with nothing to absorb still has its
    // arguments refused where they are wrong, and otherwise returns with the arrays untouched.
    if (rule.nothingToAbsorb()) return;

    runMergeScan(call, graph, minNodes, rule);
}

void scoreLinksCall(py::object edgesGiven, py::object nodesGiven, py::object histColumnsGiven)
{
    enum : int { IN_LINK_EDGES, IN_LINK_NODES, IN_HIST_COLUMNS };
    // Here nodes is only read, unlike kNodes: a C-order or integer array will do, since readable()
    // turns it into column-major float64.
    static constexpr Parameter parameters[] = {kEdges, {"nodes", Access::read}, {"hist_columns", Access::read}};
    Call call("score_links", parameters, {edgesGiven, nodesGiven, histColumnsGiven});
    call.refuseIf(linkShapeRefusal(call.shape(IN_LINK_EDGES), call.shape(IN_HIST_COLUMNS)));
    call.requireClasses();
    for (int k = IN_LINK_EDGES; k <= IN_HIST_COLUMNS; ++k) call.requireStorage(k);
    for (int k = IN_LINK_EDGES; k <= IN_HIST_COLUMNS; ++k) call.requireReal(k);

    double* edges = call.writable(IN_LINK_EDGES);
    // A converted copy replaces the array inside the Call, which keeps this pointer valid until
    // the function returns.
    const double* nodes = call.readable(IN_LINK_NODES);
    const double* histColumns = call.readable(IN_HIST_COLUMNS);
    // Rows and columns were stored when the Call was built, so the conversions above do not change
    // them. A list such as [3, 4, 5] for hist_columns counts as one column, and h.rows is 3.
    const ArgumentShape e = call.shape(IN_LINK_EDGES), n = call.shape(IN_LINK_NODES), h = call.shape(IN_HIST_COLUMNS);

    runUnlocked(call, [&] { return scoreLinks(edges, e.rows, nodes, n.rows, n.columns, histColumns, h.rows); });
}

void scatterAddCall(py::object targetGiven, py::object indicesGiven, py::object valuesGiven)
{
    enum : int { IN_TARGET, IN_INDICES, IN_INCREMENTVALUES };
    static constexpr Parameter parameters[] = {
        {"target", Access::written}, {"indices", Access::read}, {"values", Access::read}};
    Call call("scatter_add", parameters, {targetGiven, indicesGiven, valuesGiven});
    call.refuseIf(scatterShapeRefusal(call.shape(IN_INDICES), call.shape(IN_INCREMENTVALUES)));
    call.requireClasses();
    // The target gets no requireStorage, as its element count goes to the loop as a size_t and
    // need not fit 32 bits. The dense check must come first: a sparse argument has no NumPy array
    // whose layout could be looked at.
    call.requireDense(IN_TARGET);
    call.requireWritableLayout(IN_TARGET);
    call.requireStorage(IN_INDICES);
    call.requireStorage(IN_INCREMENTVALUES);
    for (int k = IN_TARGET; k <= IN_INCREMENTVALUES; ++k) call.requireReal(k);

    double* target = call.writable(IN_TARGET);
    const double* indices = call.readable(IN_INDICES);
    const double* values = call.readable(IN_INCREMENTVALUES);
    const size_t targetCount = call.elements(IN_TARGET);
    const int32_t count = elementCount32(call.shape(IN_INDICES));

    runUnlocked(call, [&] { return scatterAdd(target, targetCount, indices, values, count); });
}

// Exports `native` as the Python function `name`, with the parameters its
// py::arg names give: a function of Python's own that passes its arguments
// on, so that Python binds them, with its own messages for a missing or
// unexpected one, and help() shows the signature (a native function shows
// as a method of a PyCapsule).
template <class Native, class... Parameters>
void exportFunction(py::module_& m, const char* name, Native native, const std::string& doc,
                    Parameters... parameters)
{
    // For scatter_add the list becomes "target, indices, values", used both as the signature and
    // as the arguments passed on. The names are pasted into source text, so each must be a valid
    // Python identifier.
    std::string list;
    for (const char* p : {parameters.name...}) list += (list.empty() ? "" : ", ") + std::string(p);
    const py::module_ builtins = py::module_::import("builtins");
    // A dict for each function: the wrapper looks up _native in its globals when it is called, so
    // with one shared dict every wrapper would call the function exported last.
    py::dict scope;
    scope["__builtins__"] = builtins;
    // Python takes the wrapper's __module__ from this entry.
    scope["__name__"] = m.attr("__name__");
    scope["_native"] = py::cpp_function(native, py::name(name), parameters...);
    // The wrapper drops the native result and returns None; the results are in the arrays written
    // in place.
    const std::string source = "def " + std::string(name) + "(" + list + "):\n    _native(" + list + ")\n";
    builtins.attr("exec")(builtins.attr("compile")(source, "<regionfuse>", "exec"), scope);
    py::object function = scope[name];
    function.attr("__doc__") = doc;
    m.attr(name) = function;
}

}  // namespace

// The name must match that of the built extension, since Python looks for an init function named
// after it.
PYBIND11_MODULE(_native, m)
{
    using py::arg;
    m.doc() = docs::module;
    // The wrapper passes its arguments on by position, so the order of the arg names must be that
    // of the native function's parameters. Swapping two would compile and hand the arrays over
    // under the wrong names.
    exportFunction(m, "score_links", &scoreLinksCall, docs::scoreLinks, arg("edges"), arg("nodes"),
                   arg("hist_columns"));
    exportFunction(m, "fuse_quota_regions", &fuseQuotaRegionsCall, docs::fuseQuotaRegions, arg("edges"),
                   arg("nodes"), arg("parents"), arg("max_merges"), arg("min_nodes"));
    exportFunction(m, "fuse_alike_regions", &fuseAlikeRegionsCall, docs::fuseAlikeRegions, arg("edges"),
                   arg("nodes"), arg("parents"), arg("scale"), arg("min_nodes"), arg("overlap_only"));
    exportFunction(m, "fuse_minor_regions", &fuseMinorRegionsCall, docs::fuseMinorRegions, arg("edges"),
                   arg("nodes"), arg("parents"), arg("min_mean_size"), arg("min_span1"), arg("min_span2"),
                   arg("min_duration"), arg("min_nodes"));
    exportFunction(m, "scatter_add", &scatterAddCall, docs::scatterAdd, arg("target"), arg("indices"),
                   arg("values"));
    addSegmentation(m);
}
