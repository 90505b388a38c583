// fuseQuotaRegions(EDGES, NODES, NODESPARENTS, MAX_MERGES, MIN_NODES)
// Unites the regions of the edges in row order, at most MAX_MERGES times.
#include "mex_host.hpp"

#include <regionfuse/merge_rules.hpp>
#include "region_graph_argument.hpp"

using namespace regionfuse;
using namespace regionfuse::host;

namespace {

// Turns a host call into a mergeScan whose QuotaRule carries the merge limit. The argument checks
// run first, then regionGraphOf refuses overlapping arrays, and only then are the scalars read.
enum Argument : int { IN_MAX_MERGES = IN_GRAPH_COUNT, IN_MIN_NODES };

// Entry k must describe argument k of the enum, since requireClasses compares by position and
// refuse takes the argument's name from the same index.
constexpr Parameter kParameters[] = {{"EDGES", mxDOUBLE_CLASS},      {"NODES", mxDOUBLE_CLASS},
                                     {"NODESPARENTS", mxDOUBLE_CLASS}, {"MAX_MERGES", mxDOUBLE_CLASS},
                                     {"MIN_NODES", mxDOUBLE_CLASS}};

}  // namespace

void mexFunction(int nlhs, mxArray*[], int nrhs, const mxArray* prhs[])
{
    const Call call("fuseQuotaRegions", kParameters, nlhs, nrhs, prhs);
    call.requireNoOutputs();
    checkRegionGraphArguments(call);
    call.requireScalar(IN_MAX_MERGES);
    call.requireScalar(IN_MIN_NODES);

    const RegionGraph graph = regionGraphOf(call);
    QuotaRule rule{call.scalar(IN_MAX_MERGES)};
    const double minNodes = call.scalar(IN_MIN_NODES);

    call.raiseIfFailed(mergeScan(graph, minNodes, rule));
}
