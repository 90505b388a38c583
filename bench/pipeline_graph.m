function [EDGES, NODES, PARENTS, HIST_COLUMNS] = pipeline_graph (cache)
  % The region graph the example pipeline builds from its supervoxels, in the
  % pipeline's own edge order, on a generated clip of 66 frames of 240 x 320:
  % about 1.8e5 regions, 1.4e6 edges and the colour, flow and texture
  % histograms of each region as the segmentation defaults make them. Built
  % once into CACHE (a .mat file), which later runs load. In the quick mode
  % (bench_quick), a clip of 6 frames of 24 x 32, never cached.
  if (nargin > 0 && ! ischar (cache))
    error ('pipeline_graph: CACHE must be the name of a .mat file');
  end
  quick = bench_quick ();
  if (quick)
    cache = '';
  elseif (nargin > 0 && exist (cache, 'file'))
    load (cache, 'EDGES', 'NODES', 'PARENTS', 'HIST_COLUMNS');
    return;
  end
  root = fullfile (fileparts (mfilename ('fullpath')), '..', 'examples');
  addpath (fullfile (root, 'pipeline'));
  addpath (fullfile (root, 'demo'));
  if (quick)
    clip = make_clip (struct ('frames', 6, 'height', 24, 'width', 32, 'noise', 0.05));
  else
    clip = make_clip (struct ('frames', 66, 'height', 240, 'width', 320, 'noise', 0.05));
  end
  % Supervoxels about ten times finer than the segmentation defaults give,
  % so that the first region level has a million edges. Colour and motion
  % as segment_video forms them.
  p = segmentation_defaults ();
  p.MIN_MEAN_SIZE = 3;
  p.MIN_SPAN = 1;
  p.MIN_DURATION = 2;
  p.GROW_ROUNDS = 2;
  p.CLEANUP_ROUNDS = 1;
  video = clip.video;
  [H, W, ~, T] = size (video);
  flow = [];
  if (p.FLOW_WEIGHT > 0 || p.FLOW_DIRECTIONS > 0)
    flow = video_flow (video, p.FLOW_WINDOW);
  end
  features = reshape (rgb_to_lab (reshape (permute (smooth_frames (video, p.SIGMA), [1 2 4 3]), [], 3)), ...
                      H, W, T, 3) / 100;
  if (p.FLOW_WEIGHT > 0)
    features = cat (4, features, p.FLOW_WEIGHT * flow);
  end
  [labels, count, extents] = supervoxels (features, p);
  clear features;
  [EDGES, NODES, PARENTS, HIST_COLUMNS] = build_region_graph (labels, count, extents, video, flow, p);
  if (! isempty (cache))
    save ('-binary', cache, 'EDGES', 'NODES', 'PARENTS', 'HIST_COLUMNS');
  end
end
