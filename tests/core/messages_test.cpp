// The message catalogue: every failure has an identifier of its own, texts
// fit the buffer, and an outcome of the core carries the limit its message
// quotes, so that a host needs nothing but the outcome.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "graph_fixture.hpp"
#include <regionfuse/link_weights.hpp>
#include <regionfuse/merge_rules.hpp>
#include <regionfuse/messages.hpp>
#include <regionfuse/scatter_add.hpp>

namespace regionfuse {
namespace {

// The loops over refusals see just what is listed here. A new enumerator needs an entry of its
// own, or its identifier, its text and its kind go untested.
constexpr Refusal kRefusals[] = {
    Refusal::outputRequested,     Refusal::wrongArgumentCount, Refusal::badEdgesShape,
    Refusal::tooFewNodeColumns,   Refusal::parentCountMismatch, Refusal::badHistColumnsShape,
    Refusal::sizeMismatch,        Refusal::indicesNotVector,   Refusal::incrementValuesNotVector,
    Refusal::invalidDataTypes,    Refusal::sparseArgument,     Refusal::tooManyRowsOrColumns,
    Refusal::complexArgument,     Refusal::emptyScalar};

// Status::ok is left out because it has no failure to describe. The statuses share one identifier
// space with the refusals above, as the first test checks with a single set.
constexpr Status kFailures[] = {Status::nodeSizeBelowOne, Status::zeroSizeOrDuration, Status::parentCycle,
                                Status::badEdgeId,        Status::badParentId,        Status::histogramsTooBig,
                                Status::badHistValue,     Status::binCountOverflow,   Status::badHistColumn,
                                Status::badPosition,      Status::fractionalSelfParent, Status::nanNodeValue,
                                Status::sharedMemory};

// A component of a MATLAB message identifier: a letter, then letters and digits.
bool isIdentifierComponent(const std::string& s)
{
    // The empty string is ruled out first, since it has no first character to judge. The cast
    // matters where char is signed: std::isalpha is undefined for a negative value other than EOF.
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

bool endsWith(const std::string& s, const std::string& tail)
{
    // The size test has to come first: sizes are unsigned, so a one-character text against " !"
    // would wrap 1 - 2 to a huge position, and compare would throw instead of returning false.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(Messages, EveryFailureHasItsOwnIdentifierAndATextThatFits)
{
    // The widest values a text can quote: the longest plug-in and argument
    // names, and places and limits at the top of their ranges.
    std::set<std::string> suffixes;
    // One buffer serves both loops; every pass formats into it again before its end is looked at.
    char text[kMessageCapacity];
    for (Refusal r : kRefusals) {
        const std::string suffix = identifierSuffix(r);
        EXPECT_TRUE(isIdentifierComponent(suffix)) << suffix;
        // insert gives false in second when the suffix is already there. As the set is kept across
        // both loops, a status that repeats the identifier of a refusal fails too, not just two
        // refusals alike.
        EXPECT_TRUE(suffixes.insert(suffix).second) << suffix;
        const int length = formatMessage(text, sizeof text, r, "INCREMENTVALUES_fuseMinorRegions");
        // Strictly less, because a length equal to the capacity would leave no place for the
        // terminating zero.
        EXPECT_LT(length, static_cast<int>(kMessageCapacity)) << suffix;
        // A text cut short would lose its closing " !", so this also shows that the whole message
        // arrived.
        EXPECT_TRUE(endsWith(text, " !")) << text;
    }
    for (Status s : kFailures) {
        const std::string suffix = identifierSuffix(s);
        EXPECT_TRUE(isIdentifierComponent(suffix)) << suffix;
        EXPECT_TRUE(suffixes.insert(suffix).second) << suffix;
        // Places are held zero-based and quoted plus one, so INT_MAX - 1 is quoted as 2147483647,
        // the widest place that can be printed without overflow. INT64_MAX does the same for the
        // limit, with 19 digits.
        const Outcome o = outOfRange(s, INT_MAX - 1, INT_MAX - 1, INT64_MAX);
        EXPECT_LT(formatMessage(text, sizeof text, o), static_cast<int>(kMessageCapacity)) << suffix;
        // The one text with a remark after its " !".
        EXPECT_TRUE(endsWith(text, s == Status::zeroSizeOrDuration ? " ! (zero size or duration)" : " !")) << text;
        // What the core reports concerns values, not the kind of an argument, so no listed status
        // may count as a type error.
        EXPECT_FALSE(isTypeError(s));
    }
}

TEST(Messages, KindErrorsAreTheClassesStorageAndArgumentCount)
{
    const std::set<Refusal> kinds = {Refusal::wrongArgumentCount, Refusal::invalidDataTypes,
                                     Refusal::sparseArgument, Refusal::complexArgument};
    // Comparing with the count checks both directions: the four kinds must give true and the other
    // ten refusals false.
    for (Refusal r : kRefusals) EXPECT_EQ(isTypeError(r), kinds.count(r) == 1) << identifierSuffix(r);
}

TEST(Messages, NamedRefusalsQuoteTheirName)
{
    struct Case {
        Refusal refusal;
        const char* name;
        const char* text;
    };
    char text[kMessageCapacity];
    // The last case passes a name that its text does not quote, so a name given needlessly must do
    // no harm.
    for (const Case& c :
         {Case{Refusal::outputRequested, "scatterAdd", "scatterAdd returns nothing: it changes its arguments in place !"},
          Case{Refusal::complexArgument, "SCALE", "SCALE must not be complex !"},
          Case{Refusal::emptyScalar, "MIN_NODES", "MIN_NODES must not be empty !"},
          Case{Refusal::sparseArgument, "TARGET", "TARGET must not be sparse !"},
          Case{Refusal::tooManyRowsOrColumns, "EDGES", "EDGES has more than 2^31 - 1 rows or columns !"},
          Case{Refusal::invalidDataTypes, "EDGES", "Invalid data types !"}}) {
        formatMessage(text, sizeof text, c.refusal, c.name);
        EXPECT_STREQ(text, c.text);
    }
}

// Formats an outcome without a vocabulary, which gives the plug-in names and 1-based places. The
// text is copied into the returned string before the local buffer goes away.
std::string messageOf(const Outcome& o)
{
    char text[kMessageCapacity];
    formatMessage(text, sizeof text, o);
    return text;
}

TEST(Messages, CoreOutcomesCarryTheLimitTheirTextQuotes)
{
    // Ids against the rows of NODES, before and during the scan.
    auto f = testing::GraphFixture::singletons(4).withEdges({{1, 2, 0}, {5, 3, 0}});
    // The second edge names node 5 of 4. Its zero-based place (1, 0) is printed as (2,1).
    EXPECT_EQ(messageOf(checkNodeIds(f.view())), "EDGES(2,1) is not a node id from 1 to 4 !");
    // The edge id must be valid again, because the check reads EDGES before the parents and would
    // otherwise stop at the same place as above.
    f.edge(1, 0) = 3;
    f.parents[2] = 0;
    EXPECT_EQ(messageOf(checkNodeIds(f.view())), "NODESPARENTS(3) is not a node id from 1 to 4 !");

    // One array as EDGES and NODES: the two arguments are named.
    std::vector<double> shared = {1, 2, 1, 2, 3, 3};
    // Enlarged to the 3 x 13 doubles of NODES before any pointer is taken, since resize may move
    // the storage.
    shared.resize(3 * 13, 0.0);
    std::vector<double> parents = {1, 2, 3};
    const RegionGraph aliased{shared.data(), 3, shared.data(), 3, 13, parents.data()};
    QuotaRule rule{1e9};
    EXPECT_EQ(messageOf(mergeScan(aliased, 0, rule)), "EDGES and NODES share memory: pass arrays that do not overlap !");

    // Histogram columns against the columns of NODES, ids against its rows.
    const std::vector<double> nodes(4 * 6, 1.0);
    std::vector<double> edges = {1, 3, 2, 4, 0, 0};
    // Column-major, so the rows are the runs 1 to 3 and 4 to 7. The second ends one past the six
    // columns, which puts the fault at (2,2).
    const std::vector<double> badRun = {1, 4, 3, 7};
    EXPECT_EQ(messageOf(scoreLinks(edges.data(), 2, nodes.data(), 4, 6, badRun.data(), 2)),
              "HIST_COLUMNS(2,2) is not a column of NODES from 1 to 6 !");
    const std::vector<double> run = {1, 3};
    // Overwrites the first id of the second edge, now with a valid run, as a bad run would be
    // reported before the ids.
    edges[1] = 9;
    EXPECT_EQ(messageOf(scoreLinks(edges.data(), 2, nodes.data(), 4, 6, run.data(), 1)),
              "EDGES(2,1) is not a node id from 1 to 4 !");

    // Positions against the element count of TARGET.
    std::vector<double> target(6, 0.0);
    const std::vector<double> indices = {1, 7};
    const std::vector<double> values = {1, 1};
    EXPECT_EQ(messageOf(scatterAdd(target.data(), target.size(), indices.data(), values.data(), 2)),
              "INDICES(2) is not a position of TARGET from 1 to 6 !");
}

// A host's own names and places: the Python module counts places from 0, as
// NumPy indexes, and names the arguments by its keywords. Values (ids,
// positions, column numbers) keep their 1-based ranges.
TEST(Messages, AVocabularyNamesTheArgumentsAndPlaces)
{
    // The flag after the names makes places count from 0 in brackets: row 1, column 0 reads
    // EDGES(2,1) without a vocabulary and edges[1, 0] with this one.
    constexpr Vocabulary python{{"edges", "nodes", "parents", "hist_columns", "target", "indices", "values"}, true};
    struct Case {
        Outcome outcome;
        const char* plugin;
        const char* module;
    };
    for (const Case& c : std::vector<Case>{
             {outOfRange(Status::badEdgeId, 1, 0, 4), "EDGES(2,1) is not a node id from 1 to 4 !",
              "edges[1, 0] is not a node id from 1 to 4 !"},
             {outOfRange(Status::badParentId, 2, 0, 4), "NODESPARENTS(3) is not a node id from 1 to 4 !",
              "parents[2] is not a node id from 1 to 4 !"},
             {failure(Status::fractionalSelfParent, 3),
              "NODESPARENTS(4) is a fractional id of its own node, which never reaches a root !",
              "parents[3] is a fractional id of its own node, which never reaches a root !"},
             {failure(Status::nanNodeValue, 2, 1), "NODES(3,2) is NaN, in a column the merge compares !",
              "nodes[2, 1] is NaN, in a column the merge compares !"},
             {sharing(ArgumentRole::nodes, ArgumentRole::parents),
              "NODES and NODESPARENTS share memory: pass arrays that do not overlap !",
              "nodes and parents share memory: pass arrays that do not overlap !"},
             {failure(Status::parentCycle, 0, 1),
              "NODESPARENTS has a parent chain that never reaches a root, from the node of EDGES(1,2) !",
              "parents has a parent chain that never reaches a root, from the node of edges[0, 1] !"},
             {failure(Status::binCountOverflow, 0), "HIST_COLUMNS row 1 gives a bin count beyond 32 bits !",
              "hist_columns[0] gives a bin count beyond 32 bits !"},
             {outOfRange(Status::badHistColumn, 1, 1, 6), "HIST_COLUMNS(2,2) is not a column of NODES from 1 to 6 !",
              "hist_columns[1, 1] is not a column of nodes from 1 to 6 !"},
             {outOfRange(Status::badPosition, 1, 0, 6), "INDICES(2) is not a position of TARGET from 1 to 6 !",
              "indices[1] is not a position of target from 1 to 6 !"},
         }) {
        char text[kMessageCapacity];
        // The same outcome is formatted twice, so the wording depends on the vocabulary alone and
        // the outcome needs no change for another host.
        formatMessage(text, sizeof text, c.outcome);
        EXPECT_STREQ(text, c.plugin);
        formatMessage(text, sizeof text, c.outcome, python);
        EXPECT_STREQ(text, c.module);
    }
    char text[kMessageCapacity];
    // The name stays empty because these texts take both of their names from the vocabulary.
    formatMessage(text, sizeof text, Refusal::parentCountMismatch, "", python);
    EXPECT_STREQ(text, "parents does not have the same number of elements as nodes !");
    formatMessage(text, sizeof text, Refusal::sizeMismatch, "", python);
    EXPECT_STREQ(text, "indices and values must be of the same size !");
}

TEST(Messages, OnlyAZeroSizeOrDurationPrintsALineFirst)
{
    // The starting text is a marker: it must survive a call that returns false.
    char line[kMessageCapacity] = "untouched";
    for (Status s : kFailures) {
        // Row 7 is printed as 7 and not as 8, since this line counts from zero even for the
        // plug-ins.
        const bool prints = formatPrintedLine(line, sizeof line, failure(s, 7));
        EXPECT_EQ(prints, s == Status::zeroSizeOrDuration) << identifierSuffix(s);
        EXPECT_STREQ(line, prints ? "Edge 7 (zero-based index)" : "untouched");
        // The marker is put back because the statuses after this one in the list expect to find
        // it.
        if (prints) std::snprintf(line, sizeof line, "untouched");
    }
}

}  // namespace
}  // namespace regionfuse
