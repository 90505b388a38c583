function p = segmentation_defaults()
% SEGMENTATION_DEFAULTS  The parameters of segment_video, as a struct.
%   p = segmentation_defaults();  p.SCALE = 0.05;  r = segment_video(video, p);
%
%   Voxel level (supervoxels): one region per voxel, 6-connected in (t, y, x)
%     SIGMA          blur of each frame (pixels) before colours are compared
%     FLOW_WEIGHT    optical flow (pixels per frame) times this joins the Lab
%                    colour / 100 of each voxel (0: colour alone)
%     FLOW_WINDOW    Gaussian window of the optical flow (pixels)
%     SCALE          fuseAlikeRegions: two regions unite when their edge weight
%                    (Lab colour distance / 100) is at most, for each of them,
%                    its largest inner edge weight plus SCALE divided by its
%                    mean area per frame. Larger: fewer, bigger supervoxels
%     MAX_SUPERVOXEL_SHARE  no region of that walk grows past this share of
%                    the voxels (0: no bound). In a texture a region's largest
%                    inner edge weight grows with every union it makes, and
%                    one region chained through a fifth of a clip of foliage
%     TIME_WEIGHT    the weight of an edge to the next frame in that walk is
%                    its colour distance times this (1: as in space). Where
%                    things move far between frames (foliage in the wind,
%                    frames a third of a second apart) one region chained
%                    through a fifth of the clip along time; what stays still
%                    differs little from frame to frame and still links
%     GROW_SCALE     then regions join their neighbour of the closest mean colour
%                    while that distance is at most GROW_SCALE over the mean
%                    frame area of both; GROW_ROUNDS walks at most
%     MIN_MEAN_SIZE  then regions of fewer pixels per frame,
%     MIN_SPAN       or fewer rows or columns than this,
%     MIN_DURATION   or, where they meet a region in time only, fewer frames,
%                    join the neighbour of the closest mean colour
%     CLEANUP_ROUNDS at most this many walks over the reweighted neighbours
%     MIN_RELATIVE_SIZE  then regions of fewer voxels in all than this share
%                    of the mean region that last less than SHORT_SHARE of
%                    the frames join the neighbour of the closest mean
%                    colour (0: off): crumbs that the minimum per frame lets
%                    stand; a small region that lasts longer stays
%   Region levels: regions merged by the distance of their histograms
%     BINS           histogram bins of each of L*, a* and b*
%     FLOW_DIRECTIONS     directions of the optical-flow histogram (0: none)
%     FLOW_STILL, FLOW_FAST  pixels per frame: still below, fast above
%     FLOW_TRUST     L* per pixel (gradient after a blur of FLOW_WINDOW) from
%                    which a pixel's flow counts in full; a flatter pixel's
%                    counts (gradient / FLOW_TRUST)^2, as the flow of a flat
%                    patch is mostly noise (0: every pixel counts 1)
%     TEXTURE_DIRECTIONS  orientations of the L* gradient histogram (0: none;
%                    1: only how steep, flat / soft / strong: haze and water
%                    of alike colours differ in grain. Four or eight
%                    orientations of the unblurred gradient gained nothing)
%     TEXTURE_SIGMA  blur (pixels) of each frame before that gradient: noise
%                    alone is steeper than a faint texture pixel to pixel
%     TEXTURE_FLAT, TEXTURE_STRONG  L* per pixel: flat below, strong above
%     REGION_SCALE   SCALE of fuseAlikeRegions at the first region level, in
%                    histogram distance times pixels per frame
%     SCALE_GROWTH   REGION_SCALE grows by this factor from level to level
%     REGION_RESET   true: each level starts every region's internal
%                    difference at 0, so that its threshold is the scale over
%                    its mean frame area and grown regions do not chain
%     REGION_LIGHTEST  true: a level walks only the lightest edge of each
%                    region, on weights of the regions as they are
%     MAX_WEIGHT     no level unites regions by likeness across an edge of a
%                    histogram distance above this (0 to 1; one histogram more
%                    makes every distance larger: 0.5 without the texture's)
%     MAX_WEIGHT_LIMIT, MAX_WEIGHT_STEP  when no edge is left at or below the
%                    cap, it rises by the step up to the limit (at MAX_WEIGHT,
%                    as by default, it never rises: 0.6 took textured clips
%                    down to 11-18 regions, but the dunes clip then failed on
%                    boundary recall at three levels instead of one)
%     AREA_WEIGHT    an edge between regions of which the larger covers a
%                    share f of the frame (its pixels per frame over the
%                    frame's) is offered only at a weight of at most
%                    AREA_WEIGHT / f, and its two regions take in no
%                    neighbour in that level: large regions unite only on
%                    closely alike histograms, not step by step through
%                    smaller ones (0: off)
%     PAIR_AREA_WEIGHT  with AREA_WEIGHT on, the same with the share of the
%                    frame that the smaller of the two regions covers (0:
%                    off): two regions that are both large unite only on
%                    closely alike histograms
%     LEVEL_MIN_SIZE each level then absorbs regions of fewer pixels per frame
%                    than this share of the frame area per region
%     LEVEL_MIN_RELATIVE_SIZE  and then, over their lightest edge, regions of
%                    fewer voxels than this share of the mean region that
%                    last less than SHORT_SHARE of the frames (0: off)
%     MAX_SHARE      a region of more than this share of the voxels joins no
%                    other by likeness; a level in which two regions unite
%                    into one of that size is not kept, and ends the hierarchy
%     BOUNDARY_LOSS  a level whose boundary (pixel pairs across regions
%                    within a frame) falls, in log terms, more than this many
%                    times as fast as its region count is not kept, and ends
%                    the hierarchy: it has erased the long outline of an
%                    object rather than fragments of a texture (an even tiling
%                    loses boundary half as fast as regions; 0: no limit)
%     CONTRAST_RATIO no level unites two regions by likeness whose colour
%                    differs where they meet by more than this many times the
%                    larger of their pixel-to-pixel differences inside (0: off;
%                    2 gained little and stopped the hierarchy far sooner)
%     COST_RATIO     a level offers no edge whose union would add more than
%                    this many times the median of the edges offered to the
%                    squared colour deviation within regions (|A| |B| /
%                    (|A| + |B|) times the squared distance of the mean
%                    colours of the histograms; 0: off)
%     LEVELS         at most this many levels, the supervoxels included
%     MIN_REGIONS    and none with fewer regions than this
%     REGIONS        empty, or a region count: the adaptive levels then stop
%                    at it, and the coarsest level (within LEVELS) has exactly
%                    this many regions, united by fuseQuotaRegions from the
%                    last adaptive level, lightest histogram distance first
p = struct('SIGMA', 0.8, 'FLOW_WEIGHT', 0.02, 'SCALE', 0.02, 'MIN_MEAN_SIZE', 10, 'MIN_SPAN', 3, ...
           'MIN_DURATION', 3, 'GROW_SCALE', 2, 'GROW_ROUNDS', 40, 'CLEANUP_ROUNDS', 3, ...
           'BINS', 8, 'FLOW_DIRECTIONS', 8, 'FLOW_WINDOW', 2, 'FLOW_STILL', 0.5, ...
           'FLOW_FAST', 2, 'FLOW_TRUST', 1, 'TEXTURE_DIRECTIONS', 1, 'TEXTURE_SIGMA', 1.5, ...
           'TEXTURE_FLAT', 1, 'TEXTURE_STRONG', 2, 'REGION_SCALE', 5, 'SCALE_GROWTH', 1.5, 'REGION_RESET', true, 'REGION_LIGHTEST', true, 'MAX_WEIGHT', 0.55, ...
           'MAX_WEIGHT_LIMIT', 0.55, 'MAX_WEIGHT_STEP', 0.05, ...
           'AREA_WEIGHT', 0.05, 'LEVEL_MIN_SIZE', 0.1, 'MAX_SHARE', 0.5, 'BOUNDARY_LOSS', 1.8, 'CONTRAST_RATIO', 0, ...
           'MIN_RELATIVE_SIZE', 0.1, 'LEVEL_MIN_RELATIVE_SIZE', 0.1, 'SHORT_SHARE', 0.3, ...
           'LEVELS', 20, 'MIN_REGIONS', 7, ...
           'REGIONS', [], 'COST_RATIO', 3, 'PAIR_AREA_WEIGHT', 0.01, 'MAX_SUPERVOXEL_SHARE', 0, 'TIME_WEIGHT', 3);
end
