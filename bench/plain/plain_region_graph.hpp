// The lookup, the union step and the scan of the merging plug-ins, written the
// straightforward way for the benchmark: no prefetch, no validation (the
// benchmark's ids are valid, its parent links a forest).
#pragma once

#include <cstddef>
#include <cstdint>

#include "mex.h"

namespace plain {

// Borrowed pointers into the MATLAB arrays: nothing is copied or freed, and writes through even a
// const Graph change the caller's data. Rows and columns count from zero here, while the stored
// ids count from one.
struct Graph {
    double* edges;
    int32_t E;
    double* nodes;
    int32_t R;
    int32_t C;
    double* parents;

    double& node(int32_t n, int32_t column) const { return nodes[static_cast<ptrdiff_t>(column) * R + n]; }
};

inline Graph graphOf(const mxArray* prhs[])
{
    return Graph{mxGetPr(prhs[0]), static_cast<int32_t>(mxGetM(prhs[0])), mxGetPr(prhs[1]),
                 static_cast<int32_t>(mxGetM(prhs[1])), static_cast<int32_t>(mxGetN(prhs[1])), mxGetPr(prhs[2])};
}

// A root is a row whose parent entry is its own one-based id. Only k is relinked to the root, not
// the rows passed on the way: with parents {1, 1, 2}, k = 2 walks over 1 to 0 and stores 1.
inline int32_t findRoot(double* parents, int32_t k)
{
    int32_t j = k;
    while (!(parents[j] - 1.0 == static_cast<double>(j))) j = static_cast<int32_t>(parents[j]) - 1;
    parents[k] = static_cast<double>(j + 1);
    return j;
}

// Merges b and a, which must be two different roots, into the one that survives as s; t becomes
// its child.
inline void uniteRoots(int32_t a, int32_t b, int32_t i, const Graph& g)
{
    int32_t s = a;
    int32_t t = b;
    // Column 2 acts as the rank: the higher one stays root, which keeps the trees shallow. On a
    // tie a survives and its rank grows by one.
    if (g.node(a, 2) > g.node(b, 2)) {
    } else if (g.node(b, 2) > g.node(a, 2)) {
        s = b;
        t = a;
    } else {
        g.node(a, 2) = g.node(a, 2) + 1.0;
    }
    const double w = g.edges[2 * static_cast<ptrdiff_t>(g.E) + i];
    // Both sizes are read before they are overwritten, because the feature means below need the
    // old ones.
    const double ns = g.node(s, 1);
    const double nt = g.node(t, 1);
    if (1.0 > ns || 1.0 > nt) mexErrMsgTxt("Edge linked to a node of size < 1 !");
    g.node(s, 1) = nt + ns;
    g.node(t, 1) = 0.0;

    // Column 0 keeps the largest of both regions' values and this edge's weight: 0.2, 0.5 and 0.3
    // leave 0.5.
    const double m = g.node(s, 0) > g.node(t, 0) ? g.node(s, 0) : g.node(t, 0);
    g.node(s, 0) = m > w ? m : w;

    static const int32_t columns[] = {7, 8, 9, 10, 11, 12, 3};
    static const bool isMin[] = {true, false, true, false, true, false, false};
    for (int32_t r = 0; r < 7; ++r) {
        const int32_t c = columns[r];
        const double x = g.node(s, c);
        const double y = g.node(t, c);
        if (isMin[r])
            g.node(s, c) = y > x ? x : y;
        else
            g.node(s, c) = x > y ? x : y;
    }

    g.parents[s] = static_cast<double>(s + 1);
    g.parents[t] = static_cast<double>(s + 1);

    // Means weighted by size: sizes 1 and 3 with values 8 and 4 give (8 + 12) / 4 = 5.
    for (int32_t c = 13; c < g.C; ++c) g.node(s, c) = (nt * g.node(t, c) + ns * g.node(s, c)) / (nt + ns);

    g.edges[i] = static_cast<double>(s + 1);
    g.edges[g.E + i] = static_cast<double>(s + 1);
}

// The scan: the rule's stop test before each row, its criterion on two
// distinct roots, its bookkeeping after each union.
template <class Rule>
void mergeScan(const Graph& g, double minNodes, Rule& rule)
{
    int32_t nodeCount = g.R;
    for (int32_t i = 0; i < g.E; ++i) {
        // Tested before each edge, so the count stops at the minimum: 5 regions and a minimum of 2
        // allow three unions.
        if (minNodes >= static_cast<double>(nodeCount) || rule.stop()) return;
        const int32_t p = findRoot(g.parents, static_cast<int32_t>(g.edges[i]) - 1);
        const int32_t q = findRoot(g.parents, static_cast<int32_t>(g.edges[g.E + i]) - 1);
        // The ends are replaced by their roots even if the edge is then skipped or refused.
        g.edges[i] = static_cast<double>(p + 1);
        g.edges[g.E + i] = static_cast<double>(q + 1);
        if (p == q) continue;
        if (!rule.accept(g, p, q, i)) continue;
        uniteRoots(p, q, i, g);
        --nodeCount;
        // Runs only after a union, so that a quota counts merges, not edges looked at.
        rule.united();
    }
}

}  // namespace plain
