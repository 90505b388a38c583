/*
 * Reads, writes, checks and describes the segmentation's settings by name, all driven by one
 * constant table. A name is looked up to find its row, and the row's limits and pair of accessor
 * functions do the rest, so no function here names a member of Parameters itself. Values travel as
 * double whatever the member's type, and the integer rows convert on the way in and out. Setting
 * one value and checking a whole set go through the same test, so both refuse the same values with
 * the same messages.
 */
#include "segmentation/parameters.hpp"

#include <cmath>
#include <limits>
#include <sstream>

namespace regionfuse::segmentation {

namespace {


// Each row reads and writes its member through two plain functions, so the
// table and the struct can never disagree on where a value lives.
#define RF_REAL(member) \
    [](const Parameters& p) { return double(p.member); }, [](Parameters& p, double v) { p.member = v; }
// The cast drops any fraction and is defined only within int32_t's range. setParameter runs
// checkValue first, and the largest integer maximum in the table, 1e9, fits.
#define RF_INTEGER(member) \
    [](const Parameters& p) { return double(p.member); }, [](Parameters& p, double v) { p.member = int32_t(v); }

// Initialisers follow the field order of ParameterInfo, and the macro at the end of a row supplies
// both get and set. The flag after the two limits tells whether the minimum itself is allowed:
// smoothing may be 0, supervoxel_scale may not.
const std::vector<ParameterInfo> kTable = {
    {"smoothing", "voxel", ParameterKind::real, 0, 10, true,
     "Gaussian blur (pixels) of each frame before the voxel stage compares colours", RF_REAL(voxel.smoothing)},
    {"supervoxel_scale", "voxel", ParameterKind::real, 0, 10, false,
     "how far a supervoxel grows: larger gives fewer, bigger supervoxels", RF_REAL(voxel.supervoxelScale)},
    {"flow_weight", "voxel", ParameterKind::real, 0, 10, true,
     "optical flow (pixels a frame) times this joins the voxel colour (0: colour alone)", RF_REAL(voxel.flowWeight)},
    {"time_weight", "voxel", ParameterKind::real, 0, 100, false,
     "an edge to the next frame weighs its colour distance times this: above 1, regions follow fast motion less",
     RF_REAL(voxel.timeWeight)},
    {"min_size", "voxel", ParameterKind::real, 0, 1e9, true,
     "pixels a frame below which a supervoxel joins its closest neighbour", RF_REAL(voxel.minSize)},
    {"bins", "histogram", ParameterKind::integer, 2, 64, true,
     "histogram bins of each of L*, a* and b* that the levels compare", RF_INTEGER(histogram.bins)},
    {"region_scale", "level", ParameterKind::real, 0, 1e9, false,
     "threshold scale of the first level above the supervoxels", RF_REAL(level.regionScale)},
    {"scale_growth", "level", ParameterKind::real, 1, 100, false,
     "factor by which the scale grows from level to level: smaller gives more, closer levels",
     RF_REAL(level.scaleGrowth)},
    {"max_weight", "level", ParameterKind::real, 0, 1, false,
     "no level unites two regions across a histogram distance above this (0 to 1)", RF_REAL(level.maxWeight)},
    {"levels", "stop", ParameterKind::integer, 1, 1000, true, "at most this many levels, the supervoxels included",
     RF_INTEGER(stop.levels)},
    {"min_regions", "stop", ParameterKind::integer, 1, 1e9, true, "no level has fewer regions than this",
     RF_INTEGER(stop.minRegions)},
    {"regions", "stop", ParameterKind::integer, 0, 1e9, true,
     "0, or the region count of the coarsest level, reached by uniting the closest regions", RF_INTEGER(stop.regions)},
    {"threads", "run", ParameterKind::integer, 0, 1024, true,
     "worker threads, 0 for every core; the labels are the same for any count", RF_INTEGER(run.threads)},
    {"window", "run", ParameterKind::integer, 0, 1e9, true,
     "frames a window for long videos, 0 for the whole video in one", RF_INTEGER(run.window)},
    {"overlap", "run", ParameterKind::integer, 0, 1e9, true,
     "frames that two neighbouring windows share; regions keep their ids across the cut", RF_INTEGER(run.overlap)},
};

#undef RF_REAL
#undef RF_INTEGER

// Uses the stream's default six significant digits: 0.02 stays 0.02, while 1e9 reads 1e+09.
std::string formatNumber(double v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

// Only the lower end can be open, so smoothing gives [0, 10] and supervoxel_scale (0, 10].
std::string rangeText(const ParameterInfo& info)
{
    std::string text = info.minimumIncluded ? "[" : "(";
    text += formatNumber(info.minimum) + ", " + formatNumber(info.maximum) + "]";
    return text;
}

void checkValue(const ParameterInfo& info, double value)
{
    const std::string name = info.name;
    // Must come before the range test: every ordered comparison with NaN is false, so a real
    // parameter would pass it.
    if (std::isnan(value)) throw ParameterError(name + " must be a number, not NaN");
    // Refuses 2.5 bins rather than letting the setter truncate it to 2. Infinity equals its own
    // floor and is caught by the range test below.
    if (info.kind == ParameterKind::integer && value != std::floor(value))
        throw ParameterError(name + " must be a whole number, not " + formatNumber(value));
    // With an open minimum the limit itself is too low: max_weight refuses 0 but accepts 1.
    const bool low = info.minimumIncluded ? value < info.minimum : value <= info.minimum;
    if (low || value > info.maximum)
        throw ParameterError(name + " must lie in " + rangeText(info) + ", not " + formatNumber(value));
}

}  // namespace

const std::vector<ParameterInfo>& parameterTable() { return kTable; }

// Compares text exactly, case included. The pointer leads into the constant table, so callers must
// not free it.
const ParameterInfo* findParameter(const std::string& name)
{
    for (const ParameterInfo& info : kTable)
        if (name == info.name) return &info;
    return nullptr;
}

void setParameter(Parameters& p, const std::string& name, double value)
{
    const ParameterInfo* info = findParameter(name);
    if (!info) throw ParameterError("unknown parameter " + name);
    // Checked before the write, so p is unchanged when this throws.
    checkValue(*info, value);
    info->set(p, value);
}

double getParameter(const Parameters& p, const std::string& name)
{
    const ParameterInfo* info = findParameter(name);
    if (!info) throw ParameterError("unknown parameter " + name);
    return info->get(p);
}

// Covers members assigned directly, without setParameter. The first bad value in table order
// throws, and each value is judged alone, not against the others.
void checkParameters(const Parameters& p)
{
    for (const ParameterInfo& info : kTable) checkValue(info, info.get(p));
}

std::string parameterDefaultAndRange(const ParameterInfo& info)
{
    // The default is read from a fresh Parameters, so it follows the struct's initialisers:
    // supervoxel_scale gives "0.02, in (0, 10]".
    return formatNumber(info.get(Parameters())) + ", in " + rangeText(info);
}

}  // namespace regionfuse::segmentation
