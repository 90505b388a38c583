function dump_octave_levels(video, folder, changes)
% DUMP_OCTAVE_LEVELS  Runs the Octave pipeline (segment_video with
%   segmentation_defaults, changed by the fields of the struct CHANGES when
%   given, e.g. struct('REGIONS', 25, 'BINS', 16)) on VIDEO (height x width x 3 x frames, RGB in
%   [0, 1]) and writes into FOLDER, as raw little-endian files that
%   levels_equivalence reads, what stages 3 and 4 take and give:
%     shape.txt      height width frames supervoxels levels, NODES columns
%     parameters.txt the CHANGES, one "name value" a line, the name in lower
%                    case (as the C++ parameter table names them)
%     labels.u32     the supervoxels, frames x rows x columns, columns fastest
%     colour.f32     L*, a*, b* of the frames (3 volumes), as Features::colour
%     flow.f32       video_flow's x and y motion, as Features::flow
%     texture.f32    the L* gradient gx, gy and the flow's trust weight
%     nodes.f64, edges.f64, hist_columns.f64, pairs.f64  build_region_graph's
%                    NODES, EDGES, HIST_COLUMNS (column-major) and the pixel
%                    pairs within frames of each edge (boundary_contrast)
%     levels.u32     levels x supervoxels: the region id of every supervoxel
%                    at each level above the supervoxels
%     seconds.txt    segment_video's stage times
%   Needs build/mex and examples/pipeline on the path.
p = segmentation_defaults();
if nargin < 3
  changes = struct();
end
for name = fieldnames(changes)'
  p.(name{1}) = changes.(name{1});
end
[H, W, ~, T] = size(video);
r = segment_video(video, p);
labels = double(r.levels(1).labels);
count = r.levels(1).count;
if ~exist(folder, 'dir')
  mkdir(folder);
end
put = @(name, x, precision) write_raw(fullfile(folder, name), x, precision);
% Frames x rows x columns with columns fastest: the C++ Shape::index order.
volume = @(x) reshape(permute(x, [2 1 3]), [], 1);
put('labels.u32', volume(labels), 'uint32');

flow = video_flow(video, p.FLOW_WINDOW);
colour = zeros(H, W, T, 3);
texture = zeros(H, W, T, 3);
for t = 1:T
  frame = video(:, :, :, t);
  colour(:, :, t, :) = reshape(rgb_to_lab(reshape(frame, [], 3)), H, W, 1, 3);
  % As voxel_histogram_bins reads them.
  [~, gx, gy] = lightness_gradient(frame, p.TEXTURE_SIGMA);
  g = lightness_gradient(frame, p.FLOW_WINDOW);
  texture(:, :, t, 1) = reshape(gx, H, W);
  texture(:, :, t, 2) = reshape(gy, H, W);
  texture(:, :, t, 3) = reshape(min(1, g / p.FLOW_TRUST ^ 2), H, W);
end
planes = @(x) cell2mat(arrayfun(@(c) volume(x(:, :, :, c)), (1:size(x, 4))', 'UniformOutput', false));
put('colour.f32', planes(colour), 'single');
put('flow.f32', planes(flow), 'single');
put('texture.f32', planes(texture), 'single');

% The extents as the supervoxel stage keeps them: those of the labels.
[y, x, t] = ndgrid(1:H, 1:W, 1:T);
lab = labels(:);
extents = [accumarray(lab, 1, [count 1]), accumarray(lab, t(:), [count 1], @min), ...
           accumarray(lab, t(:), [count 1], @max), accumarray(lab, y(:), [count 1], @min), ...
           accumarray(lab, y(:), [count 1], @max), accumarray(lab, x(:), [count 1], @min), ...
           accumarray(lab, x(:), [count 1], @max)];
[EDGES, NODES, ~, HIST_COLUMNS] = build_region_graph(labels, count, extents, video, flow, p);
[edge_sums] = boundary_contrast(labels, count, [], p.SIGMA, EDGES);
put('nodes.f64', NODES(:), 'double');
put('edges.f64', EDGES(:), 'double');
put('hist_columns.f64', HIST_COLUMNS(:), 'double');
put('pairs.f64', edge_sums(:, 2), 'double');

levels = zeros(count, numel(r.levels) - 1);
for k = 2:numel(r.levels)
  levels(:, k - 1) = accumarray(lab, double(r.levels(k).ids(:)), [count 1], @max);
end
put('levels.u32', levels(:), 'uint32');
f = fopen(fullfile(folder, 'shape.txt'), 'w');
fprintf(f, '%d %d %d %d %d %d\n', H, W, T, count, numel(r.levels) - 1, size(NODES, 2));
fclose(f);
f = fopen(fullfile(folder, 'parameters.txt'), 'w');
for name = fieldnames(changes)'
  fprintf(f, '%s %.17g\n', lower(name{1}), changes.(name{1}));
end
fclose(f);
f = fopen(fullfile(folder, 'seconds.txt'), 'w');
for k = 1:numel(r.times)
  fprintf(f, '%s\t%.3f\n', r.times(k).stage, r.times(k).seconds);
end
fclose(f);
end

function write_raw(path, x, precision)
f = fopen(path, 'w', 'ieee-le');
fwrite(f, x, precision);
fclose(f);
end

function [squared, gx, gy] = lightness_gradient(frame, sigma)
% As voxel_histogram_bins: the gradient of L* after a blur of SIGMA.
[H, W, ~] = size(frame);
lab = rgb_to_lab(reshape(smooth_frames(frame, sigma), [], 3));
[gx, gy] = gradient(reshape(lab(:, 1), H, W));
gx = gx(:);
gy = gy(:);
squared = gx .^ 2 + gy .^ 2;
end
