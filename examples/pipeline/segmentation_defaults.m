function p = segmentation_defaults()
% SEGMENTATION_DEFAULTS  The parameters of segment_video, as a struct.
%   p = segmentation_defaults();  p.SCALE = 0.05;  r = segment_video(video, p);
%
%   Voxel level: one region per voxel, 6-connected in (t, y, x)
%     SIGMA          blur of each frame (pixels) before colours are compared
%     SCALE          fuseAlikeRegions: two regions unite when their edge weight
%                    (Lab colour distance / 100) is at most, for each of them,
%                    its largest inner edge weight plus SCALE divided by its
%                    mean area per frame. Larger: fewer, bigger regions
%     MIN_MEAN_SIZE  fuseMinorRegions absorbs regions of fewer pixels per frame,
%     MIN_SPAN       or fewer rows or columns than this,
%     MIN_DURATION   or, where they meet a region in time only, fewer frames
%   Region levels: regions merged by colour histograms, a share per level
%     BINS           histogram bins of each of L*, a* and b*
%     LEVEL_FRACTION share of the regions merged away from one level to the next
%     LEVELS         at most this many levels, the supervoxels included
%     MIN_REGIONS    and none with fewer regions than this
p = struct('SIGMA', 0.8, 'SCALE', 0.1, 'MIN_MEAN_SIZE', 10, 'MIN_SPAN', 4, ...
           'MIN_DURATION', 3, 'BINS', 16, 'LEVEL_FRACTION', 0.3, 'LEVELS', 20, ...
           'MIN_REGIONS', 7);
end
