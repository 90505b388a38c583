// The hierarchy file: what is saved loads back equal, the write is atomic,
// and a missing, foreign or corrupt file is refused with its name.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "segmentation/hierarchy.hpp"

namespace regionfuse::segmentation {
namespace {

namespace fs = std::filesystem;

// Two frames of 2 x 3 pixels, four supervoxels, three levels.
Hierarchy smallHierarchy()
{
    Hierarchy h;
    h.shape = {2, 2, 3};
    // Twelve labels for 2 * 2 * 3 voxels. Supervoxel 4 sits at indices 7 and 10 alone, so changing
    // those two entries is enough to leave it without a voxel.
    h.supervoxels = {1, 1, 2, 3, 3, 2, 1, 4, 2, 3, 4, 2};
    h.supervoxelCount = 4;
    // A level gives one region id per supervoxel, then its number of regions. Ids need not be
    // consecutive: {1, 2, 1, 4} puts supervoxel 3 into region 1 and has 3 regions, though its
    // highest id is 4.
    h.levels = {{{1, 2, 3, 4}, 4}, {{1, 2, 1, 4}, 3}, {{1, 1, 1, 1}, 1}};
    // Binary fractions, exact in float and double alike, so the load test can compare them with
    // EXPECT_EQ.
    h.times = {{"features", 0.25}, {"supervoxels", 1.5}, {"region graph", 0.125}, {"levels", 2}};
    setParameter(h.parameters, "bins", 12);
    setParameter(h.parameters, "supervoxel_scale", 0.375);
    setParameter(h.parameters, "window", 30);
    return h;
}

// Gives each test its own folder, named by process id and test name, so tests running in parallel
// processes cannot touch each other's files.
class HierarchyFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("regionfuse_file_test_" + std::to_string(::getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A crashed run whose process id comes round again may have left this folder behind. A
        // path that does not exist is no error for remove_all.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string path(const char* name) const { return (folder_ / name).string(); }
    // The message of loading `file`, which must fail.
    static std::string loadError(const std::string& file)
    {
        try {
            loadHierarchy(file);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        // Returned rather than asserted, so that the caller's comparison fails and shows this
        // text. An exception that is not a runtime_error passes through and fails the test.
        return "(loaded)";
    }
    // Rewrites one integer dataset of a saved file.
    static void overwrite(const std::string& file, const char* name, const std::vector<uint32_t>& values)
    {
        // A failed open gives a negative id, which makes the write below fail and so reaches the
        // assertion. H5S_ALL writes the whole dataset, so `values` must hold as many elements as
        // it does.
        hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        hid_t d = H5Dopen2(f, name, H5P_DEFAULT);
        ASSERT_GE(H5Dwrite(d, H5T_NATIVE_UINT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()), 0);
        // The dataset goes first: HDF5 keeps a file open while objects in it are open, and
        // loadError reopens this one straight afterwards.
        H5Dclose(d);
        H5Fclose(f);
    }
    fs::path folder_;
};

TEST_F(HierarchyFile, LoadsBackWhatWasSaved)
{
    const Hierarchy h = smallHierarchy();
    const std::string file = path("small.h5");
    saveHierarchy(h, file);
    const Hierarchy back = loadHierarchy(file);
    EXPECT_EQ(back.shape.frames, 2);
    EXPECT_EQ(back.shape.height, 2);
    EXPECT_EQ(back.shape.width, 3);
    EXPECT_EQ(back.supervoxels, h.supervoxels);
    EXPECT_EQ(back.supervoxelCount, h.supervoxelCount);
    // ASSERT, not EXPECT, because the loop indexes `back.levels` by the length of `h.levels`.
    ASSERT_EQ(back.levels.size(), h.levels.size());
    for (size_t k = 0; k < h.levels.size(); ++k) {
        EXPECT_EQ(back.levels[k].regionOf, h.levels[k].regionOf) << k;
        EXPECT_EQ(back.levels[k].count, h.levels[k].count) << k;
    }
    ASSERT_EQ(back.times.size(), h.times.size());
    for (size_t k = 0; k < h.times.size(); ++k) {
        EXPECT_EQ(back.times[k].stage, h.times[k].stage);
        EXPECT_EQ(back.times[k].seconds, h.times[k].seconds);
    }
    // Going through the table compares every parameter listed there, including those
    // smallHierarchy leaves at their defaults.
    for (const ParameterInfo& info : parameterTable())
        EXPECT_EQ(info.get(back.parameters), info.get(h.parameters)) << info.name;
}

TEST_F(HierarchyFile, WritesAtomicallyInItsFolder)
{
    const std::string file = path("over.h5");
    // The first save must replace a file that is not HDF5, the second a valid hierarchy. The
    // temporary stream closes at the end of this statement, before the save.
    std::ofstream(file) << "an older file";
    Hierarchy h = smallHierarchy();
    saveHierarchy(h, file);
    h.times.clear();  // no times: empty datasets
    saveHierarchy(h, file);
    EXPECT_TRUE(loadHierarchy(file).times.empty());
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(folder_)) {
        ++entries;
        EXPECT_EQ(entry.path().filename(), "over.h5");
    }
    EXPECT_EQ(entries, 1u) << "no temporary file is left";

    const std::string nowhere = path("missing_folder/h.h5");
    try {
        saveHierarchy(h, nowhere);
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot write hierarchy file " + nowhere + ": cannot create a file in its folder");
    }
}

TEST_F(HierarchyFile, RefusesMissingForeignAndCorruptFiles)
{
    const std::string missing = path("none.h5");
    // The tail is the system's text for ENOENT.
    EXPECT_EQ(loadError(missing), "cannot open hierarchy file " + missing + ": No such file or directory");

    const std::string text = path("text.h5");
    std::ofstream(text) << "not HDF5 at all\n";
    EXPECT_EQ(loadError(text), "hierarchy file " + text + " is not an HDF5 file");
    const std::string empty = path("empty.h5");
    // Braces are needed: with parentheses this would declare a variable called `empty` instead of
    // creating the file.
    std::ofstream{empty};
    EXPECT_EQ(loadError(empty), "hierarchy file " + empty + " is not an HDF5 file");
    EXPECT_EQ(loadError(folder_.string()), "hierarchy file " + folder_.string() + " is not an HDF5 file");

    const std::string foreign = path("foreign.h5");
    // A valid HDF5 file without attributes gets past the file type check, so the refusal has to
    // come from the format attribute.
    hid_t f = H5Fcreate(foreign.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    H5Fclose(f);
    EXPECT_EQ(loadError(foreign), "hierarchy file " + foreign + " is not a regionfuse hierarchy (no format attribute)");

    const std::string truncated = path("truncated.h5");
    saveHierarchy(smallHierarchy(), truncated);
    // The first half keeps the start of the file. Where the damage is noticed depends on the
    // layout, so the check below fixes the message only up to "is ".
    fs::resize_file(truncated, fs::file_size(truncated) / 2);
    EXPECT_NE(loadError(truncated).find("hierarchy file " + truncated + " is "), std::string::npos)
        << loadError(truncated);
}

TEST_F(HierarchyFile, RefusesContentsThatDisagree)
{
    struct Case {
        const char* dataset;
        std::vector<uint32_t> values;
        const char* message;
    };
    // Each row spoils one dataset. The labels go to 5, one above the count, then to 0, one below
    // the first id; the third row keeps them in range but turns both 4s into 1. /levels is flat,
    // four ids per level, so the 9 at index 7 belongs to level 1, counted from 0. That level has
    // the ids 1, 2 and 4, hence 3 regions against the 2 in the last row.
    const Case cases[] = {
        {"/supervoxels", {1, 1, 2, 3, 3, 2, 1, 5, 2, 3, 4, 2}, "/supervoxels holds 5, not a supervoxel from 1 to 4"},
        {"/supervoxels", {1, 1, 2, 3, 3, 2, 1, 0, 2, 3, 4, 2}, "/supervoxels holds 0, not a supervoxel from 1 to 4"},
        {"/supervoxels", {1, 1, 2, 3, 3, 2, 1, 1, 2, 3, 1, 2}, "supervoxel 4 labels no voxel"},
        {"/levels", {1, 2, 3, 4, 1, 2, 1, 9, 1, 1, 1, 1}, "level 1 holds the id 9, not a supervoxel from 1 to 4"},
        {"/counts", {4, 2, 1}, "level 1 has 3 regions but /counts says 2"},
    };
    for (const Case& c : cases) {
        const std::string file = path("bad.h5");
        // Saved afresh for each case, so that the previous case's damage is gone.
        saveHierarchy(smallHierarchy(), file);
        overwrite(file, c.dataset, c.values);
        EXPECT_EQ(loadError(file), "hierarchy file " + file + " is corrupt: " + c.message);
    }
}

TEST_F(HierarchyFile, RefusesAnIncompleteHierarchyBeforeWriting)
{
    Hierarchy h = smallHierarchy();
    // Level 1 now has three ids for four supervoxels. The exception is invalid_argument, a
    // logic_error, which keeps a caller's mistake apart from the runtime_error of a failed write.
    h.levels[1].regionOf.pop_back();
    EXPECT_THROW(saveHierarchy(h, path("incomplete.h5")), std::invalid_argument);
    EXPECT_FALSE(fs::exists(path("incomplete.h5")));
}

}  // namespace
}  // namespace regionfuse::segmentation
