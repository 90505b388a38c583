// The segmentation's parameters: the one place that holds their defaults,
// ranges and meanings. Both hosts fill a Parameters from the user's names
// through setParameter, and segmentVideo checks the whole set once, before
// any work.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace regionfuse::segmentation {

// Voxel stage: supervoxels from the colour and the motion of each voxel.
struct VoxelParameters {
    double smoothing = 0.8;         // Gaussian blur (pixels) before colours are compared
    double supervoxelScale = 0.02;  // larger: fewer, bigger supervoxels
    double flowWeight = 0.02;       // optical flow (pixels a frame) times this joins the colour
    double timeWeight = 3.0;        // an edge to the next frame weighs its colour distance times this
    double minSize = 10.0;          // pixels a frame below which a supervoxel joins its closest neighbour
};

// Region graph: the histograms that the levels compare.
struct HistogramParameters {
    int32_t bins = 8;  // bins of each of L*, a* and b*
};

// Region levels: regions merged by the distance of their histograms.
struct LevelParameters {
    double regionScale = 5.0;  // threshold scale of the first level
    double scaleGrowth = 1.5;  // the scale grows by this factor from level to level
    double maxWeight = 0.55;   // no level unites across a histogram distance above this
};

// When the hierarchy ends.
struct StopParameters {
    int32_t levels = 20;      // at most this many levels, the supervoxels included
    int32_t minRegions = 7;   // and none with fewer regions than this
    int32_t regions = 0;      // 0, or the exact region count of the coarsest level
};

// How the work runs. threads never changes the labels; window and overlap do.
struct RunParameters {
    int32_t threads = 0;  // 0: every core
    int32_t window = 0;   // frames a window, 0: the whole video in one
    int32_t overlap = 8;  // frames that two neighbouring windows share
};

struct Parameters {
    VoxelParameters voxel;
    HistogramParameters histogram;
    LevelParameters level;
    StopParameters stop;
    RunParameters run;
};

enum class ParameterKind { real, integer };

// One row of the table: the name users give (Python's keyword; Octave's
// struct field is the same in upper case), its group, its range and its
// meaning, and where it lives in Parameters.
struct ParameterInfo {
    const char* name;
    const char* group;
    ParameterKind kind;
    double minimum;
    double maximum;
    bool minimumIncluded;
    const char* meaning;
    double (*get)(const Parameters&);
    void (*set)(Parameters&, double);
};

// Every parameter, in the order the docs list them.
const std::vector<ParameterInfo>& parameterTable();

// A name, a wrong kind or a value out of range: the message names the parameter.
struct ParameterError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// The row of `name`, or nullptr.
const ParameterInfo* findParameter(const std::string& name);
// Sets one parameter by name; throws ParameterError for an unknown name, a
// fractional integer, NaN, or a value outside the range.
void setParameter(Parameters& p, const std::string& name, double value);
double getParameter(const Parameters& p, const std::string& name);
// Throws ParameterError when any value lies outside its range.
void checkParameters(const Parameters& p);
// What the hosts' help says of a row: "8, in [2, 64]" (the default, the range).
std::string parameterDefaultAndRange(const ParameterInfo& info);

}  // namespace regionfuse::segmentation
