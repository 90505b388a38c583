/*
 * Cuts a long video into overlapping spans of frames, has a callback segment each span, and merges
 * the results into one numbering over the whole video. planWindows fixes the spans;
 * segmentWindowsInto then reads, segments and stitches them one at a time in that order.
 * WindowStitcher::add matches a window to the one before through the voxels they share, so it
 * relies on the labels and keys its previous call left behind. Finished pieces go to a StitchSink
 * window by window, between one begin and one finish.
 */
#include "segmentation/windows.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace regionfuse::segmentation {

namespace {

// A key for the earlier window's region of a supervoxel in the overlap: its
// id when that window wrote it, else a key of its own above every id.
constexpr uint64_t kUnwritten = uint64_t(1) << 32;

size_t sampleBytes(SampleType type)
{
    switch (type) {
    case SampleType::uint8: return 1;
    case SampleType::float32: return 4;
    case SampleType::float64: break;
    }
    return 8;
}

VideoView framesOf(const VideoView& video, int32_t first, int32_t last)
{
    VideoView view = video;
    // Strides count samples, so the offset is scaled to bytes before it moves the char pointer.
    // With contiguous 100 x 200 x 3 frames the frame stride is 60000, so frame 10 starts 600000
    // bytes in for 8-bit samples and 2400000 for float32. Only the origin moves; the strides still
    // hold.
    view.data = static_cast<const char*>(video.data) + ptrdiff_t(first) * video.frameStride *
                                                           ptrdiff_t(sampleBytes(video.type));
    view.frames = last - first + 1;
    return view;
}

void addTimes(std::vector<StageTime>& total, const std::vector<StageTime>& more)
{
    for (const StageTime& t : more) {
        // The linear search keeps stages in the order they were first seen.
        auto same = std::find_if(total.begin(), total.end(), [&](const StageTime& u) { return u.stage == t.stage; });
        if (same == total.end())
            total.push_back(t);
        else
            same->seconds += t.seconds;
    }
}

}  // namespace

WindowPlan planWindows(int32_t frames, int32_t window, int32_t overlap)
{
    if (frames < 1) throw std::invalid_argument("planWindows: no frames");
    WindowPlan plan;
    // A window of 0 or less means the whole video in one span.
    plan.window = window > 0 ? std::min(window, frames) : frames;
    // Staying below the window length keeps the step at 1 or more, so the loop below moves forward
    // and ends.
    plan.overlap = std::clamp(overlap, 0, plan.window - 1);
    const int32_t step = plan.window - plan.overlap;
    // Half the overlap, rounded up, goes to the earlier window. With 10 frames, window 4 and
    // overlap 2, the windows read 0-3, 2-5, 4-7 and 6-9, and write 0-2, 3-4, 5-6 and 7-9.
    const int32_t halfOverlap = (plan.overlap + 1) / 2;
    for (int32_t first = 0;; first += step) {
        WindowSpan span;
        span.first = first;
        span.last = std::min(frames - 1, first + plan.window - 1);
        span.writtenFirst = plan.spans.empty() ? 0 : first + halfOverlap;
        // Provisional: the next span, if there is one, cuts this back to just before its own first
        // written frame, so the written ranges meet without gap or overlap.
        span.writtenLast = frames - 1;
        if (!plan.spans.empty()) plan.spans.back().writtenLast = span.writtenFirst - 1;
        plan.spans.push_back(span);
        // The window before stopped short of the last frame, so the final window, though it may be
        // shorter than the others, still has more frames than the overlap.
        if (span.last == frames - 1) break;
    }
    return plan;
}

void MemorySink::begin(const Shape& video, size_t levels)
{
    h_ = Hierarchy();
    h_.shape = video;
    h_.supervoxels.assign(video.voxels(), 0);
    h_.levels.resize(levels);
}

void MemorySink::addFrames(int32_t first, int32_t count, const std::vector<uint32_t>& labels)
{
    // Both checks come before the copy, which would otherwise run past the end of the volume.
    if (labels.size() != size_t(count) * h_.shape.pixels() || first + count > h_.shape.frames)
        throw std::invalid_argument("MemorySink: frames outside the video");
    std::copy(labels.begin(), labels.end(), h_.supervoxels.begin() + ptrdiff_t(size_t(first) * h_.shape.pixels()));
}

void MemorySink::addSupervoxels(const std::vector<std::vector<uint32_t>>& regionOf)
{
    // Appending is enough because supervoxels arrive in the order of their numbers: entry n - 1
    // belongs to supervoxel n.
    for (size_t k = 0; k < h_.levels.size(); ++k)
        h_.levels[k].regionOf.insert(h_.levels[k].regionOf.end(), regionOf[k].begin(), regionOf[k].end());
    h_.supervoxelCount = uint32_t(h_.levels.front().regionOf.size());
}

void MemorySink::finish(const std::vector<uint32_t>& counts, const std::vector<StageTime>& times,
                        const Parameters& used)
{
    for (size_t k = 0; k < h_.levels.size(); ++k) h_.levels[k].count = counts[k];
    h_.times = times;
    h_.parameters = used;
}

WindowStitcher::WindowStitcher(const WindowPlan& plan, int32_t height, int32_t width, StitchSink& sink)
    : plan_(plan), height_(height), width_(width), sink_(sink)
{
}

void WindowStitcher::add(const Hierarchy& h)
{
    const std::string count = std::to_string(plan_.spans.size());
    if (next_ >= plan_.spans.size()) throw std::invalid_argument("more windows than the " + count + " planned");
    const WindowSpan span = plan_.spans[next_];
    const int32_t frames = span.last - span.first + 1;
    const auto shape = [](int32_t t, int32_t y, int32_t x) {
        return std::to_string(t) + " frames of " + std::to_string(y) + " x " + std::to_string(x);
    };
    // Checked before any state changes or the sink is called, since the voxel offsets below are
    // computed from the planned span, not from the window's own shape.
    if (h.shape.frames != frames || h.shape.height != height_ || h.shape.width != width_)
        throw std::invalid_argument("window " + std::to_string(next_ + 1) + " of " + count + " has " +
                                    shape(h.shape.frames, h.shape.height, h.shape.width) + ", not the " +
                                    shape(frames, height_, width_) + " of frames " + std::to_string(span.first + 1) +
                                    " to " + std::to_string(span.last + 1));
    if (h.levels.empty() || h.supervoxels.size() != h.shape.voxels())
        throw std::invalid_argument("window " + std::to_string(next_ + 1) + " of " + count + " has no levels");
    const size_t pixels = h.shape.pixels();
    const int32_t overlap = plan_.overlap;
    // The first window has nothing to match, and with no overlap there are no shared voxels, so
    // every region then gets a fresh id.
    const bool carries = next_ > 0 && overlap > 0;
    if (next_ == 0) {
        // The first window fixes the number of levels for the whole result.
        counts_.assign(h.levels.size(), 0);
        sink_.begin({plan_.spans.back().last + 1, height_, width_}, h.levels.size());
    }
    const size_t levelCount = counts_.size();

    // This window's supervoxels within the frames it writes, numbered on
    // from those of the windows before in the order they first appear.
    const uint32_t* labels = h.supervoxels.data();
    // Offsets are local to the window: a window reading from frame 2 and writing from frame 3
    // skips one frame of voxels.
    const size_t writtenBegin = size_t(span.writtenFirst - span.first) * pixels;
    const size_t writtenEnd = size_t(span.writtenLast - span.first + 1) * pixels;
    // A window alone keeps its own numbering and ids: the result is then
    // the window's hierarchy as it is.
    const bool alone = plan_.spans.size() == 1;
    // Labels start at 1, hence the extra entry; 0 marks a supervoxel that has no number yet.
    std::vector<uint32_t> atomOf(size_t(h.supervoxelCount) + 1, 0);
    std::vector<uint32_t> atomsInOrder;  // local supervoxels, by their new number
    std::vector<uint32_t> written(writtenEnd - writtenBegin);
    if (alone) {
        for (uint32_t s = 1; s <= h.supervoxelCount; ++s) atomOf[s] = s, atomsInOrder.push_back(s);
        supervoxels_ = h.supervoxelCount;
    }
    // Supervoxels found only in frames written by a neighbour stay at 0 and never reach the sink,
    // except in a lone window, where all were numbered above.
    for (size_t v = writtenBegin; v < writtenEnd; ++v) {
        uint32_t& atom = atomOf[labels[v]];
        if (atom == 0) {
            atom = ++supervoxels_;
            atomsInOrder.push_back(labels[v]);
        }
        written[v - writtenBegin] = atom;
    }
    sink_.addFrames(span.writtenFirst, span.writtenLast - span.writtenFirst + 1, written);
    written = {};

    const bool keepsOverlap = next_ + 1 < plan_.spans.size() && overlap > 0;
    std::vector<std::vector<uint32_t>> nextIds(keepsOverlap ? levelCount : 0);
    std::vector<std::vector<uint32_t>> regionOfAtoms(levelCount);
    std::vector<std::pair<uint32_t, uint64_t>> pairs;
    for (size_t k = 0; k < levelCount; ++k) {
        const Level& level = h.levels[std::min(k, h.levels.size() - 1)];
        const std::vector<uint32_t>& regionOf = level.regionOf;
        // 0 means no id yet. Carried ids go in first, and fresh ones fill what is left.
        std::vector<uint64_t> id(size_t(h.supervoxelCount) + 1, 0);  // by the window's region id
        if (carries) {
            // (region here, region before) of every voxel of the overlap,
            // counted by runs once sorted; ties go to the smaller key.
            pairs.clear();
            // The first overlap frames here are the last overlap frames of the window before, so
            // the same v is the same voxel in both labelings.
            for (size_t v = 0; v < size_t(overlap) * pixels; ++v)
                pairs.emplace_back(regionOf[labels[v] - 1], beforeKeys_[k][beforeLabels_[v]]);
            std::sort(pairs.begin(), pairs.end());
            for (size_t i = 0; i < pairs.size();) {
                const uint32_t region = pairs[i].first;
                size_t total = 0, best = 0;
                uint64_t bestKey = 0;
                while (i < pairs.size() && pairs[i].first == region) {
                    size_t j = i;
                    while (j < pairs.size() && pairs[j] == pairs[i]) ++j;
                    // Keys come in ascending order, so the strict comparison leaves a tie with the
                    // smaller one; an id that was written therefore beats a key above kUnwritten.
                    if (j - i > best) best = j - i, bestKey = pairs[i].second;
                    total += j - i;
                    i = j;
                }
                // Integer form of "at least a third": of 100 shared voxels, 34 carry the id (102
                // >= 100) and 33 do not (99 < 100). If the winner is a region the earlier window
                // never wrote, there is no id to take over, and the region gets a fresh one below.
                if (3 * best >= total && bestKey < kUnwritten) id[region] = bestKey;
            }
        }
        // This order is the one in which the new numbers were given, so the entries line up with
        // the supervoxels the sink counts.
        for (uint32_t local : atomsInOrder) {
            uint64_t& region = id[regionOf[local - 1]];
            if (region == 0) {  // a fresh region: the id of its first supervoxel
                // Supervoxel numbers only grow, so a fresh id cannot equal one from an earlier
                // window. If 500 supervoxels came before, a new region first met at the second new
                // one gets id 502. Ids can therefore have gaps, which is why counts_ is kept apart
                // from them.
                region = alone ? regionOf[local - 1] : atomOf[local];
                ++counts_[k];
            }
            regionOfAtoms[k].push_back(uint32_t(region));
        }
        if (keepsOverlap) {
            std::vector<uint32_t>& keys = nextIds[k];
            keys.resize(size_t(h.supervoxelCount) + 1);
            // Taken after the loop above, so that fresh ids are included; 0 remains for a region
            // with neither a carried id nor a written supervoxel.
            for (uint32_t s = 1; s <= h.supervoxelCount; ++s) keys[s] = uint32_t(id[regionOf[s - 1]]);
        }
    }
    sink_.addSupervoxels(regionOfAtoms);
    if (keepsOverlap) {
        // Replaced only now, because every level above still read the previous window's labels and
        // keys.
        beforeLabels_.assign(labels + size_t(frames - overlap) * pixels, labels + size_t(frames) * pixels);
        beforeKeys_.assign(levelCount, {});
        for (size_t k = 0; k < levelCount; ++k) {
            const Level& level = h.levels[std::min(k, h.levels.size() - 1)];
            beforeKeys_[k].resize(size_t(h.supervoxelCount) + 1);
            // Adding the region's own id gives each unwritten region a separate key, so their
            // votes in the next window are not pooled.
            for (uint32_t s = 1; s <= h.supervoxelCount; ++s)
                beforeKeys_[k][s] = nextIds[k][s] ? nextIds[k][s] : kUnwritten + level.regionOf[s - 1];
        }
    }
    addTimes(times_, h.times);
    ++next_;
}

void WindowStitcher::finish(const Parameters& used)
{
    if (next_ != plan_.spans.size())
        throw std::invalid_argument(std::to_string(next_) + " windows given, not the " +
                                    std::to_string(plan_.spans.size()) + " planned");
    sink_.finish(counts_, times_, used);
}

void segmentWindowsInto(const FrameReader& read, int32_t frames, int32_t height, int32_t width, const Parameters& p,
                        const Progress& progress, const WindowSegmenter& segmentWindow, StitchSink& sink)
{
    const WindowPlan plan = planWindows(frames, p.run.window, p.run.overlap);
    // The segmenter and the sink both get the window and overlap in effect after clamping, not
    // those asked for.
    Parameters used = p;
    used.run.window = plan.window;
    used.run.overlap = plan.overlap;
    const size_t count = plan.spans.size();
    if (progress) {
        std::string text = std::to_string(count) + " windows of " + std::to_string(plan.window) +
                           " frames overlapping by " + std::to_string(plan.overlap);
        if (plan.overlap != p.run.overlap)
            text += " (overlap " + std::to_string(p.run.overlap) + " clamped to " + std::to_string(plan.overlap) +
                    ": at most window - 1)";
        progress("windows", 0, text);
    }
    WindowStitcher stitcher(plan, height, width, sink);
    for (size_t w = 0; w < count; ++w) {
        const WindowSpan& span = plan.spans[w];
        // Each window gets an equal share of the progress range: the second of four runs from 0.25
        // to 0.5.
        const double from = double(w) / double(count), to = double(w + 1) / double(count);
        // The view from read lasts only until the next call, so the window is segmented at once; h
        // owns what the stitcher needs afterwards.
        Hierarchy h = segmentWindow(read(span.first, span.last), used, progress, from, to);
        if (progress)
            progress("window " + std::to_string(w + 1), to,
                     "window " + std::to_string(w + 1) + " of " + std::to_string(count) + ": frames " +
                         std::to_string(span.first + 1) + " to " + std::to_string(span.last + 1) + ", kept " +
                         std::to_string(span.writtenFirst + 1) + " to " + std::to_string(span.writtenLast + 1) +
                         "; " + std::to_string(h.levels.front().count) + " supervoxels, " +
                         std::to_string(h.levels.back().count) + " regions in its coarsest level");
        stitcher.add(h);
    }
    stitcher.finish(used);
}

Hierarchy segmentInWindows(const VideoView& video, const Parameters& p, const Progress& progress,
                           const WindowSegmenter& segmentWindow)
{
    MemorySink sink;
    // The reader only shifts a view, so the caller's array must stay alive until this call
    // returns.
    segmentWindowsInto([&](int32_t first, int32_t last) { return framesOf(video, first, last); }, video.frames,
                       video.height, video.width, p, progress, segmentWindow, sink);
    return sink.take();
}

}  // namespace regionfuse::segmentation
