function octave_supervoxels(clip_path, frames, height, width, labels_path, flow_weight, single_features)
% OCTAVE_SUPERVOXELS  Today's Octave voxel stage on a raw clip, for a
%   comparison with the library's: reads (frames, height, width, 3) 8-bit
%   RGB from CLIP_PATH, forms the features as segment_video does, runs
%   supervoxels with segmentation_defaults (FLOW_WEIGHT = FLOW_WEIGHT when
%   given) and writes the label of every voxel as uint32 in (t, y, x) order
%   to LABELS_PATH. Needs the plug-ins and examples/pipeline on the path.
f = fopen(clip_path, 'r');
raw = fread(f, Inf, 'uint8=>double');
fclose(f);
% (3, width, height, frames) in memory order, to height x width x 3 x frames
video = permute(reshape(raw, [3, width, height, frames]), [3 2 1 4]) / 255;
p = segmentation_defaults();
if nargin >= 6
  p.FLOW_WEIGHT = flow_weight;
end
started = tic;
flow = [];
if p.FLOW_WEIGHT > 0
  flow = video_flow(video, p.FLOW_WINDOW);
end
features = voxel_features(video, flow, p);
if nargin >= 7 && single_features
  features = double(single(features));   % as the library stores them
end
featured = toc(started);
[labels, count] = supervoxels(features, p);
printf('octave: features %.1f s, supervoxels %.1f s, %d supervoxels\n', featured, toc(started) - featured, count);
f = fopen(labels_path, 'w');
fwrite(f, permute(labels, [2 1 3]), 'uint32');
fclose(f);
end
