function [EDGES, NODES, PARENTS, HIST_COLUMNS] = pipeline_graph (cache)
  % The region graph the example pipeline builds from its supervoxels, in the
  % pipeline's own edge order, on a generated clip of 66 frames of 240 x 320:
  % about 1.4e5 regions, 1.1e6 edges and the colour histograms of each region
  % as the segmentation defaults make them. Built once into CACHE (a .mat file), which
  % later runs load.
  if (nargin > 0 && exist (cache, 'file'))
    load (cache, 'EDGES', 'NODES', 'PARENTS', 'HIST_COLUMNS');
    return;
  end
  root = fullfile (fileparts (mfilename ('fullpath')), '..', 'examples');
  addpath (fullfile (root, 'pipeline'));
  addpath (fullfile (root, 'demo'));
  clip = make_clip (struct ('frames', 66, 'height', 240, 'width', 320, 'noise', 0.05));
  % Supervoxels about ten times finer than the segmentation defaults give,
  % so that the first region level has a million edges.
  p = segmentation_defaults ();
  p.MIN_MEAN_SIZE = 3;
  p.MIN_SPAN = 1;
  p.MIN_DURATION = 2;
  p.GROW_ROUNDS = 2;
  p.CLEANUP_ROUNDS = 1;
  video = clip.video;
  [H, W, ~, T] = size (video);
  smoothed = rgb_to_lab (reshape (permute (smooth_frames (video, p.SIGMA), [1 2 4 3]), [], 3));
  [labels, count, extents] = supervoxels (reshape (smoothed, H, W, T, 3) / 100, p);
  clear smoothed;
  [EDGES, NODES, PARENTS, HIST_COLUMNS] = build_region_graph (labels, count, extents, video, p);
  if (nargin > 0)
    save ('-binary', cache, 'EDGES', 'NODES', 'PARENTS', 'HIST_COLUMNS');
  end
end
