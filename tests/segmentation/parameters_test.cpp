// The one parameter table: its rows agree with the struct, the defaults are
// values the checks accept, and each refusal names the parameter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "segmentation/parameters.hpp"

namespace regionfuse::segmentation {
namespace {

// Checks the defaults twice: as a whole struct, then row by row through the setter. The exact
// comparison after the round trip means that storing a default in its member must lose nothing.
TEST(Parameters, DefaultsLieWithinTheTable)
{
    const Parameters defaults;
    EXPECT_NO_THROW(checkParameters(defaults));
    for (const ParameterInfo& info : parameterTable()) {
        Parameters p;
        EXPECT_NO_THROW(setParameter(p, info.name, info.get(defaults))) << info.name;
        EXPECT_EQ(getParameter(p, info.name), info.get(defaults)) << info.name;
    }
}

TEST(Parameters, NamesAreUniqueLowerCaseAndEachRowHasItsOwnMember)
{
    std::set<std::string> names;
    for (const ParameterInfo& info : parameterTable()) {
        EXPECT_TRUE(names.insert(info.name).second) << info.name;
        for (const char* c = info.name; *c; ++c) EXPECT_TRUE((*c >= 'a' && *c <= 'z') || *c == '_') << info.name;
        // Wrapped in std::string so that the text is compared, not a pointer.
        EXPECT_NE(std::string(info.meaning), "") << info.name;
        // A value the row accepts, other than the default: only its own member changes.
        Parameters p;
        // The maximum is used because a range may leave out its lower end, as (0, 10] does. For
        // bins this gives 64 instead of the default 8. A row whose default is its maximum needs
        // maximum - 1 to be acceptable too, or the next line throws.
        const double other = info.get(p) == info.maximum ? info.maximum - 1 : info.maximum;
        setParameter(p, info.name, other);
        // Rows are told apart by address, so parameterTable() has to hand out the same table on
        // every call.
        for (const ParameterInfo& row : parameterTable())
            EXPECT_EQ(row.get(p), &row == &info ? other : row.get(Parameters())) << info.name << " set " << row.name;
    }
}

TEST(Parameters, RefusalsNameTheParameter)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double value;
        const char* message;
    };
    // The messages also fix the order of the checks: NaN for levels is reported as NaN, not as a
    // fraction. A round bracket marks an end that is itself refused, so 0 fails for
    // supervoxel_scale.
    const Case cases[] = {
        {"no_such_parameter", 1, "unknown parameter no_such_parameter"},
        {"SUPERVOXEL_SCALE", 1, "unknown parameter SUPERVOXEL_SCALE"},
        {"bins", 8.5, "bins must be a whole number, not 8.5"},
        {"levels", nan, "levels must be a number, not NaN"},
        {"smoothing", nan, "smoothing must be a number, not NaN"},
        {"bins", 1, "bins must lie in [2, 64], not 1"},
        {"bins", 65, "bins must lie in [2, 64], not 65"},
        {"supervoxel_scale", 0, "supervoxel_scale must lie in (0, 10], not 0"},
        {"max_weight", 1.5, "max_weight must lie in (0, 1], not 1.5"},
        {"smoothing", -0.1, "smoothing must lie in [0, 10], not -0.1"},
        {"region_scale", inf, "region_scale must lie in (0, 1e+09], not inf"},
        {"threads", -1, "threads must lie in [0, 1024], not -1"},
    };
    for (const Case& c : cases) {
        Parameters p;
        try {
            setParameter(p, c.name, c.value);
            ADD_FAILURE() << c.name << " = " << c.value << " was taken";
        } catch (const ParameterError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // Bites in the bins cases, where 8.5, 1 or 65 would show up here if it were stored before
        // being checked.
        EXPECT_EQ(getParameter(p, "bins"), Parameters().histogram.bins) << "a refused value is not stored";
    }
}

TEST(Parameters, CheckParametersRefusesAValueSetBehindTheTable)
{
    Parameters p;
    // Assigning the member directly skips setParameter, so checkParameters has to test the stored
    // values itself.
    p.level.maxWeight = 2;
    EXPECT_THROW(checkParameters(p), ParameterError);
    // Start again from the defaults, or the bad maxWeight could be reported in place of smoothing.
    p = Parameters();
    p.voxel.smoothing = std::numeric_limits<double>::quiet_NaN();
    try {
        checkParameters(p);
        ADD_FAILURE() << "NaN smoothing was taken";
    } catch (const ParameterError& e) {
        EXPECT_EQ(std::string(e.what()), "smoothing must be a number, not NaN");
    }
}

}  // namespace
}  // namespace regionfuse::segmentation
