// The segmentation's one MEX entry, called by the .m files beside it (from
// their private/ folder, where nothing else sees it):
//   r = regionfuse_segmentation('segment', VIDEO, P, PROGRESS)
//   [p, help] = regionfuse_segmentation('defaults')
//   regionfuse_segmentation('save', R, PATH)
//   r = regionfuse_segmentation('load', PATH)
// Checks, pointers, scalars, call. No C++ exception leaves mexFunction: each
// becomes an error under regionfuse:<function>:<suffix>, raised once every
// C++ object of the call is gone.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "mex.h"

#include "segmentation/hierarchy.hpp"
#include "segmentation/parameters.hpp"
#include "segmentation/segment_video.hpp"

// Ctrl-C, seen between stages: Octave's own flags (its MEX interface has no
// call for them). MATLAB's utIsInterruptPending lives in libut, which
// matlab_add_mex does not link: there a run goes to its end.
#ifdef REGIONFUSE_OCTAVE_HOST
#include "quit.h"
// The progress lambda in segment polls this, so a run notices Ctrl-C only when segmentVideo next
// reports.
static bool interruptPending() { return octave_interrupt_state > 0 || octave_signal_caught; }
#else
// Being constantly false, this makes the "interrupted" branch of segment's progress lambda
// unreachable in such a build.
static bool interruptPending() { return false; }
#endif

using namespace regionfuse::segmentation;

namespace {

// A refusal or failure: raised after the call's C++ objects are destroyed.
struct Failure {
    // keep makes suffix the last part of the error identifier and puts message after the
    // function's name. The type does not derive from std::exception, so call needs its own handler
    // for it.
    std::string suffix, message;
};

// The progress function raised, or Ctrl-C: unwinds the run.
struct Stopped {
    // Like Failure, this is no std::exception, so a handler for that type on the way out of
    // segmentVideo does not catch it.
    std::string suffix, message;
};

std::string upperCase(std::string s)
{
    // std::toupper is undefined for negative values other than EOF, and a byte above 127 is
    // negative where char is signed, hence the cast.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string lowerCase(std::string s)
{
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "2 x 3 double": what the user passed, for the messages.
std::string describe(const mxArray* a)
{
    std::string text;
    // The host gives every array at least two dimensions, so the scalar 5 reads "1 x 1 double".
    const mwSize n = mxGetNumberOfDimensions(a);
    const mwSize* d = mxGetDimensions(a);
    for (mwSize k = 0; k < n; ++k) text += (k ? " x " : "") + std::to_string(d[k]);
    text += std::string(" ") + mxGetClassName(a);
    if (mxIsComplex(a)) text += " (complex)";
    if (mxIsSparse(a)) text += " (sparse)";
    return text;
}

std::string stringArgument(const mxArray* a, const char* what)
{
    // '' is 0 x 0 and passes as an empty string; a char matrix of two or more rows is refused. The
    // caller's wording in what opens the message.
    if (!mxIsChar(a) || mxGetM(a) > 1) throw Failure{"badArgument", std::string(what) + " must be a string"};
    char* text = mxArrayToString(a);
    // mxArrayToString gives null when it fails, and building a std::string from null is undefined,
    // so that case becomes an empty string.
    std::string s = text ? text : "";
    mxFree(text);
    return s;
}

// ---- parameters ------------------------------------------------------------

// P.NAME for the table's name, in the messages.
std::string fieldName(const ParameterInfo& info) { return "P." + upperCase(info.name); }

// Starts from default Parameters and overrides one field at a time, so P may name just the
// parameters to change. hierarchyOf reads R.parameters through it as well, which means errors
// there also speak of P.
Parameters parametersOf(const mxArray* p)
{
    Parameters parameters;
    // A missing P and [] both mean the defaults. An empty struct is deliberately not caught here:
    // it falls through to the next test, which refuses it because it does not have exactly one
    // element.
    if (!p || (mxIsEmpty(p) && !mxIsStruct(p))) return parameters;
    if (!mxIsStruct(p) || mxGetNumberOfElements(p) != 1)
        throw Failure{"badParameters",
                      "P must be a 1 x 1 struct of parameters (segmentation_defaults() gives one), not " + describe(p)};
    const int fields = mxGetNumberOfFields(p);
    for (int k = 0; k < fields; ++k) {
        const std::string field = mxGetFieldNameByNumber(p, k);
        // Only a field written wholly in upper case is looked up, under its lower-case name. Any
        // other spelling leaves info null and is refused as unknown, so a mistyped field cannot
        // silently leave a default in force.
        const ParameterInfo* info = field == upperCase(field) ? findParameter(lowerCase(field)) : nullptr;
        if (!info)
            throw Failure{"unknownParameter",
                          "P." + field + " is not a parameter (segmentation_defaults() lists them)"};
        // A field that was never filled comes back as null, so the null test must stay first in
        // the condition below. Logical values are not numeric to the MEX interface, so true is
        // refused too.
        const mxArray* value = mxGetFieldByNumber(p, 0, k);
        if (!value || !mxIsNumeric(value) || mxIsComplex(value) || mxIsSparse(value) ||
            mxGetNumberOfElements(value) != 1)
            throw Failure{"badParameter", fieldName(*info) + " must be one real number, not " +
                                              (value ? describe(value) : std::string("empty"))};
        try {
            // mxGetScalar converts any numeric class to double, so int32(5) arrives as 5.0.
            setParameter(parameters, info->name, mxGetScalar(value));
        } catch (const ParameterError& e) {
            // The table's message names the parameter as Python does: here, as the field.
            std::string message = e.what();
            // The name is swapped only where it opens the message; text that begins otherwise
            // passes through unchanged.
            if (message.compare(0, std::strlen(info->name), info->name) == 0)
                message = fieldName(*info) + message.substr(std::strlen(info->name));
            throw Failure{"badParameter", message};
        }
    }
    return parameters;
}

mxArray* parameterStruct(const Parameters& p)
{
    const std::vector<ParameterInfo>& table = parameterTable();
    // All names are stored before any c_str() is taken. Filling both vectors in one loop would
    // leave dangling pointers, since growing names moves its strings, and short strings usually
    // keep their characters inside the object.
    std::vector<std::string> names;
    for (const ParameterInfo& info : table) names.push_back(upperCase(info.name));
    std::vector<const char*> fields;
    for (const std::string& n : names) fields.push_back(n.c_str());
    mxArray* s = mxCreateStructMatrix(1, 1, int(fields.size()), fields.data());
    // Field number k is table row k because the fields were created in table order. The struct
    // takes ownership of each value set into it.
    for (size_t k = 0; k < table.size(); ++k) mxSetFieldByNumber(s, 0, int(k), mxCreateDoubleScalar(table[k].get(p)));
    return s;
}

// name, default and range, kind, group, meaning: one row per parameter.
mxArray* parameterHelp()
{
    const std::vector<ParameterInfo>& table = parameterTable();
    const char* fields[] = {"name", "default", "range", "kind", "group", "meaning"};
    // The count 6 must match the length of fields.
    mxArray* s = mxCreateStructMatrix(table.size(), 1, 6, fields);
    const Parameters defaults;
    for (size_t k = 0; k < table.size(); ++k) {
        const ParameterInfo& info = table[k];
        const std::string range = parameterDefaultAndRange(info);
        mxSetField(s, k, "name", mxCreateString(upperCase(info.name).c_str()));
        mxSetField(s, k, "default", mxCreateDoubleScalar(info.get(defaults)));
        // Keeps what follows the first "in " of the table's text, so one ending in "in [1, 8]"
        // gives "[1, 8]". The wording of parameterDefaultAndRange must therefore keep "in " ahead
        // of the range, and nowhere earlier.
        mxSetField(s, k, "range", mxCreateString(range.substr(range.find("in ") + 3).c_str()));
        mxSetField(s, k, "kind", mxCreateString(info.kind == ParameterKind::integer ? "integer" : "real"));
        mxSetField(s, k, "group", mxCreateString(info.group));
        mxSetField(s, k, "meaning", mxCreateString(info.meaning));
    }
    return s;
}

// ---- video and hierarchy -----------------------------------------------------

VideoView videoOf(const mxArray* v)
{
    SampleType type;
    if (mxIsDouble(v))
        type = SampleType::float64;
    else if (mxIsSingle(v))
        type = SampleType::float32;
    else if (mxIsUint8(v))
        type = SampleType::uint8;
    else
        throw Failure{"badVideo", "VIDEO must be double or single in [0, 1], or uint8, not " + describe(v)};
    if (mxIsComplex(v) || mxIsSparse(v)) throw Failure{"badVideo", "VIDEO must be real and full, not " + describe(v)};
    const mwSize n = mxGetNumberOfDimensions(v);
    const mwSize* d = mxGetDimensions(v);
    // d[2] exists only from three dimensions on, so a plain matrix counts as one channel and is
    // refused.
    if (n > 4 || (n >= 3 ? d[2] : 1) != 3)
        throw Failure{"badVideo", "VIDEO must be height x width x 3 x frames (RGB), not " + describe(v)};
    // The host drops trailing dimensions of length 1, so a single frame arrives as height x width
    // x 3 and counts as one frame.
    const mwSize frames = n == 4 ? d[3] : 1;
    // The sizes are narrowed to int32_t below; without this test a larger one would change its
    // value on the way.
    for (mwSize size : {d[0], d[1], frames})
        if (size > mwSize(INT32_MAX)) throw Failure{"badVideo", "VIDEO has more than 2^31 - 1 rows, columns or frames"};
    return heightWidthChannelsFrames(mxGetData(v), type, int32_t(d[0]), int32_t(d[1]), int32_t(frames));
}

// A height x width x frames uint32 array of per-voxel values in Shape order.
mxArray* voxelArray(const Shape& s, const std::vector<uint32_t>& values)
{
    // The host stores columns first, so voxel (t, y, x) lies at (t * width + x) * height + y. With
    // height 2 and width 3, voxel (1, 1, 2) is at (3 + 2) * 2 + 1 = 11, the last of two frames'
    // 12. Widening t to size_t first keeps the products out of 32-bit arithmetic. hierarchyOf
    // reads with the same formula, so the two must change together.
    const mwSize dims[] = {mwSize(s.height), mwSize(s.width), mwSize(s.frames)};
    mxArray* a = mxCreateNumericArray(3, dims, mxUINT32_CLASS, mxREAL);
    uint32_t* out = static_cast<uint32_t*>(mxGetData(a));
    for (int32_t t = 0; t < s.frames; ++t)
        for (int32_t y = 0; y < s.height; ++y)
            for (int32_t x = 0; x < s.width; ++x)
                out[(size_t(t) * s.width + x) * s.height + y] = values[s.index(t, y, x)];
    return a;
}

// Builds the struct that both segment and load return. hierarchyOf takes back supervoxels,
// region_of, times and parameters but not levels, so a user's edits to R.levels have no effect on
// what save writes.
mxArray* resultStruct(const Hierarchy& h)
{
    const char* fields[] = {"levels", "times", "parameters", "supervoxels", "region_of"};
    mxArray* r = mxCreateStructMatrix(1, 1, 5, fields);
    const char* levelFields[] = {"labels", "ids", "count"};
    mxArray* levels = mxCreateStructMatrix(1, h.levels.size(), 3, levelFields);
    for (size_t k = 0; k < h.levels.size(); ++k) {
        mxSetField(levels, k, "labels", voxelArray(h.shape, h.labels(k)));
        mxSetField(levels, k, "ids", voxelArray(h.shape, h.ids(k)));
        mxSetField(levels, k, "count", mxCreateDoubleScalar(h.levels[k].count));
    }
    mxSetField(r, 0, "levels", levels);
    const char* timeFields[] = {"stage", "seconds"};
    mxArray* times = mxCreateStructMatrix(1, h.times.size(), 2, timeFields);
    for (size_t k = 0; k < h.times.size(); ++k) {
        mxSetField(times, k, "stage", mxCreateString(h.times[k].stage.c_str()));
        mxSetField(times, k, "seconds", mxCreateDoubleScalar(h.times[k].seconds));
    }
    mxSetField(r, 0, "times", times);
    mxSetField(r, 0, "parameters", parameterStruct(h.parameters));
    mxSetField(r, 0, "supervoxels", voxelArray(h.shape, h.supervoxels));
    // One row per supervoxel and one column per level. Column k starts at k * supervoxelCount:
    // with 5 supervoxels, level 2 starts at element 10. Each level's regionOf must hold exactly
    // supervoxelCount ids, or the copy would run into the next column or leave zeros.
    mxArray* regionOf = mxCreateNumericMatrix(h.supervoxelCount, h.levels.size(), mxUINT32_CLASS, mxREAL);
    uint32_t* out = static_cast<uint32_t*>(mxGetData(regionOf));
    for (size_t k = 0; k < h.levels.size(); ++k)
        std::copy(h.levels[k].regionOf.begin(), h.levels[k].regionOf.end(), out + k * h.supervoxelCount);
    mxSetField(r, 0, "region_of", regionOf);
    return r;
}

const mxArray* requiredField(const mxArray* r, const char* name)
{
    // Null covers both an absent field and one never filled. Element 0 must exist, which
    // hierarchyOf checks before its first call here.
    const mxArray* f = mxGetField(r, 0, name);
    if (!f)
        throw Failure{"badResult",
                      std::string("R has no field ") + name + " (segment_video and load_hierarchy give it)"};
    return f;
}

// A result of segment_video or load_hierarchy back into a Hierarchy.
Hierarchy hierarchyOf(const mxArray* r)
{
    // The user may have edited the struct since it was returned, so class, shape and every id are
    // checked before they are used.
    if (!mxIsStruct(r) || mxGetNumberOfElements(r) != 1)
        throw Failure{"badResult",
                      "R must be the struct that segment_video or load_hierarchy returns, not " + describe(r)};
    const mxArray* supervoxels = requiredField(r, "supervoxels");
    const mxArray* regionOf = requiredField(r, "region_of");
    const mxArray* times = requiredField(r, "times");
    const mxArray* parameters = requiredField(r, "parameters");
    if (!mxIsUint32(supervoxels) || mxGetNumberOfDimensions(supervoxels) > 3 || mxIsEmpty(supervoxels))
        throw Failure{"badResult",
                      "R.supervoxels must be height x width x frames uint32, not " + describe(supervoxels)};
    if (!mxIsUint32(regionOf) || mxGetNumberOfDimensions(regionOf) != 2 || mxIsEmpty(regionOf))
        throw Failure{"badResult", "R.region_of must be supervoxels x levels uint32, not " + describe(regionOf)};
    Hierarchy h;
    const mwSize* d = mxGetDimensions(supervoxels);
    const mwSize n = mxGetNumberOfDimensions(supervoxels);
    // Shape is filled as frames, height, width, while the array's dimensions run height, width,
    // frames. A one-frame result has lost its third dimension, so two dimensions mean one frame.
    h.shape = {int32_t(n == 3 ? d[2] : 1), int32_t(d[0]), int32_t(d[1])};
    // The rows of region_of set the supervoxel count, and with it the range allowed for labels and
    // ids below.
    h.supervoxelCount = uint32_t(mxGetM(regionOf));
    const uint32_t* labels = static_cast<const uint32_t*>(mxGetData(supervoxels));
    h.supervoxels.resize(h.shape.voxels());
    for (int32_t t = 0; t < h.shape.frames; ++t)
        for (int32_t y = 0; y < h.shape.height; ++y)
            for (int32_t x = 0; x < h.shape.width; ++x) {
                const uint32_t s = labels[(size_t(t) * h.shape.width + x) * h.shape.height + y];
                // Labels count from 1, so 0 is refused along with labels past the last row.
                if (s < 1 || s > h.supervoxelCount)
                    throw Failure{"badResult", "R.supervoxels holds " + std::to_string(s) +
                                                   ", not a row of R.region_of from 1 to " +
                                                   std::to_string(h.supervoxelCount)};
                h.supervoxels[h.shape.index(t, y, x)] = s;
            }
    const uint32_t* ids = static_cast<const uint32_t*>(mxGetData(regionOf));
    h.levels.resize(mxGetN(regionOf));
    std::vector<bool> seen;
    for (size_t k = 0; k < h.levels.size(); ++k) {
        Level& level = h.levels[k];
        level.regionOf.assign(ids + k * h.supervoxelCount, ids + (k + 1) * h.supervoxelCount);
        // One slot more than there are supervoxels, because ids start at 1 and index it directly;
        // slot 0 stays unused. assign clears the marks of the level before.
        seen.assign(size_t(h.supervoxelCount) + 1, false);
        for (uint32_t id : level.regionOf) {
            // Must come before seen[id], which does no bounds check.
            if (id < 1 || id > h.supervoxelCount)
                throw Failure{"badResult", "R.region_of holds " + std::to_string(id) + ", not a supervoxel from 1 to " +
                                               std::to_string(h.supervoxelCount)};
            // Counts distinct ids by adding 1 the first time each appears: the column 2, 2, 4, 2
            // gives 2. The mark has to be set after the addition, or nothing would be counted.
            level.count += !seen[id];
            seen[id] = true;
        }
    }
    // A times value that is not a struct is ignored and leaves h.times empty, whereas a malformed
    // element of a struct is refused.
    if (mxIsStruct(times))
        for (size_t k = 0; k < mxGetNumberOfElements(times); ++k) {
            const mxArray* stage = mxGetField(times, k, "stage");
            const mxArray* seconds = mxGetField(times, k, "seconds");
            if (!stage || !mxIsChar(stage) || !seconds || !mxIsNumeric(seconds) || mxIsEmpty(seconds))
                throw Failure{"badResult", "R.times must hold a stage name and seconds in each element"};
            h.times.push_back({stringArgument(stage, "R.times.stage"), mxGetScalar(seconds)});
        }
    h.parameters = parametersOf(parameters);
    return h;
}

// ---- the commands ------------------------------------------------------------

void segment(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    // nrhs includes the command itself, so 2 means VIDEO alone and 4 means VIDEO, P and PROGRESS.
    if (nrhs < 2 || nrhs > 4) throw Failure{"wrongArgumentCount", "call segment_video(VIDEO, P, PROGRESS)"};
    const Parameters p = parametersOf(nrhs > 2 ? prhs[2] : nullptr);
    checkParameters(p);
    const VideoView video = videoOf(prhs[1]);
    // An empty PROGRESS such as [] counts as none given, which lets a caller pass it as a
    // placeholder.
    const mxArray* callback = nrhs > 3 && !mxIsEmpty(prhs[3]) ? prhs[3] : nullptr;
    if (callback && !mxIsClass(callback, "function_handle"))
        throw Failure{"badArgument", "PROGRESS must be a function handle, not " + describe(callback)};
    // Called on this thread between stages; the host's own calls are safe here.
    const Progress report = [&](const std::string& stage, double done, const std::string& text) {
        // Tested before the callback, so that Ctrl-C also stops a run that has no PROGRESS
        // function.
        if (interruptPending()) throw Stopped{"interrupted", "interrupted"};
        if (!callback) return;
        mxArray* args[] = {const_cast<mxArray*>(callback), mxCreateString(stage.c_str()), mxCreateDoubleScalar(done),
                           mxCreateString(text.c_str())};
        // segment_video.m wraps the user's function in progress_guard, which
        // returns the text of its error ('' for none): Octave's trap keeps no text.
        mxArray* said = nullptr;
        // The trap returns an error as a value. A plain mexCallMATLAB would leave the MEX function
        // at once on an error, skipping the handlers in call.
        mxArray* raised = mexCallMATLABWithTrap(1, &said, 4, args, "feval");
        // Starts at 1 because args[0] is the caller's own handle, while the other three were
        // created here. Freeing them before the throws below covers the failing paths too.
        for (int k = 1; k < 4; ++k) mxDestroyArray(args[k]);
        if (raised) throw Stopped{"progressFailed", "the PROGRESS function raised an error"};
        if (said && mxIsChar(said) && !mxIsEmpty(said))
            throw Stopped{"progressFailed",
                          "the PROGRESS function raised an error: " + stringArgument(said, "its error")};
    };
    // When report throws, the exception passes through segmentVideo to call, and plhs[0] is never
    // set.
    const Hierarchy h = segmentVideo(video, p, report);
    (void)nlhs;
    plhs[0] = resultStruct(h);
}

void run(const std::string& command, int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (command == "segment") {
        segment(nlhs, plhs, nrhs, prhs);
    } else if (command == "defaults") {
        plhs[0] = parameterStruct(Parameters());
        // The second output may be filled only when asked for. The first may be set even with nlhs
        // at 0, where the host shows it as ans.
        if (nlhs > 1) plhs[1] = parameterHelp();
    } else if (command == "save") {
        if (nrhs != 3) throw Failure{"wrongArgumentCount", "call save_hierarchy(R, PATH)"};
        // Both arguments are converted before saveHierarchy starts, so a bad R or PATH is refused
        // before any saving begins.
        saveHierarchy(hierarchyOf(prhs[1]), stringArgument(prhs[2], "PATH"));
    } else if (command == "load") {
        if (nrhs != 2) throw Failure{"wrongArgumentCount", "call load_hierarchy(PATH)"};
        plhs[0] = resultStruct(loadHierarchy(stringArgument(prhs[1], "PATH")));
    } else {
        throw Failure{"badCommand", "unknown command " + command};
    }
}

// Gives the public function's name for identifiers and messages. An unknown command falls to
// segment_video, so it is raised as regionfuse:segment_video:badCommand.
const char* functionOf(const std::string& command)
{
    if (command == "defaults") return "segmentation_defaults";
    if (command == "save") return "save_hierarchy";
    if (command == "load") return "load_hierarchy";
    return "segment_video";
}

// What is raised, copied out of the C++ objects before they go.
char identifier[128];
char message[2048];

// snprintf cuts text that does not fit and still ends it with a null, so a long message loses its
// tail but stays a valid string.
void keep(const std::string& function, const std::string& suffix, const std::string& text)
{
    std::snprintf(identifier, sizeof identifier, "regionfuse:%s:%s", function.c_str(), suffix.c_str());
    std::snprintf(message, sizeof message, "%s: %s", function.c_str(), text.c_str());
}

// False when the call failed, with identifier and message set.
bool call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    // Names the function for failures that occur before the command has been read, such as a call
    // with no arguments.
    std::string function = "segment_video";
    try {
        if (nrhs < 1) throw Failure{"badCommand", "no command"};
        const std::string command = stringArgument(prhs[0], "the command");
        // Set before run, so that the handlers below name the function the user called.
        function = functionOf(command);
        run(command, nlhs, plhs, nrhs, prhs);
        return true;
    } catch (const Failure& f) {
        keep(function, f.suffix, f.message);
    } catch (const Stopped& s) {
        keep(function, s.suffix, s.message);
    } catch (const ParameterError& e) {
        keep(function, "badParameter", e.what());
    } catch (const VideoError& e) {
        keep(function, "badVideo", e.what());
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its handler has to stand ahead of the
        // general one.
        keep(function, "outOfMemory", "out of memory");
    } catch (const std::exception& e) {
        // The suffix depends on the command: what is left over from segment is "failed", from the
        // other commands "badFile".
        keep(function, function == "segment_video" ? "failed" : "badFile", e.what());
    } catch (...) {
        keep(function, "failed", "an unknown failure");
    }
    return false;
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    // mexErrMsgIdAndTxt does not return, so it is called here, where no C++ object is alive, and
    // not in a handler. The "%s" keeps percent signs in the message from being read as format
    // directives.
    if (!call(nlhs, plhs, nrhs, prhs)) mexErrMsgIdAndTxt(identifier, "%s", message);
}
