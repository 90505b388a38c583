// import regionfuse: the five kernels of the plug-ins on NumPy arrays, in
// place. Each function reads as its plug-in does: checks, pointers, scalars,
// then the loop, run without the GIL.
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

constexpr Parameter kEdges{"edges", "EDGES", Access::written};
constexpr Parameter kNodes{"nodes", "NODES", Access::written};
constexpr Parameter kParents{"parents", "NODESPARENTS", Access::written};
constexpr Parameter kMinNodes{"min_nodes", "MIN_NODES", Access::read};

// Checks (a) to (e) of the merging functions in the plug-ins' order, then
// the storage of the three arrays; each scalar must have a first element.
void checkRegionGraphArguments(const Call& call, int count)
{
    call.refuseIf(regionGraphShapeRefusal(call.shape(IN_EDGES), call.shape(IN_NODES), call.shape(IN_NODESPARENTS)));
    call.requireClasses();
    for (int k = IN_EDGES; k < IN_GRAPH_COUNT; ++k) call.requireStorage(k);
    for (int k = IN_EDGES; k < IN_GRAPH_COUNT; ++k) call.requireReal(k);
    for (int k = IN_GRAPH_COUNT; k < count; ++k) call.requireScalar(k);
}

RegionGraph regionGraphOf(const Call& call)
{
    return RegionGraph{call.writable(IN_EDGES), call.shape(IN_EDGES).rows,    call.writable(IN_NODES),
                       call.shape(IN_NODES).rows, call.shape(IN_NODES).columns, call.writable(IN_NODESPARENTS)};
}

// The loop runs without the GIL, so that other threads run meanwhile; its
// outcome is raised once the GIL is back.
template <class Loop>
void runUnlocked(const Call& call, Loop loop)
{
    Outcome outcome;
    {
        py::gil_scoped_release unlocked;
        outcome = loop();
    }
    call.raiseIfFailed(outcome);
}

template <class Rule>
void runMergeScan(const Call& call, const RegionGraph& graph, double minNodes, Rule& rule)
{
    runUnlocked(call, [&] { return mergeScan(graph, minNodes, rule); });
}

void fuseQuotaRegionsCall(const py::args& args, const py::kwargs& kwargs)
{
    enum : int { IN_MAX_MERGES = IN_GRAPH_COUNT, IN_MIN_NODES, COUNT };
    static constexpr Parameter parameters[] = {kEdges, kNodes, kParents,
                                               {"max_merges", "MAX_MERGES", Access::read}, kMinNodes};
    Call call("fuse_quota_regions", parameters, args, kwargs);
    checkRegionGraphArguments(call, COUNT);

    const RegionGraph graph = regionGraphOf(call);
    QuotaRule rule{call.scalar(IN_MAX_MERGES)};
    const double minNodes = call.scalar(IN_MIN_NODES);

    runMergeScan(call, graph, minNodes, rule);
}

void fuseAlikeRegionsCall(const py::args& args, const py::kwargs& kwargs)
{
    enum : int { IN_SCALE = IN_GRAPH_COUNT, IN_MIN_NODES, IN_OVERLAP_ONLY, COUNT };
    static constexpr Parameter parameters[] = {kEdges, kNodes, kParents, {"scale", "SCALE", Access::read}, kMinNodes,
                                               {"overlap_only", "OVERLAP_ONLY", Access::read}};
    Call call("fuse_alike_regions", parameters, args, kwargs);
    checkRegionGraphArguments(call, COUNT);

    const RegionGraph graph = regionGraphOf(call);
    AlikeRule rule{call.scalar(IN_SCALE), false};
    const double minNodes = call.scalar(IN_MIN_NODES);
    rule.overlapOnly = call.switchScalar(IN_OVERLAP_ONLY);

    runMergeScan(call, graph, minNodes, rule);
}

void fuseMinorRegionsCall(const py::args& args, const py::kwargs& kwargs)
{
    enum : int { IN_MIN_MEAN_SIZE = IN_GRAPH_COUNT, IN_MIN_SPAN1, IN_MIN_SPAN2, IN_MIN_DURATION, IN_MIN_NODES, COUNT };
    static constexpr Parameter parameters[] = {kEdges,
                                               kNodes,
                                               kParents,
                                               {"min_mean_size", "MIN_MEAN_SIZE", Access::read},
                                               {"min_span1", "MIN_SPAN1", Access::read},
                                               {"min_span2", "MIN_SPAN2", Access::read},
                                               {"min_duration", "MIN_DURATION", Access::read},
                                               kMinNodes};
    Call call("fuse_minor_regions", parameters, args, kwargs);
    checkRegionGraphArguments(call, COUNT);

    const RegionGraph graph = regionGraphOf(call);
    MinorRule rule{call.scalar(IN_MIN_MEAN_SIZE), call.scalar(IN_MIN_SPAN1), call.scalar(IN_MIN_SPAN2),
                   call.scalar(IN_MIN_DURATION)};
    const double minNodes = call.scalar(IN_MIN_NODES);
    if (rule.nothingToAbsorb()) return;

    runMergeScan(call, graph, minNodes, rule);
}

void scoreLinksCall(const py::args& args, const py::kwargs& kwargs)
{
    enum : int { IN_LINK_EDGES, IN_LINK_NODES, IN_HIST_COLUMNS };
    static constexpr Parameter parameters[] = {kEdges, {"nodes", "NODES", Access::read},
                                               {"hist_columns", "HIST_COLUMNS", Access::read}};
    Call call("score_links", parameters, args, kwargs);
    call.refuseIf(linkShapeRefusal(call.shape(IN_LINK_EDGES), call.shape(IN_HIST_COLUMNS)));
    call.requireClasses();
    for (int k = IN_LINK_EDGES; k <= IN_HIST_COLUMNS; ++k) call.requireStorage(k);
    for (int k = IN_LINK_EDGES; k <= IN_HIST_COLUMNS; ++k) call.requireReal(k);

    double* edges = call.writable(IN_LINK_EDGES);
    const double* nodes = call.readable(IN_LINK_NODES);
    const double* histColumns = call.readable(IN_HIST_COLUMNS);
    const ArgumentShape e = call.shape(IN_LINK_EDGES), n = call.shape(IN_LINK_NODES), h = call.shape(IN_HIST_COLUMNS);

    runUnlocked(call, [&] { return scoreLinks(edges, e.rows, nodes, n.rows, n.columns, histColumns, h.rows); });
}

void scatterAddCall(const py::args& args, const py::kwargs& kwargs)
{
    enum : int { IN_TARGET, IN_INDICES, IN_INCREMENTVALUES };
    static constexpr Parameter parameters[] = {{"target", "TARGET", Access::written},
                                               {"indices", "INDICES", Access::read},
                                               {"values", "INCREMENTVALUES", Access::read}};
    Call call("scatter_add", parameters, args, kwargs);
    call.refuseIf(scatterShapeRefusal(call.shape(IN_INDICES), call.shape(IN_INCREMENTVALUES)));
    call.requireClasses();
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

}  // namespace

PYBIND11_MODULE(_native, m)
{
    // The docstrings carry their own signature lines.
    py::options options;
    options.disable_function_signatures();
    m.doc() = docs::module;
    m.def("score_links", &scoreLinksCall, docs::scoreLinks.c_str());
    m.def("fuse_quota_regions", &fuseQuotaRegionsCall, docs::fuseQuotaRegions.c_str());
    m.def("fuse_alike_regions", &fuseAlikeRegionsCall, docs::fuseAlikeRegions.c_str());
    m.def("fuse_minor_regions", &fuseMinorRegionsCall, docs::fuseMinorRegions.c_str());
    m.def("scatter_add", &scatterAddCall, docs::scatterAdd.c_str());
    addSegmentation(m);
}
