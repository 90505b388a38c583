// fuseMinorRegions(EDGES, NODES, NODESPARENTS, MIN_MEAN_SIZE, MIN_SPAN1,
//                  MIN_SPAN2, MIN_DURATION, MIN_NODES)
// Absorbs regions that are too small, too narrow or too short into a
// neighbour, in row order.
#include "mex_host.hpp"

#include <regionfuse/merge_rules.hpp>
#include "region_graph_argument.hpp"

using namespace regionfuse;
using namespace regionfuse::host;

namespace {

// Checks the call, builds the region graph from the first three arguments and runs mergeScan with
// a MinorRule made of four thresholds. Scalars are read only after their checks, because scalar()
// takes element 0 unchecked.
enum Argument : int { IN_MIN_MEAN_SIZE = IN_GRAPH_COUNT, IN_MIN_SPAN1, IN_MIN_SPAN2, IN_MIN_DURATION, IN_MIN_NODES };

constexpr Parameter kParameters[] = {
    {"EDGES", mxDOUBLE_CLASS},     {"NODES", mxDOUBLE_CLASS},     {"NODESPARENTS", mxDOUBLE_CLASS},
    {"MIN_MEAN_SIZE", mxDOUBLE_CLASS}, {"MIN_SPAN1", mxDOUBLE_CLASS}, {"MIN_SPAN2", mxDOUBLE_CLASS},
    {"MIN_DURATION", mxDOUBLE_CLASS},  {"MIN_NODES", mxDOUBLE_CLASS}};

}  // namespace

void mexFunction(int nlhs, mxArray*[], int nrhs, const mxArray* prhs[])
{
    const Call call("fuseMinorRegions", kParameters, nlhs, nrhs, prhs);
    call.requireNoOutputs();
    checkRegionGraphArguments(call);
    // Relies on the enum constants being consecutive: it covers indices 3 to 7, so a new scalar
    // must fall inside this range.
    for (int k = IN_MIN_MEAN_SIZE; k <= IN_MIN_NODES; ++k) call.requireScalar(k);

    const RegionGraph graph = regionGraphOf(call);
    MinorRule rule{call.scalar(IN_MIN_MEAN_SIZE), call.scalar(IN_MIN_SPAN1), call.scalar(IN_MIN_SPAN2),
                   call.scalar(IN_MIN_DURATION)};
    const double minNodes = call.scalar(IN_MIN_NODES);
    // Comes after the argument and sharing checks, so a bad call is refused even when the
    // thresholds ask for nothing.
    if (rule.nothingToAbsorb()) return;

    call.raiseIfFailed(mergeScan(graph, minNodes, rule));
}
