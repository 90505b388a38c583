// The hierarchy file: plain HDF5 that h5py and Octave's load read as they
// are. Arrays are row-major, so Octave sees every dimension reversed.
//   /supervoxels        uint32 (frames, height, width): 1 to supervoxel count
//   /levels             uint32 (levels, supervoxels): the region id of each
//                       supervoxel at each level, level 0 the finest
//   /counts             uint32 (levels): the regions of each level
//   /times/stage        fixed-length strings, /times/seconds float64
//   /parameters         no data; one attribute for each parameter, by its name
//   attributes of /     format "regionfuse hierarchy", version 1
#include <hdf5.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "segmentation/hierarchy.hpp"
#include "segmentation/windows.hpp"

namespace regionfuse::segmentation {

namespace {

// checkFormat compares the whole text, so changing it makes files already written unreadable.
constexpr const char* kFormat = "regionfuse hierarchy";
// The version written and also the highest one accepted: after a raise the reading code still has
// to understand every layout from 1 on.
constexpr int32_t kVersion = 1;
// Labels compress well; beyond 4 deflate takes much longer for little.
constexpr unsigned kDeflateLevel = 4;

// The serial HDF5 library is not thread-safe: one call at a time.
std::mutex& hdf5Lock()
{
    // One mutex for the whole process, shared by all sinks and loads. It is not recursive: code
    // that runs under it, such as the work passed to FileSink::guarded, must not take it again.
    static std::mutex lock;
    return lock;
}

// HDF5 prints its error stack by default; the messages here say what failed.
class QuietErrors {
public:
    // The previous handler is kept so that the destructor can put it back for the host program.
    // Each use here takes hdf5Lock first, so the handler is restored before the lock is released.
    QuietErrors()
    {
        H5Eget_auto2(H5E_DEFAULT, &function_, &data_);
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    }
    ~QuietErrors() { H5Eset_auto2(H5E_DEFAULT, function_, data_); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    H5E_auto2_t function_ = nullptr;
    void* data_ = nullptr;
};

// Sole owner of one HDF5 id, paired with the function that closes that kind of id. A negative id
// is what HDF5 returns on failure; it is kept, so that valid() can tell, but not closed.
class Handle {
public:
    Handle(hid_t id, herr_t (*closer)(hid_t)) : id_(id), close_(closer) {}
    // The source gives up its id, or both destructors would close it.
    Handle(Handle&& other) noexcept : id_(other.id_), close_(other.close_) { other.id_ = -1; }
    ~Handle()
    {
        if (id_ >= 0) close_(id_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    hid_t get() const { return id_; }
    bool valid() const { return id_ >= 0; }
    // Closes now, for a close whose failure must be seen (the file's).
    herr_t close()
    {
        const herr_t status = id_ >= 0 ? close_(id_) : 0;
        id_ = -1;
        return status;
    }

private:
    hid_t id_;
    herr_t (*close_)(hid_t);
};

// Says only what failed while writing. FileSink::guarded catches it and adds the path, so the
// helpers below need not know the file's name.
struct FileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---- writing ---------------------------------------------------------------

class Writer {
public:
    // Borrows the file id; closing it stays with the caller.
    explicit Writer(hid_t file) : file_(file) {}

    // `chunk`, when given, the chunk's dimensions: the dataset is then
    // compressed with deflate, which h5py and Octave's load read as well.
    void array(const char* name, hid_t memoryType, hid_t fileType, const std::vector<hsize_t>& dims,
               const void* data, const std::vector<hsize_t>& chunk = {}) const
    {
        Handle space(H5Screate_simple(int(dims.size()), dims.data(), nullptr), H5Sclose);
        Handle create(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
        size_t values = 1;
        for (hsize_t d : dims) values *= size_t(d);
        if (!chunk.empty() && values > 0 && H5Zfilter_avail(H5Z_FILTER_DEFLATE) > 0) {
            H5Pset_chunk(create.get(), int(chunk.size()), chunk.data());
            H5Pset_shuffle(create.get());
            H5Pset_deflate(create.get(), kDeflateLevel);
        }
        Handle set(H5Dcreate2(file_, name, fileType, space.get(), H5P_DEFAULT, create.get(), H5P_DEFAULT), H5Dclose);
        if (!set.valid()) throw FileError(std::string("cannot create ") + name);
        // Null data creates the dataset and writes nothing, which is how writeTail stores an empty
        // list of times.
        if (data && H5Dwrite(set.get(), memoryType, H5S_ALL, H5S_ALL, H5P_DEFAULT, data) < 0)
            throw FileError(std::string("cannot write ") + name);
    }

    void group(const char* name) const
    {
        Handle g(H5Gcreate2(file_, name, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose);
        if (!g.valid()) throw FileError(std::string("cannot create ") + name);
    }

    // Static, since the owner varies: the file id puts the attribute on the root group, a group id
    // on that group.
    static void scalarAttribute(hid_t owner, const char* name, hid_t memoryType, hid_t fileType, const void* value)
    {
        Handle space(H5Screate(H5S_SCALAR), H5Sclose);
        Handle a(H5Acreate2(owner, name, fileType, space.get(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
        if (!a.valid() || H5Awrite(a.get(), memoryType, value) < 0)
            throw FileError(std::string("cannot write the attribute ") + name);
    }

private:
    hid_t file_;
};

// A fixed-length string type. HDF5 refuses size 0, hence at least 1. With null padding a text may
// fill its whole slot and then has no terminator, so readers must go by the length.
Handle stringType(size_t length)
{
    Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
    H5Tset_size(type.get(), std::max<size_t>(length, 1));
    H5Tset_strpad(type.get(), H5T_STR_NULLPAD);
    return type;
}

// Datasets created empty or whole, then filled piece by piece.
hid_t create(hid_t file, const char* name, const std::vector<hsize_t>& dims, const std::vector<hsize_t>& maxDims,
             const std::vector<hsize_t>& chunk)
{
    Handle space(H5Screate_simple(int(dims.size()), dims.data(), maxDims.data()), H5Sclose);
    Handle properties(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    // Both the filters and a dimension that can grow need a chunked layout; HDF5 refuses them on a
    // contiguous dataset.
    H5Pset_chunk(properties.get(), int(chunk.size()), chunk.data());
    if (H5Zfilter_avail(H5Z_FILTER_DEFLATE) > 0) {
        // Filters run in the order they are set. Shuffle first groups the bytes of equal rank: for
        // ids below 65536 the two high bytes are zero, so deflate meets long runs of zeros.
        H5Pset_shuffle(properties.get());
        H5Pset_deflate(properties.get(), kDeflateLevel);
    }
    // The id is returned bare and belongs to the caller: FileSink keeps it across calls and closes
    // it in close().
    const hid_t set = H5Dcreate2(file, name, H5T_STD_U32LE, space.get(), H5P_DEFAULT, properties.get(), H5P_DEFAULT);
    if (set < 0) throw FileError(std::string("cannot create ") + name);
    return set;
}

// Writes `data` into the block of `set` at `start` of size `count`.
void writeBlock(hid_t set, const std::vector<hsize_t>& start, const std::vector<hsize_t>& count, const void* data,
                const char* name)
{
    // Asked for at each call rather than kept: addSupervoxels has just grown /levels, and a space
    // fetched earlier would still have the old extent.
    Handle fileSpace(H5Dget_space(set), H5Sclose);
    Handle memorySpace(H5Screate_simple(int(count.size()), count.data(), nullptr), H5Sclose);
    // The null stride and block both mean 1, so count is in elements: start {3, 0, 0} with count
    // {2, h, w} covers frames 3 and 4. The memory space has just that size, so data must be
    // contiguous and row-major.
    if (H5Sselect_hyperslab(fileSpace.get(), H5S_SELECT_SET, start.data(), nullptr, count.data(), nullptr) < 0 ||
        H5Dwrite(set, H5T_NATIVE_UINT32, memorySpace.get(), fileSpace.get(), H5P_DEFAULT, data) < 0)
        throw FileError(std::string("cannot write ") + name);
}

void writeTail(hid_t file, const std::vector<uint32_t>& counts, const std::vector<StageTime>& times,
               const Parameters& parameters)
{
    const Writer w(file);
    w.array("/counts", H5T_NATIVE_UINT32, H5T_STD_U32LE, {hsize_t(counts.size())}, counts.data());
    // The group has to exist before the datasets in it: HDF5 does not create missing parents with
    // the default link properties.
    w.group("/times");
    // Starts at 1 so that slots have a legal size even with no stages or only empty names.
    size_t longest = 1;
    for (const StageTime& t : times) longest = std::max(longest, t.stage.size());
    // One slot of `longest` bytes per stage, zeroed beforehand because string::copy writes no
    // terminator. Stages "flow" and "levels" give slots of 6 bytes, 12 in all: "flow" is followed
    // by two zeros, and "levels" starts at byte 6 and fills its slot.
    std::vector<char> names(times.size() * longest, '\0');
    std::vector<double> seconds;
    for (size_t k = 0; k < times.size(); ++k) {
        times[k].stage.copy(names.data() + k * longest, longest);
        seconds.push_back(times[k].seconds);
    }
    const Handle nameType = stringType(longest);
    w.array("/times/stage", nameType.get(), nameType.get(), {hsize_t(times.size())},
            times.empty() ? nullptr : names.data());
    w.array("/times/seconds", H5T_NATIVE_DOUBLE, H5T_IEEE_F64LE, {hsize_t(times.size())},
            times.empty() ? nullptr : seconds.data());

    w.group("/parameters");
    // Opened again because Writer::group closes its own handle, and attributes need an open owner.
    Handle group(H5Gopen2(file, "/parameters", H5P_DEFAULT), H5Gclose);
    for (const ParameterInfo& info : parameterTable()) {
        const double value = info.get(parameters);
        // The table hands out every value as double. Integer kinds are stored as int32 so that
        // other programs see whole numbers; Reader::parameters reads both kinds back as double,
        // which holds any int32 exactly.
        if (info.kind == ParameterKind::integer) {
            const int32_t whole = int32_t(value);
            Writer::scalarAttribute(group.get(), info.name, H5T_NATIVE_INT32, H5T_STD_I32LE, &whole);
        } else {
            Writer::scalarAttribute(group.get(), info.name, H5T_NATIVE_DOUBLE, H5T_IEEE_F64LE, &value);
        }
    }
}

// A name in the same folder that no other writer uses.
std::string temporaryName(const std::string& path)
{
    // The process id separates processes, the counter the sinks within one. It is atomic because
    // FileSink's constructor calls this before taking the lock. In process 4711 the second name
    // for a.h5 is a.h5.tmp-4711-1.
    static std::atomic<unsigned> serial{0};
    return path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
}

// ---- reading ---------------------------------------------------------------

class Reader {
public:
    Reader(hid_t file, const std::string& path) : file_(file), path_(path) {}

    // Being [[noreturn]], it lets the checks below read as plain guards: the code after one can
    // rely on what it tested.
    [[noreturn]] void corrupt(const std::string& what) const
    {
        throw std::runtime_error("hierarchy file " + path_ + " is corrupt: " + what);
    }

    // An integer dataset of `rank` dimensions, as uint32.
    std::vector<uint32_t> integers(const char* name, int rank, std::vector<hsize_t>& dims) const
    {
        Handle set(H5Dopen2(file_, name, H5P_DEFAULT), H5Dclose);
        if (!set.valid()) corrupt(std::string("no dataset ") + name);
        Handle type(H5Dget_type(set.get()), H5Tclose);
        // Only the class is checked, not width or sign: H5Dread converts to native uint32.
        if (H5Tget_class(type.get()) != H5T_INTEGER) corrupt(std::string(name) + " does not hold integers");
        Handle space(H5Dget_space(set.get()), H5Sclose);
        // Must come before the extents are read: HDF5 writes one entry for each dimension the
        // dataset has, and dims has room for `rank` of them.
        if (H5Sget_simple_extent_ndims(space.get()) != rank)
            corrupt(std::string(name) + " does not have " + std::to_string(rank) + " dimensions");
        dims.assign(size_t(rank), 0);
        H5Sget_simple_extent_dims(space.get(), dims.data(), nullptr);
        size_t n = 1;
        for (hsize_t d : dims) {
            // Keeps each extent within int32_t, to which readContents narrows the three of
            // /supervoxels for the Shape.
            if (d > hsize_t(INT32_MAX)) corrupt(std::string(name) + " is larger than this reader takes");
            n *= size_t(d);
        }
        std::vector<uint32_t> values(n);
        // An empty dataset is no error here: the result is empty, and the caller sees from dims
        // which extent is 0.
        if (n && H5Dread(set.get(), H5T_NATIVE_UINT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) < 0)
            corrupt(std::string("cannot read ") + name);
        return values;
    }

    std::vector<StageTime> times() const
    {
        std::vector<StageTime> times;
        Handle names(H5Dopen2(file_, "/times/stage", H5P_DEFAULT), H5Dclose);
        Handle seconds(H5Dopen2(file_, "/times/seconds", H5P_DEFAULT), H5Dclose);
        if (!names.valid() || !seconds.valid()) corrupt("no /times/stage and /times/seconds");
        Handle nameSpace(H5Dget_space(names.get()), H5Sclose), secondSpace(H5Dget_space(seconds.get()), H5Sclose);
        const hssize_t n = H5Sget_simple_extent_npoints(nameSpace.get());
        // The two datasets are paired by position, so unequal lengths would leave names without
        // seconds. A negative count is HDF5's failure value.
        if (n < 0 || n != H5Sget_simple_extent_npoints(secondSpace.get()))
            corrupt("/times/stage and /times/seconds differ in length");
        Handle fileType(H5Dget_type(names.get()), H5Tclose);
        // For variable-length strings HDF5 would deliver pointers instead of characters, which the
        // slot arithmetic below cannot read.
        if (H5Tget_class(fileType.get()) != H5T_STRING || H5Tis_variable_str(fileType.get()) > 0)
            corrupt("/times/stage does not hold fixed-length strings");
        // The slot size comes from the file, since writeTail fits it to the longest name of each
        // file.
        const size_t length = H5Tget_size(fileType.get());
        const Handle memoryType = stringType(length);
        std::vector<char> text(size_t(n) * length + 1, '\0');
        std::vector<double> values{std::vector<double>(size_t(n))};
        if (n > 0 && (H5Dread(names.get(), memoryType.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, text.data()) < 0 ||
                      H5Dread(seconds.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) < 0))
            corrupt("cannot read /times");
        for (size_t k = 0; k < size_t(n); ++k) {
            // Undoes the padding of writeTail: a name ends at the first zero or at the end of its
            // slot. In slots of 6, "flow" gives 4 characters and "levels" all 6, with no
            // terminator to find.
            const char* start = text.data() + k * length;
            size_t used = 0;
            while (used < length && start[used]) ++used;
            times.push_back({std::string(start, used), values[k]});
        }
        return times;
    }

    // Each parameter of the table that the file names; others keep their
    // default (a file from before the parameter existed).
    Parameters parameters() const
    {
        Parameters p;
        Handle group(H5Gopen2(file_, "/parameters", H5P_DEFAULT), H5Gclose);
        if (!group.valid()) corrupt("no group /parameters");
        for (const ParameterInfo& info : parameterTable()) {
            if (H5Aexists(group.get(), info.name) <= 0) continue;
            Handle a(H5Aopen(group.get(), info.name, H5P_DEFAULT), H5Aclose);
            double value = 0;
            if (!a.valid() || H5Aread(a.get(), H5T_NATIVE_DOUBLE, &value) < 0)
                corrupt(std::string("cannot read the parameter ") + info.name);
            // The value goes through setParameter, so one that it refuses with a ParameterError is
            // reported as a corrupt file, with its message.
            try {
                setParameter(p, info.name, value);
            } catch (const ParameterError& e) {
                corrupt(e.what());
            }
        }
        return p;
    }

private:
    hid_t file_;
    // A reference: the path must outlive the Reader, as the argument of readContents does.
    const std::string& path_;
};

// Runs before anything else is read, and in this order: a foreign file, a missing version and an
// unsupported version each get their own message.
void checkFormat(hid_t file, const std::string& path)
{
    const std::string foreign = "hierarchy file " + path + " is not a regionfuse hierarchy (";
    if (H5Aexists(file, "format") <= 0) throw std::runtime_error(foreign + "no format attribute)");
    Handle a(H5Aopen(file, "format", H5P_DEFAULT), H5Aclose);
    Handle type(H5Aget_type(a.get()), H5Tclose);
    if (H5Tget_class(type.get()) != H5T_STRING || H5Tis_variable_str(type.get()) > 0)
        throw std::runtime_error(foreign + "its format attribute is not a fixed-length string)");
    const size_t length = H5Tget_size(type.get());
    // One zero more than the attribute holds: the 20 characters of the format fill their slot
    // without a terminator, and the text is used as a C string below.
    std::vector<char> text(length + 1, '\0');
    const Handle memoryType = stringType(length);
    H5Aread(a.get(), memoryType.get(), text.data());
    if (std::string(text.data()) != kFormat)
        throw std::runtime_error(foreign + "format \"" + std::string(text.data()) + "\")");
    int32_t version = 0;
    Handle v(H5Aopen(file, "version", H5P_DEFAULT), H5Aclose);
    if (!v.valid() || H5Aread(v.get(), H5T_NATIVE_INT32, &version) < 0)
        throw std::runtime_error("hierarchy file " + path + " is corrupt: no version attribute");
    if (version < 1 || version > kVersion)
        throw std::runtime_error("hierarchy file " + path + " has format version " + std::to_string(version) +
                                 ", which this version of regionfuse does not read (it reads 1 to " +
                                 std::to_string(kVersion) + ")");
}

// Reads and cross-checks the arrays before handing them out, as their entries are used as indices.
// Any failure throws, so no partly filled Hierarchy is returned. Expects the caller to hold
// hdf5Lock.
Hierarchy readContents(hid_t file, const std::string& path)
{
    checkFormat(file, path);
    const Reader r(file, path);
    Hierarchy h;
    std::vector<hsize_t> voxelDims, levelDims, countDims;
    h.supervoxels = r.integers("/supervoxels", 3, voxelDims);
    // The narrowing cannot overflow: integers() has refused any extent above INT32_MAX.
    h.shape = {int32_t(voxelDims[0]), int32_t(voxelDims[1]), int32_t(voxelDims[2])};
    if (h.shape.voxels() == 0) r.corrupt("/supervoxels is empty");
    const std::vector<uint32_t> regionOf = r.integers("/levels", 2, levelDims);
    const std::vector<uint32_t> counts = r.integers("/counts", 1, countDims);
    if (levelDims[0] == 0 || levelDims[1] == 0) r.corrupt("/levels is empty");
    // Checked before the level loop, which reads counts[k] for every row of /levels.
    if (countDims[0] != levelDims[0])
        r.corrupt("/levels has " + std::to_string(levelDims[0]) + " levels but /counts " +
                  std::to_string(countDims[0]));
    // Taken from the width of /levels, not from the largest label, so that the labels can be
    // checked against it.
    h.supervoxelCount = uint32_t(levelDims[1]);

    // Every id within 1 to the supervoxel count, every supervoxel present,
    // and each level's count that of its distinct ids: what the hosts index by.
    std::vector<bool> seen(size_t(h.supervoxelCount) + 1, false);
    // seen is indexed by id, with entry 0 unused. The range test has to come before the write, or
    // a bad label would index past the end.
    for (uint32_t s : h.supervoxels) {
        if (s < 1 || s > h.supervoxelCount)
            r.corrupt("/supervoxels holds " + std::to_string(s) + ", not a supervoxel from 1 to " +
                      std::to_string(h.supervoxelCount));
        seen[s] = true;
    }
    for (uint32_t s = 1; s <= h.supervoxelCount; ++s)
        if (!seen[s]) r.corrupt("supervoxel " + std::to_string(s) + " labels no voxel");
    h.levels.resize(levelDims[0]);
    for (size_t k = 0; k < h.levels.size(); ++k) {
        Level& level = h.levels[k];
        // Row k of the row-major array: with 5 supervoxels, level 2 takes entries 10 to 14.
        level.regionOf.assign(regionOf.begin() + ptrdiff_t(k * h.supervoxelCount),
                              regionOf.begin() + ptrdiff_t((k + 1) * h.supervoxelCount));
        // The same flags now mark region ids, which lie in the supervoxels' range, so they are
        // cleared for each level.
        std::fill(seen.begin(), seen.end(), false);
        uint32_t distinct = 0;
        for (uint32_t id : level.regionOf) {
            if (id < 1 || id > h.supervoxelCount)
                r.corrupt("level " + std::to_string(k) + " holds the id " + std::to_string(id) +
                          ", not a supervoxel from 1 to " + std::to_string(h.supervoxelCount));
            // Counts an id at its first sight only: a level of {1, 1, 3, 3} has 2 regions, and
            // /counts must say 2.
            if (!seen[id]) seen[id] = true, ++distinct;
        }
        if (distinct != counts[k])
            r.corrupt("level " + std::to_string(k) + " has " + std::to_string(distinct) + " regions but /counts says " +
                      std::to_string(counts[k]));
        level.count = distinct;
    }
    h.times = r.times();
    h.parameters = r.parameters();
    return h;
}


// The file written as the pieces come: /supervoxels whole from the start
// (its shape is known), /levels growing by columns. Nothing is held.
class FileSink : public StitchSink {
public:
    explicit FileSink(const std::string& path) : path_(path), temporary_(temporaryName(path))
    {
        guarded([&] {
            // H5F_ACC_EXCL fails if the name exists instead of overwriting that file. When this
            // throws the destructor does not run, but then no file is open either.
            file_ = H5Fcreate(temporary_.c_str(), H5F_ACC_EXCL, H5P_DEFAULT, H5P_DEFAULT);
            if (file_ < 0) throw FileError("cannot create a file in its folder");
        });
    }
    ~FileSink() override
    {
        // After a successful finish the temporary name is gone. In any other case the half-written
        // file is closed and deleted, and whatever stood at the final path is untouched.
        if (finished_) return;
        const std::lock_guard<std::mutex> locked(hdf5Lock());
        const QuietErrors quiet;
        close();
        std::remove(temporary_.c_str());
    }
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // Has to come before the other calls: it creates the datasets and sets the sizes that
    // addFrames and addSupervoxels work with.
    void begin(const Shape& video, size_t levels) override
    {
        guarded([&] {
            // The exact length, without terminator, in memory as in the file, so HDF5 copies the
            // characters unconverted.
            const Handle type = stringType(std::string(kFormat).size());
            Writer::scalarAttribute(file_, "format", type.get(), type.get(), kFormat);
            Writer::scalarAttribute(file_, "version", H5T_NATIVE_INT32, H5T_STD_I32LE, &kVersion);
            const hsize_t t = hsize_t(video.frames), y = hsize_t(video.height), x = hsize_t(video.width);
            // Chunks of one frame, and of one level's ids for 2^16 supervoxels.
            supervoxels_ = create(file_, "/supervoxels", {t, y, x}, {t, y, x}, {1, y, x});
            // Only the second dimension can grow: the number of levels is fixed from here on,
            // while the supervoxels are counted as their pieces arrive.
            levels_ = create(file_, "/levels", {hsize_t(levels), 0}, {hsize_t(levels), H5S_UNLIMITED},
                             {1, hsize_t(1) << 16});
            levelCount_ = levels;
            pixels_ = video.pixels();
            height_ = y;
            width_ = x;
        });
    }

    void addFrames(int32_t first, int32_t count, const std::vector<uint32_t>& labels) override
    {
        guarded([&] {
            // writeBlock gets a bare pointer and reads as many values as the block has, so the
            // size must be checked here. Blocks are placed by `first`, hence they may come in any
            // order.
            if (labels.size() != size_t(count) * pixels_) throw FileError("frames of another size");
            writeBlock(supervoxels_, {hsize_t(first), 0, 0}, {hsize_t(count), height_, width_}, labels.data(),
                       "/supervoxels");
        });
    }

    void addSupervoxels(const std::vector<std::vector<uint32_t>>& regionOf) override
    {
        guarded([&] {
            // regionOf holds one list per level, levelCount_ of them, and each must be as long as
            // the first: n is taken from that one alone.
            const size_t n = regionOf.front().size();
            if (n == 0) return;
            // Joins the lists into one row-major block, a row per level: {1, 2, 3} and {1, 1, 3}
            // become 1 2 3 1 1 3.
            std::vector<uint32_t> block(levelCount_ * n);
            for (size_t k = 0; k < levelCount_; ++k)
                std::copy(regionOf[k].begin(), regionOf[k].end(), block.begin() + ptrdiff_t(k * n));
            // The dataset is grown first, as only columns within its extent can be selected. With
            // 65536 columns written and 100 more, the extent becomes 65636 and the block starts at
            // column 65536.
            const hsize_t extent[] = {hsize_t(levelCount_), hsize_t(written_ + n)};
            if (H5Dset_extent(levels_, extent) < 0) throw FileError("cannot grow /levels");
            writeBlock(levels_, {0, hsize_t(written_)}, {hsize_t(levelCount_), hsize_t(n)}, block.data(), "/levels");
            // Advanced only after the write has succeeded. The next piece starts here, so pieces
            // must come in the order of the supervoxel ids.
            written_ += n;
        });
    }

    void finish(const std::vector<uint32_t>& counts, const std::vector<StageTime>& times,
                const Parameters& used) override
    {
        guarded([&] {
            writeTail(file_, counts, times, used);
            // Buffered data may reach the disk only at the close, so its failure counts as a
            // failed write and must be seen before the rename.
            if (close() < 0) throw FileError("cannot finish writing");
            // The temporary file lies in the same folder, so the rename replaces an older file in
            // one step: a reader finds the old hierarchy or the new one, not a part.
            if (std::rename(temporary_.c_str(), path_.c_str()) != 0) throw FileError("cannot rename it into place");
            // Set last: after any failure above, the destructor still removes the temporary file.
            finished_ = true;
        });
    }

private:
    // Runs one step of the sink under the lock. The lock is held per call, not for the sink's
    // life, so several sinks and loads can take turns. A FileError leaves as std::runtime_error
    // with the path; other exceptions pass through unchanged.
    template <class Work>
    void guarded(Work work)
    {
        const std::lock_guard<std::mutex> locked(hdf5Lock());
        const QuietErrors quiet;
        try {
            work();
        } catch (const FileError& e) {
            throw std::runtime_error("cannot write hierarchy file " + path_ + ": " + e.what());
        }
    }
    herr_t close()
    {
        // Datasets before the file: by default HDF5 keeps a file open until the last object in it
        // is closed, and H5Fclose could then not tell whether the data were written. The ids are
        // reset to -1, so a second call, by the destructor after a failed rename, does nothing.
        if (supervoxels_ >= 0) H5Dclose(supervoxels_);
        if (levels_ >= 0) H5Dclose(levels_);
        supervoxels_ = levels_ = -1;
        const herr_t status = file_ >= 0 ? H5Fclose(file_) : 0;
        file_ = -1;
        return status;
    }

    std::string path_, temporary_;
    // -1 marks an id that is not open, the state close() returns to.
    hid_t file_ = -1, supervoxels_ = -1, levels_ = -1;
    size_t levelCount_ = 0, pixels_ = 0, written_ = 0;
    hsize_t height_ = 0, width_ = 0;
    bool finished_ = false;
};

}  // namespace

// The temporary file is created at once, so a folder that cannot be written to shows here and not
// at the first frames.
std::unique_ptr<StitchSink> hierarchyFileSink(const std::string& path) { return std::make_unique<FileSink>(path); }

void saveHierarchy(const Hierarchy& h, const std::string& path)
{
    // Arguments are checked before the sink exists, so an incomplete hierarchy creates no file.
    if (h.levels.empty() || h.supervoxels.size() != h.shape.voxels())
        throw std::invalid_argument("saveHierarchy: the hierarchy is incomplete");
    std::vector<std::vector<uint32_t>> regionOf;
    std::vector<uint32_t> counts;
    for (const Level& level : h.levels) {
        if (level.regionOf.size() != h.supervoxelCount)
            throw std::invalid_argument("saveHierarchy: a level does not map every supervoxel");
        regionOf.push_back(level.regionOf);
        counts.push_back(level.count);
    }
    // A hierarchy in memory goes through the same sink as a streamed one, as a single piece, so
    // both have the same layout. If a step throws, the sink's destructor cleans up.
    FileSink sink(path);
    sink.begin(h.shape, h.levels.size());
    sink.addFrames(0, h.shape.frames, h.supervoxels);
    sink.addSupervoxels(regionOf);
    sink.finish(counts, h.times, h.parameters);
}

Hierarchy loadHierarchy(const std::string& path)
{
    // Opened once with plain C only for errno: it gives the system's reason, such as a missing
    // file or denied access.
    if (std::FILE* probe = std::fopen(path.c_str(), "rb"))
        std::fclose(probe);
    else
        throw std::runtime_error("cannot open hierarchy file " + path + ": " + std::strerror(errno));
    const std::lock_guard<std::mutex> locked(hdf5Lock());
    const QuietErrors quiet;
    // Tells a file of another kind from an HDF5 file that is damaged, which fails at H5Fopen
    // below.
    if (H5Fis_hdf5(path.c_str()) <= 0)
        throw std::runtime_error("hierarchy file " + path + " is not an HDF5 file");
    // Declared after the lock and the quieting, so it is closed before either ends, also when
    // readContents throws.
    Handle file(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    if (!file.valid()) throw std::runtime_error("hierarchy file " + path + " is corrupt: HDF5 cannot open it");
    return readContents(file.get(), path);
}

}  // namespace regionfuse::segmentation
