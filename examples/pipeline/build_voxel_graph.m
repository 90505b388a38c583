function [EDGES, NODES, NODESPARENTS] = build_voxel_graph(features, time_weight)
% BUILD_VOXEL_GRAPH  The region graph of a video with one region per voxel.
%   FEATURES is height x width x frames x channels (colour per voxel). Voxel
%   (y, x, t) is node y + (x - 1) * height + (t - 1) * height * width, the
%   column-major position in a height x width x frames volume.
%   EDGES joins every voxel to its neighbours along y, x and t (6-connected),
%   weighted by the colour distance of its two voxels and sorted lightest
%   first, the order in which the merging walks them: level by level of
%   weight (weight_levels), and within a level by the first voxel, then
%   down, right, next frame. TIME_WEIGHT (default 1) multiplies the weight
%   of every edge along t.
%   NODES holds each voxel as a region of size 1 whose time range is its
%   frame, span1 its row and span2 its column.
%   This is the whole graph at once, about 190 bytes a voxel; voxel_regions
%   merges the same graph with the same unions, a piece of it at a time.
if nargin < 2
  time_weight = 1;
end
H = size(features, 1);
W = size(features, 2);
T = size(features, 3);
C = size(features, 4);
N = H * W * T;
colour = reshape(features, N, C);
id = reshape(1:N, H, W, T);

down = id(1:H - 1, :, :);
right = id(:, 1:W - 1, :);
later = id(:, :, 1:T - 1);
a = [down(:); right(:); later(:)];
b = [a(1:numel(down)) + 1; a(numel(down) + (1:numel(right))) + H; ...
     a(numel(down) + numel(right) + 1:end) + H * W];
w = sqrt(sum((colour(a, :) - colour(b, :)) .^ 2, 2));
along_t = numel(down) + numel(right) + 1:numel(a);
w(along_t) = time_weight * w(along_t);
d = [ones(numel(down), 1); 2 * ones(numel(right), 1); 3 * ones(numel(later), 1)];
[~, order] = sort(weight_levels(w) * 3 * N + 3 * (a - 1) + d - 1);
EDGES = [a(order), b(order), w(order)];

[y, x, t] = ndgrid(1:H, 1:W, 1:T);
NODES = zeros(N, 13);
NODES(:, 2) = 1;                    % size
NODES(:, 8) = t(:);                 % timeMin
NODES(:, 9) = t(:);                 % timeMax
NODES(:, 10) = y(:);                % span1Min
NODES(:, 11) = y(:);                % span1Max
NODES(:, 12) = x(:);                % span2Min
NODES(:, 13) = x(:);                % span2Max
NODESPARENTS = zeros(N, 1);
NODESPARENTS(:) = 1:N;              % every voxel its own root
end
